// Sorting the data grid's rows: at the end of a load (a large grid's keys on a
// worker), by a column's name, and by a header click unless it asks for help.

#include "framework/eventpump.h"
#include "grid/gridnavigator.h"
#include "grid/mygrid.h"
#include "grid/mygriddetail.h"
#include "grid/mygridsite.h"
#include "settings/preferences.h"
#include "tree/tooltip.h"
#include "ui/busycursor.h"
#include "ui/uibridge.h"
#include "ui/uiservices.h"

#include <QCoreApplication>
#include <QPointer>

#include <future>
#include <vector>

using mygrid_detail::gridPrefs;

// The keys of a large grid are taken a slice at a time and sorted on a
// worker while the UI thread goes on with its other events (input excepted);
// the rows of the order found are then gathered a slice at a time too, and
// take their places in one step, unless cells were added, removed or moved
// meanwhile. No turn of the UI thread walks the whole grid.
void CMyGrid::sortRows(int col, bool ascending) {
    const int first = GetFixedRowCount();
    const int rows = GetRowCount() - first;
    const bool onUi = !HaveUiServices() || UiServices().Bridge().onUiThread();
    if (rows < kWorkerSortRows || !onUi || col < 0 || col >= GetColumnCount()) {
        sortByKeys(col, ascending);
        return;
    }
    const quint64 layout = GetCellLayoutChanges();
    // The events run on top of the sort, as in a box's loop: they are the
    // program's own pump, so nothing waiting for the main loop's own turn
    // (freeing what left the World View) runs under it. They may delete the
    // grid (its window closed): the sort ends at once then.
    const QPointer<CMyGrid> alive(this);
    auto gridOutlivesOtherEvents = [&alive] {
        const CEventPump pump;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 2);
        return alive != nullptr;
    };
    // The turn that brought the last rows in has had its share: the keys
    // start in a turn of their own.
    if (!gridOutlivesOtherEvents() || GetCellLayoutChanges() != layout) {
        return;
    }
    std::vector<GridSortEntry<CellSortKey>> entries;
    entries.reserve(static_cast<size_t>(rows));
    CellSortTexts texts;
    for (int row = first; row < first + rows; ++row) {
        entries.push_back({MakeCellSortKey(*this, row, col, texts), row});
        if ((row - first + 1) % kSortKeySliceRows == 0 &&
            (!gridOutlivesOtherEvents() || GetCellLayoutChanges() != layout)) {
            return;
        }
    }
    // The worker owns its keys and touches nothing of the grid: once the
    // grid went, the future's end waits for the worker's sort to finish.
    auto sorted = std::async(std::launch::async, [entries = std::move(entries),
                                                  texts = std::move(texts), ascending]() mutable {
        // The keys end here, not with the future on the UI thread.
        auto sorting = std::move(entries);
        const CellSortTexts sortingTexts = std::move(texts);
        PackCellSortHeads(sorting);
        GridQuickSort(sorting, ascending, &CompareCellSortKeys);
        std::vector<int> order;
        GridSortedRows(sorting, order);
        return order;
    });
    while (sorted.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready) {
        if (!gridOutlivesOtherEvents()) {
            return;
        }
    }
    SortedRows order = BeginSortedRows(sorted.get(), first);
    order.changes = layout;
    constexpr auto kSlice = static_cast<size_t>(kSortKeySliceRows);
    while (order.gathered + kSlice < order.order.size()) {
        if (!GatherSortedRows(order, kSlice) || !gridOutlivesOtherEvents()) {
            return;
        }
    }
    ApplySortedRows(col, ascending, order);
}

// A sort on the UI thread, by the keys the load's sort takes too.
void CMyGrid::sortByKeys(int col, bool ascending) {
    CellSortTexts texts;
    SortItemsByRowKey(
        col, ascending, [&](int row) { return MakeCellSortKey(*this, row, col, texts); },
        &CompareCellSortKeys);
}

// A sort starts with an empty selection: the rows selected before it are
// found again by their keys, unless the sort's events deleted the grid.
void CMyGrid::sortKeepingSelection(const std::function<void()>& sort) {
    const QString keys =
        GetSelectedRowCount() > 0
            ? GetSelectedRowsByColProp(QStringLiteral("[PKEY]"), 0, QStringLiteral(","), u"@"_qs)
            : QString();
    const QPointer<CMyGrid> alive(this);
    sort();
    if (alive != nullptr && !keys.isEmpty()) {
        SelectRows(keys, QStringLiteral("[PKEY]"), QStringLiteral(","), u"@"_qs);
    }
}

void CMyGrid::OnHeaderRowClick(const CCellID& cell) {
    const int xmlCol = GridColToXmlCol(cell.col);
    if (xmlCol < 1 || !IsValid(cell)) {
        return;
    }
    const GridColumn& column = m_Columns[static_cast<size_t>(xmlCol)];
    if (m_site->IsContextHelpMode()) {
        if (!column.helpUrl.isEmpty()) {
            m_site->LaunchHelp(column.helpUrl);
        } else if (!column.hovertext.isEmpty()) {
            QRect rect;
            if (GetCellRect(0, cell.col, rect)) {
                m_tooltip->SetText(column.hovertext);
                m_tooltip->ShowAt(QRect(viewport()->mapToGlobal(rect.topLeft()), rect.size()));
            }
        }
        return;
    }
    if (column.Has(kTokenNoSort)) {
        return;
    }
    CGridNavigator* navigator = m_site->Navigator();
    if (navigator != nullptr && navigator->GetOwner() != nullptr) {
        const bool ascending = cell.col != GetSortColumn() || !GetSortAscending();
        navigator->SetGrid(this);
        navigator->SetSort(cell.col, ascending);
        if (CPreferences* prefs = gridPrefs()) {
            prefs->SetInt(GetLayoutKey() + QStringLiteral("/_ascend"), ascending ? 1 : 0);
            prefs->SetInt(GetLayoutKey() + QStringLiteral("/_sort"), cell.col);
        }
        SetSortColumn(cell.col);
        SetSortAscending(ascending);
        m_fSortAscending = ascending;
        return;
    }
    if (GetHeaderSort() && m_fReading) {
        // The rows still arrive: sorting those in now would cost a pass over
        // them for every click, and the end of the load sorts anyway.
        const bool again = cell.col == m_iSortChosenDuringLoad;
        m_fSortChosenAscending = again ? !m_fSortChosenAscending : true;
        m_iSortChosenDuringLoad = cell.col;
        SetSortColumn(cell.col);
        SetSortAscending(m_fSortChosenAscending);
        Refresh();
    } else if (GetHeaderSort()) {
        const CBusyCursor busy;
        const bool ascending = cell.col == GetSortColumn() ? !GetSortAscending() : true;
        sortByKeys(cell.col, ascending);
        Refresh();
        SendMessageToParent(0, cell.col, GVN_COLUMNSORTED);
    }
    // The control's own click does the rest (the column's selection).
    const bool sorts = GetHeaderSort();
    SetHeaderSort(false);
    CGridCtrl::OnHeaderRowClick(cell);
    SetHeaderSort(sorts);
}

QString CMyGrid::MakeAddressSortKey(const QString& text) {
    return ::MakeAddressSortKey(text);
}

int CMyGrid::SortByColName(const QString& name, bool ascending) {
    const int col = FindColumnByName(name);
    if (col < 0) {
        return 0;
    }
    sortKeepingSelection([&] { sortByKeys(col, ascending); });
    viewport()->update();
    return 1;
}
