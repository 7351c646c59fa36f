/*
 * Runs the field chooser dialog. The dialog fetches the server's field list into a grid made for
 * the purpose and turns each row not marked [H] into an item of the available list; the item
 * carries the row's five-part record as its UserRole data. It then moves the fields of the primary
 * grid's visible columns into the chosen list. Add, Remove, Move Up and Move Down move items
 * between and within the two lists and count each move in m_changes, and updateButtons re-enables
 * the buttons after every move and selection change. SetFieldList must come before Start, which
 * DoModal runs before exec. On OK with at least one change, the chosen names go to the preferences
 * in order and the primary grid reloads.
 */
#include "grid/fieldchooserdialog.h"

#include "framework/kformat.h"
#include "framework/klog.h"
#include "grid/gridcolumn.h"
#include "grid/mygrid.h"
#include "grid/mygridsite.h"
#include "server/mysystem.h"
#include "server/mysystemsite.h"
#include "settings/langpack.h"
#include "settings/preferences.h"
#include "ui/busycursor.h"
#include "ui/popupmessages.h"
#include "ui/uiservices.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <array>

namespace {

// The server's field list holds these many values per field.
constexpr int kFieldRecordSize = 5;

// Turning auto-default off keeps a focused button from taking Enter, which stays with OK, made the
// default in the constructor.
QPushButton* makeChooserButton(const QString& text, int controlId, QWidget* parent) {
    auto* button = new QPushButton(LangLookup(text), parent);
    button->setProperty("controlId", controlId);
    button->setAutoDefault(false);
    return button;
}

// Extended selection lets several fields be picked with Shift or Ctrl, and OnAdd and OnRemove move
// them all in one go.
QListWidget* makeFieldList(int controlId, QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setProperty("controlId", controlId);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return list;
}

// Reads back the record that makeItem stored. Callers index it by FieldPart, so every item is
// expected to come from makeItem with all five parts.
QStringList recordOf(const QListWidgetItem* item) {
    return item->data(Qt::UserRole).toStringList();
}

}  // namespace

CFieldChooserDialog::CFieldChooserDialog(CMyGrid* primaryGrid, CMySystem* system, QWidget* parent)
    : QDialog(parent),
      m_primaryGrid(primaryGrid),
      m_system(system),
      m_available(makeFieldList(5535, this)),
      m_chosen(makeFieldList(5536, this)),
      m_description(new QLabel(this)),
      m_ok(makeChooserButton(QStringLiteral("OK"), 1, this)),
      m_cancel(makeChooserButton(QStringLiteral("Cancel"), 2, this)),
      m_debugInfo(new QLabel(this)),
      m_add(makeChooserButton(QStringLiteral("Add ->"), 5529, this)),
      m_remove(makeChooserButton(QStringLiteral("<- Remove"), 5530, this)),
      m_moveUp(makeChooserButton(QStringLiteral("Move Up"), 5527, this)),
      m_moveDown(makeChooserButton(QStringLiteral("Move Down"), 5528, this)) {
    setWindowTitle(LangLookup(QStringLiteral("Select Fields")));
    setProperty("controlId", 491);
    // Only the available list sorts itself, so the chosen list keeps the order the user builds.
    m_available->setSortingEnabled(true);
    m_description->setProperty("controlId", 5279);
    m_description->setWordWrap(true);
    m_debugInfo->setProperty("controlId", 5379);
    m_debugInfo->setWordWrap(true);
    m_debugInfo->hide();
    m_ok->setDefault(true);

    auto* availableLabel = new QLabel(LangLookup(QStringLiteral("Available fields:")), this);
    availableLabel->setProperty("controlId", 5531);
    auto* chosenLabel =
        new QLabel(LangLookup(QStringLiteral("Show these fields in this order:")), this);
    chosenLabel->setProperty("controlId", 5533);

    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(m_add);
    middle->addWidget(m_remove);
    middle->addStretch();
    auto* order = new QVBoxLayout;
    order->addStretch();
    order->addWidget(m_moveUp);
    order->addWidget(m_moveDown);
    order->addStretch();
    auto* lists = new QGridLayout;
    lists->addWidget(availableLabel, 0, 0);
    lists->addWidget(chosenLabel, 0, 2);
    lists->addWidget(m_available, 1, 0);
    lists->addLayout(middle, 1, 1);
    lists->addWidget(m_chosen, 1, 2);
    lists->addLayout(order, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists);
    layout->addWidget(m_description);
    layout->addWidget(m_debugInfo);
    layout->addLayout(buttons);

    connect(m_add, &QPushButton::clicked, this, &CFieldChooserDialog::OnAdd);
    connect(m_remove, &QPushButton::clicked, this, &CFieldChooserDialog::OnRemove);
    connect(m_moveUp, &QPushButton::clicked, this, &CFieldChooserDialog::OnMoveUp);
    connect(m_moveDown, &QPushButton::clicked, this, &CFieldChooserDialog::OnMoveDown);
    connect(m_ok, &QPushButton::clicked, this, &CFieldChooserDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CFieldChooserDialog::reject);
    connect(m_available, &QListWidget::itemDoubleClicked, this, &CFieldChooserDialog::OnAdd);
    connect(m_chosen, &QListWidget::itemDoubleClicked, this, &CFieldChooserDialog::OnRemove);
    // Selecting in the available list also shows the description of the one selected field.
    connect(m_available, &QListWidget::itemSelectionChanged, this, [this] {
        showDescription();
        updateButtons();
    });
    connect(m_chosen, &QListWidget::itemSelectionChanged, this,
            &CFieldChooserDialog::updateButtons);
    // Both lists are empty here, so this leaves every button but OK and Cancel disabled.
    updateButtons();
}

