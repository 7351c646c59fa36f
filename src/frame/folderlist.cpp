/*
 * CFolderList puts a CFolderRowsView over its own CFolderListModel in a margin-free layout, sets
 * the view's style from the mode, and has the model show the children of a tree item. Column
 * titles and widths come from the kind of the item shown, and their widths are recomputed from the
 * list's width on each resize until the user drags a header border. HeaderPressWatch and the
 * m_sizingColumns flag together tell such a drag apart from resizes the code or the header make
 * itself. Selection queries read the view's selection model, so they report rows of the model.
 */
#include "frame/folderlist.h"

#include "frame/folderrowsview.h"
#include "settings/langpack.h"
#include "tree/myitem.h"
#include "tree/mytree.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// A "Fullpath" column narrower than this shows nothing useful.
constexpr int kMinimumFullPathWidth = 60;

// One column as SetColumns builds it: an untranslated UTF-16 title that is passed through
// LangLookup, a width in pixels and a left alignment unless given.
struct FolderColumn {
    const char16_t* title;
    int width;
    Qt::Alignment alignment = Qt::AlignLeft;
};

// Whether a mouse button is down on a header: the sections it resizes
// meanwhile are the user's drags of their borders. (The button may be down
// elsewhere too, on the World View item whose list this is being shown.)
class HeaderPressWatch : public QObject {
public:
    // Parented to the header, so it is deleted with it; it watches the viewport, where the
    // header's mouse presses arrive.
    explicit HeaderPressWatch(QHeaderView* header) : QObject(header) {
        header->viewport()->installEventFilter(this);
    }
    bool pressed = false;

protected:
    // Returning false lets the header handle every event as usual; the filter only records whether
    // a button is down.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) {
            pressed = true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            pressed = false;
        }
        return false;
    }
};

// Truncates toward zero, so a negative value moves up: truncated(-73.4) is -73, not -74.
int truncated(double value) {
    return static_cast<int>(std::trunc(value));
}

// For width 500 a directory gets Name min(100, 100) = 100, then 50, 160, 75, 80 and Fullpath
// FullPathColumnWidth(500) = 60; a folder or root gets 100, 125, 125, 100, 50; any other kind gets
// 100 and 400.
std::vector<FolderColumn> columnsForKind(int kind, int width) {
    const double w = width;
    switch (kind) {
        case kKindDirectory:
            return {{u"Name", std::min(truncated(0.2 * w), 100)},
                    {u"Size", 50, Qt::AlignRight},
                    {u"Modified", 160},
                    {u"Owner", 75},
                    {u"Permissions", 80},
                    {u"Fullpath", FullPathColumnWidth(width)}};
        case kKindFolder:
        case kKindRoot:
            return {{u"Name", truncated(0.2 * w)},
                    {u"Hostname", truncated(0.25 * w)},
                    {u"Server Type", truncated(0.25 * w)},
                    {u"Server Info", truncated(0.2 * w)},
                    {u"CMI", truncated(0.1 * w)}};
        default:
            return {{u"Name", truncated(0.2 * w)}, {u"Comment", truncated(0.8 * w)}};
    }
}

}  // namespace

// 365 is the sum of the fixed Size, Modified, Owner and Permissions widths. For width 700: 700 -
// 140 - 365 = 195. For 500 the rest is 35, which is raised to 60. For 800 it is 275, which is cut
// to 200.
int FullPathColumnWidth(int width) {
    const int rest = width + truncated(-0.2 * width) - 365;
    return std::clamp(rest, kMinimumFullPathWidth, 200);
}

CFolderList::CFolderList(QWidget* parent) : QWidget(parent) {
    setProperty("controlId", kControlId);
    m_view = new CFolderRowsView(this);
    m_view->setModel(&m_model);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    QHeaderView* header = m_view->Header();
    // A section the header stretches to the list's width is no choice of
    // the user's: only a drag of its border is.
    const auto* press = new HeaderPressWatch(header);
    // sectionResized also fires for the widths sizeColumns sets and for sections the header
    // stretches; only a resize that happens during a press on the header, outside sizeColumns,
    // stops the columns following the width.
    connect(header, &QHeaderView::sectionResized, this, [this, press] {
        if (!m_sizingColumns && press->pressed) {
            m_columnsFollowWidth = false;
        }
    });
    // Whole rows are selected, several at once, and never edited in place.
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Focus given to the list goes to the view, which is what HasFocusInside then finds.
    setFocusProxy(m_view);
    connect(m_view, &QAbstractItemView::activated, this,
            [this](const QModelIndex& index) { Q_EMIT RowActivated(index.row()); });
    // Gives the view a style that matches m_mode's initial kIcon.
    SetMode(kIcon);
}