// Start refuses to run while m_fieldList is empty. The profile key is kept for GetProfileKey.
void CFieldChooserDialog::SetFieldList(const QString& name) {
    m_fieldList = name;
    m_profileKey = kFormat(u"FieldList:%s", name);
}

// The dialog runs whatever Start returns; after a failed Start both lists are empty.
int CFieldChooserDialog::DoModal() {
    Start();
    return exec();
}

// The change count restarts here. fillAvailable must come before preselect, which moves items out
// of the available list, and updateButtons comes last because both lists have changed.
bool CFieldChooserDialog::Start() {
    if (m_fieldList.isEmpty()) {
        UiServices().Popups().ErrorBox(
            QStringLiteral("BUG: CFieldChooserDialog.DoModal() called before SetFieldList()."));
        return false;
    }
    m_changes = 0;
    m_description->clear();
    fillAvailable();
    preselect();
    showDebugInfo();
    updateButtons();
    return true;
}

void CFieldChooserDialog::fillAvailable() {
    // The name is percent-encoded so that characters such as & or spaces in it stay inside the
    // Which value.
    const QString url = kFormat(u"/cmi/Services?Action=GetFieldList&Which=%s",
                                QString::fromLatin1(QUrl::toPercentEncoding(m_fieldList)));
    // This grid exists only to fetch the list and is destroyed when the function returns.
    CMyGrid fields;
    fields.SetSavePrefsOnReset(false);
    fields.GetData(url, m_system.get(), true);
    // On 401 the available list stays empty, and the world-view tree, when there is one, is passed
    // to the logout.
    if (fields.GetHttpStatus() == 401) {
        if (CMyTree* tree = MySystemSite().WorldViewTree()) {
            LogoutIfUnauthorized(*tree, 401);
        }
        return;
    }
    // The values are read by the list's own columns, wherever placement
    // has put them in the grid.
    std::array<int, kFieldRecordSize> gridCols{};
    // XML columns are numbered from 1, so part 0 reads XML column 1. A lookup that gives 0 or less
    // leaves the column negative, and that part reads as an empty string below.
    for (int part = 0; part < kFieldRecordSize; ++part) {
        gridCols[static_cast<size_t>(part)] = fields.XmlColToGridCol(part + 1) - 1;
    }
    // Rows start at 1, so grid row 0 is never taken as a field.
    for (int row = 1; row < fields.GetRowCount(); ++row) {
        QStringList record;
        for (const int col : gridCols) {
            record << (col >= 0 ? fields.GetItemText(row, col) : QString());
        }
        if (record[kFieldProperties].contains(u"[H]")) {
            continue;
        }
        // Names are lower-cased because preselect compares them with GridColumn::colname, which is
        // kept lower-cased; the label is translated because makeItem shows it as the item's text.
        record[kFieldName] = record[kFieldName].toLower();
        record[kFieldLabel] = LangLookup(record[kFieldLabel]);
        m_available->addItem(makeItem(record));
    }
}

// The list shows the label, while the whole record rides along as UserRole data, so moving an item
// between lists moves its record too.
QListWidgetItem* CFieldChooserDialog::makeItem(const QStringList& record) {
    auto* item = new QListWidgetItem(record[kFieldLabel]);
    item->setData(Qt::UserRole, record);
    return item;
}

// Takes each primary-grid column in column order that has a table entry and a positive width, and
// moves the first available field of the same name to the chosen list. The chosen list so starts
// in the grid's column order, zero-width columns stay available, and a duplicate name moves only
// once.
void CFieldChooserDialog::preselect() {
    if (m_primaryGrid == nullptr) {
        return;
    }
    for (int col = 0; col < m_primaryGrid->GetColumnCount(); ++col) {
        const GridColumn* column = m_primaryGrid->GetGridColumnEntry(col);
        if (column == nullptr || m_primaryGrid->GetColumnWidth(col) <= 0) {
            continue;
        }
        for (int row = 0; row < m_available->count(); ++row) {
            if (recordOf(m_available->item(row))[kFieldName] == column->colname) {
                m_chosen->addItem(m_available->takeItem(row));
                break;
            }
        }
    }
}

// Shown only when the ContextDebugging preference is non-zero. It compares the field list in use
// with the name CPreferences derives from the primary grid's URL.
void CFieldChooserDialog::showDebugInfo() {
    const CPreferences* prefs = MySystemSite().Preferences();
    if (prefs == nullptr || prefs->GetInt(QStringLiteral("ContextDebugging"), 0) == 0) {
        return;
    }
    QString text = kFormat(u"[DebugInfo] m_strFieldList: %s", m_fieldList);
    if (m_primaryGrid != nullptr && !m_primaryGrid->GetGridURL().isEmpty()) {
        const QString fromUrl = CPreferences::GetFieldChooserName(m_primaryGrid->GetGridURL());
        text += QStringLiteral(", FieldList (off grid url): ") + fromUrl;
        if (fromUrl != m_fieldList) {
            text += QStringLiteral("   <-- BAD!!!!");
        }
    }
    m_debugInfo->setText(text);
    m_debugInfo->show();
}

// Walks the rows in order, so the result is ascending, which chosenBlock relies on.
QList<int> CFieldChooserDialog::selectedRows(const QListWidget& list) {
    QList<int> rows;
    for (int row = 0; row < list.count(); ++row) {
        if (list.item(row)->isSelected()) {
            rows << row;
        }
    }
    return rows;
}

// Ascending, distinct rows form one block exactly when last − first + 1 equals their count: rows
// 2, 3, 4 give 3 = 3, while rows 2 and 4 give 3 ≠ 2.
bool CFieldChooserDialog::chosenBlock(int& first, int& last) const {
    const QList<int> rows = selectedRows(*m_chosen);
    if (rows.isEmpty() || rows.back() - rows.front() + 1 != rows.size()) {
        return false;
    }
    first = rows.front();
    last = rows.back();
    return true;
}

// The selection is re-read after each take because takeItem shifts the rows below it. Taking the
// front row each time appends the fields to the chosen list in top-to-bottom order, and clearing
// that list's selection first leaves only the moved fields selected.
void CFieldChooserDialog::OnAdd() {
    m_chosen->clearSelection();
    for (QList<int> rows = selectedRows(*m_available); !rows.isEmpty();
         rows = selectedRows(*m_available)) {
        QListWidgetItem* item = m_available->takeItem(rows.front());
        m_chosen->addItem(item);
        item->setSelected(true);
        ++m_changes;
    }
    updateButtons();
}