void CFolderList::SetMode(int mode) {
    // Keeps the two low bits: 5 becomes 1 (kDetails) and -1 becomes 3 (kList).
    m_mode = mode & 3;
    switch (m_mode) {
        case kDetails:
            m_view->SetStyle(CFolderRowsView::Style::Details);
            return;
        case kIcon:
            m_view->SetStyle(CFolderRowsView::Style::Icons);
            return;
        case kSmallIcon:
            m_view->SetStyle(CFolderRowsView::Style::SmallIcons);
            return;
        default:
            m_view->SetStyle(CFolderRowsView::Style::List);
            return;
    }
}

void CFolderList::LineUpIcons() {
    m_view->LineUp();
}

void CFolderList::DeleteAllItems() {
    m_model.Clear();
}

void CFolderList::FillFromChildren(CMyTree& tree, QTreeWidgetItem* parent,
                                   const CPreferences& prefs) {
    QTreeWidget* control = tree.GetTreeCtrl();
    // As the tree takes an item argument; the root level stands for itself
    // here, its children being the top-level items.
    QTreeWidgetItem* folder = parent != nullptr ? parent : tree.GetSelectedItem();
    // Without a tree control or a folder the list is emptied rather than left showing earlier
    // rows.
    if (control == nullptr || folder == nullptr) {
        DeleteAllItems();
        return;
    }
    m_model.Show(*control, folder, prefs);
}

void CFolderList::SetColumns(int kind, int width) {
    const std::vector<FolderColumn> columns = columnsForKind(kind, width);
    QList<CFolderListModel::Column> titled;
    for (const FolderColumn& column : columns) {
        titled.append({LangLookup(QString::fromUtf16(column.title)), column.alignment});
    }
    // The model resets on a change of columns, so the views drop their old header sections before
    // sizeColumns sets the new widths.
    m_model.SetColumns(std::move(titled));
    m_columnsKind = kind;
    // Setting columns again lets widths follow the list's width again, even if the user had sized
    // a column before.
    m_columnsFollowWidth = true;
    sizeColumns(width);
}

void CFolderList::sizeColumns(int width) {
    // Holds m_sizingColumns true only for this call, so the resizes below never count as the
    // user's; the earlier value returns on exit.
    const QScopedValueRollback sizing(m_sizingColumns, true);
    const std::vector<FolderColumn> columns = columnsForKind(m_columnsKind, width);
    const QHeaderView* header = m_view->Header();
    for (int column = 0; column < static_cast<int>(columns.size()); ++column) {
        // The header's size hint wins over a narrower computed width, so that the title stays
        // readable.
        m_view->SetColumnWidth(column,
                               std::max(columns[column].width, header->sectionSizeHint(column)));
    }
}

void CFolderList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only a change of width resizes columns; a height-only resize leaves them as they are.
    if (m_columnsFollowWidth && event->size().width() != event->oldSize().width()) {
        sizeColumns(event->size().width());
    }
}

bool CFolderList::HasSelection() const {
    return m_view->selectionModel()->hasSelection();
}

QList<int> CFolderList::SelectedRows() const {
    QList<int> rows;
    for (const QItemSelectionRange& range : m_view->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            rows << row;
        }
    }
    // Selection ranges can overlap on rows, so sorting and removing duplicates gives each row
    // once, in ascending order.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

int CFolderList::SelectionMark() const {
    const QModelIndex current = m_view->selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void CFolderList::SelectRow(int row) {
    const QModelIndex index = m_model.index(row, 0);
    // Replaces the selection with the whole row and makes it current, so SelectionMark returns it
    // afterwards.
    m_view->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QString CFolderList::SelectedText() const {
    QString text;
    for (int row : SelectedRows()) {
        text += m_model.index(row, 0).data().toString() + QStringLiteral("\r\n");
    }
    return text;
}

bool CFolderList::HasFocusInside() const {
    const QWidget* focus = QApplication::focusWidget();
    // True both for the list itself and for any widget inside it, including the view it passes
    // focus to.
    return focus != nullptr && (focus == this || isAncestorOf(focus));
}