// Each item is deselected before it goes back, so that afterwards only the first field moved stays
// selected. The sorting available list puts each field in its sorted place rather than at the end.
void CFieldChooserDialog::OnRemove() {
    m_available->clearSelection();
    bool first = true;
    for (QList<int> rows = selectedRows(*m_chosen); !rows.isEmpty();
         rows = selectedRows(*m_chosen)) {
        QListWidgetItem* item = m_chosen->takeItem(rows.front());
        item->setSelected(false);
        m_available->addItem(item);
        item->setSelected(first);
        first = false;
        ++m_changes;
    }
    updateButtons();
}

// Moves the row above the block to just below it, which shifts the block up by one. Example: for
// block 2–4, row 1 is taken, the block becomes rows 1–3, and the taken item is reinserted at row
// 4. The block's items keep their selection.
void CFieldChooserDialog::OnMoveUp() {
    int first = 0;
    int last = 0;
    if (!chosenBlock(first, last) || first == 0) {
        return;
    }
    m_chosen->insertItem(last, m_chosen->takeItem(first - 1));
    ++m_changes;
    updateButtons();
}

// This is the mirror of OnMoveUp. For block 2–4, row 5 is taken and inserted at row 2, so the
// block becomes rows 3–5.
void CFieldChooserDialog::OnMoveDown() {
    int first = 0;
    int last = 0;
    if (!chosenBlock(first, last) || last + 1 >= m_chosen->count()) {
        return;
    }
    m_chosen->insertItem(first, m_chosen->takeItem(last + 1));
    ++m_changes;
    updateButtons();
}

// The move buttons need a selection without gaps that has room on their side.
void CFieldChooserDialog::updateButtons() {
    m_add->setEnabled(!selectedRows(*m_available).isEmpty());
    m_remove->setEnabled(!selectedRows(*m_chosen).isEmpty());
    int first = 0;
    int last = 0;
    const bool block = chosenBlock(first, last);
    m_moveUp->setEnabled(block && first > 0);
    m_moveDown->setEnabled(block && last + 1 < m_chosen->count());
}

// The description shows only while exactly one available field is selected; any other selection
// clears it.
void CFieldChooserDialog::showDescription() {
    const QList<int> rows = selectedRows(*m_available);
    m_description->setText(rows.size() == 1
                               ? recordOf(m_available->item(rows.front()))[kFieldDescription]
                               : QString());
}

// The dialog is closed first. Nothing is saved and nothing reloads when no move was counted, but a
// pair of moves that cancel out (add then remove) still counts as changes.
void CFieldChooserDialog::accept() {
    QDialog::accept();
    if (m_changes == 0) {
        return;
    }
    const CBusyCursor busy;
    if (CPreferences* prefs = MySystemSite().Preferences()) {
        QStringList columns;
        for (int row = 0; row < m_chosen->count(); ++row) {
            columns << recordOf(m_chosen->item(row))[kFieldName];
        }
        // Saved under the field list's name, in the chosen list's order.
        prefs->SaveFieldChooserColumns(m_fieldList, columns);
    }
    // The QPointer is null here if the grid was deleted while the dialog ran.
    if (m_primaryGrid != nullptr) {
        m_primaryGrid->Reload();
    }
}

QString GridFieldChooserList(const CMyGrid& grid) {
    return grid.GetGridProperties().GetValue(QStringLiteral("field-chooser"));
}

// true means only that the grid has a field chooser; whether the user pressed OK is not returned.
bool RunFieldChooser(CMyGrid& grid, QWidget* parent) {
    const QString fieldList = GridFieldChooserList(grid);
    if (fieldList.isEmpty()) {
        return false;
    }
    CFieldChooserDialog dialog(&grid, grid.Site().SelectedSystem(), parent);
    dialog.SetFieldList(fieldList);
    dialog.DoModal();
    return true;
}
