/*
 * Builds a dialog that shows what the program holds about one World View item and changes nothing.
 * The constructor reads the item's record and writes each fact as a labelled line through addLine,
 * lists the item's popup menu lines and tabs, and, when the item has a server connection, adds the
 * session facts, the menu inventory and two lists of drag types through fillServerPart. Picking a
 * drag type and a drop target in those lists runs checkPair, which asks the server's drop rules
 * whether the pair is legal and shows its three actions. The dialog keeps the item's id rather
 * than the item, and dropRules finds the item and its server again on each call.
 */
#include "tree/debugtreeitem.h"

#include "framework/kformat.h"
#include "tree/leftview.h"
#include "tree/mydropinfo.h"
#include "tree/mytree.h"
#include "tree/tabviewsite.h"
#include "tree/treenode.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Ampersands doubled, so a label shows them rather than a mnemonic; an
// empty text shows "(nil)".
QString shown(const QString& text) {
    if (text.isEmpty()) {
        return QStringLiteral("(nil)");
    }
    QString doubled = text;
    doubled.replace(u'&', QStringLiteral("&&"));
    return doubled;
}

QString trueFalse(bool value) {
    return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

// Gives 0 when the time was never set or lies in the future; with now at 1000 and time at 940 it
// gives "60".
QString secondsSince(qint64 time) {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    return kFormat(u"%lu", static_cast<unsigned long>(time > 0 && now > time ? now - time : 0));
}

struct Column {
    QString header;
    int width;
};

// Each column's index is the count of headers so far, so widths are set in the given order: the
// first column at 0, the second at 1. The table starts with no rows.
QTableWidget* listControl(QWidget* parent, int controlId, std::initializer_list<Column> columns) {
    auto* list = new QTableWidget(0, static_cast<int>(columns.size()), parent);
    list->setProperty("controlId", controlId);
    QStringList headers;
    for (const Column& column : columns) {
        list->setColumnWidth(static_cast<int>(headers.size()), column.width);
        headers << column.header;
    }
    list->setHorizontalHeaderLabels(headers);
    return list;
}

// Appends one row at the end and fills only its first two columns.
void addRow(QTableWidget& list, const QString& first, const QString& second) {
    const int row = list.rowCount();
    list.insertRow(row);
    list.setItem(row, 0, new QTableWidgetItem(first));
    list.setItem(row, 1, new QTableWidgetItem(second));
}

QPushButton* button(QWidget* parent, int controlId, const QString& text) {
    auto* made = new QPushButton(text, parent);
    made->setProperty("controlId", controlId);
    return made;
}

}  // namespace

CDebugTreeItem::CDebugTreeItem(CMyTree& tree, QTreeWidgetItem* item, CLeftView& pane,
                               const CTabViewSite& tabView, QWidget* parent)
    : QDialog(parent), m_tree(tree), m_itemId(CTreeNode::ItemIdOf(item)) {
    setWindowTitle(QStringLiteral("TreeView Object Debugger"));
    setProperty("controlId", kTemplateId);
    auto* layout = new QVBoxLayout(this);
    m_form = new QFormLayout;
    layout->addLayout(m_form);
    m_menuLines = new QListWidget(this);
    m_menuLines->setProperty("controlId", 5493);
    m_dragObjects = new QListWidget(this);
    m_dragObjects->setProperty("controlId", 5496);
    m_dropTargets = new QListWidget(this);
    m_dropTargets->setProperty("controlId", 5497);
    m_menus = listControl(this, 5495,
                          {{QStringLiteral("Menu Name"), 100}, {QStringLiteral("#Items"), 60}});
    m_tabs = listControl(this, 5552,
                         {{QStringLiteral("Tab Name"), 120}, {QStringLiteral("Tab CURL"), 5000}});
    m_checker = new QLabel(this);
    for (QLabel*& action : m_actions) {
        action = new QLabel(this);
    }
    // The developer's buttons show nothing: the first three stay disabled,
    // and only a server entry has the drag object's.
    auto* buttons = new QHBoxLayout;
    for (QPushButton* disabled :
         {button(this, 5476, QStringLiteral("[Studio] Debug this CMyTree HTREEITEM ...")),
          button(this, 5477, QStringLiteral("[Studio] Debug this CMyItem ...")),
          button(this, 5478, QStringLiteral("[Studio] Debug this server ..."))}) {
        disabled->setEnabled(false);
        buttons->addWidget(disabled);
    }
    QPushButton* dragObject =
        button(this, 5498, QStringLiteral("[Studio] Debug this drag object ..."));

    // With no record, no lines are added and the server part stays hidden, leaving the empty
    // lists, the tabs table and the buttons.
    const CMyItem* record = tree.GetMyItem(item);
    if (record != nullptr) {
        addLine(QStringLiteral(".GetFullCurl():"), shown(tree.GetFullCurl(item)));
        addLine(QStringLiteral(".GetItemText():"), shown(item->text(0)));
        addLine(QStringLiteral(".ItemHasChildren():"), trueFalse(tree.ItemHasChildren(item)));
        // The record's address, printed as eight hex digits through an unsigned long.
        addLine(
            QStringLiteral(".lParam (CMyItem*):"),
            kFormat(u"0x%08lx", static_cast<unsigned long>(reinterpret_cast<quintptr>(record))));
        addLine(QStringLiteral("ID/CMO:"), shown(tree.GetID(item)));
        addLine(QStringLiteral("ItemType:"),
                kFormat(u"%d ('%c')", record->ItemType, QChar(record->ItemType)));
        addLine(QStringLiteral("PanelParts:"),
                kFormat(u"0x%08lx", static_cast<unsigned long>(record->PanelParts)));
        addLine(QStringLiteral("ImageIdx:"),
                kFormat(u"%lu", static_cast<unsigned long>(record->ImageIdx)));
        addLine(QStringLiteral("TreeURL:"), shown(record->TreeURL));
        addLine(QStringLiteral("RefreshSecs:"),
                kFormat(u"%lu", static_cast<unsigned long>(record->RefreshSecs)));
        addLine(QStringLiteral("HelpURL:"), shown(record->GetHelpURL()));
        addLine(QStringLiteral("HoverText:"), shown(record->GetHoverText()));
        addLine(QStringLiteral("DragType:"), shown(record->GetDragType()));
        const CMyDropInfoList* rules = dropRules();
        // Without drop rules there is no rule, so IsDraggable shows FALSE and DroppableHere, an
        // empty join, shows "(nil)".
        const CMyDropInfo* rule = rules != nullptr ? &rules->Find(record->GetDragType()) : nullptr;
        addLine(QStringLiteral("IsDraggable:"), trueFalse(rule != nullptr && rule->IsDraggable()));
        QStringList targets;
        if (rule != nullptr) {
            for (int i = 0; i < rule->GetTargets().Count(); ++i) {
                targets << rule->GetTargets().GetNameAt(i);
            }
        }
        // The target names go one per line in a single label.
        addLine(QStringLiteral("DroppableHere:"), shown(targets.join(u'\n')));
        addLine(QStringLiteral("MenuName:"), shown(record->GetMenuName()));
        // The menu is built only so BuildPopupMenu can fill m_menuLines; it is never shown and
        // goes away at the end of this block.
        QMenu popup;
        pane.BuildPopupMenu(popup, item, m_menuLines);
        fillTabs(*record, tabView);
        if (ConnectionOf(record) != nullptr) {
            fillServerPart(*record);
        }
    }
    layout->addWidget(m_menuLines);
    layout->addWidget(m_tabs);
    layout->addLayout(buttons);
    // Visibility is set only now, after fillServerPart may have raised m_serverPart, so the server
    // widgets appear only for an item with a connection.
    dragObject->setVisible(m_serverPart);
    m_menus->setVisible(m_serverPart);
    m_dragObjects->setVisible(m_serverPart);
    m_dropTargets->setVisible(m_serverPart);
    m_checker->setVisible(m_serverPart);
    for (QLabel* action : m_actions) {
        action->setVisible(m_serverPart);
        layout->addWidget(action);
    }
    layout->addWidget(m_menus);
    layout->addWidget(m_dragObjects);
    layout->addWidget(m_dropTargets);
    layout->addWidget(m_checker);
    layout->addWidget(dragObject);
    auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(ok, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(ok);
}

void CDebugTreeItem::addLine(const QString& label, const QString& value) {
    auto* text = new QLabel(value, this);
    text->setTextFormat(Qt::PlainText);
    // The label doubles as the object name, which is how Value finds the line later.
    text->setObjectName(label);
    m_form->addRow(label, text);
}

const QLabel* CDebugTreeItem::Value(const QString& label) const {
    return findChild<QLabel*>(label);
}

void CDebugTreeItem::fillServerPart(const CMyItem& record) {
    // The caller has already checked that ConnectionOf gives a connection, so it is not checked
    // again here.
    const CServerConnection* system = ConnectionOf(&record);
    const CServerConnection::SessionFacts facts = system->GetSessionFacts();
    m_serverPart = true;
    addLine(QStringLiteral("StartURL():"), shown(facts.startURL));
    addLine(QStringLiteral("Login Secs:"), secondsSince(facts.loginTime));
    addLine(QStringLiteral("Idle Secs:"),
            facts.loginTime > 0 ? secondsSince(facts.lastRequestTime) : QStringLiteral("0"));
    for (const auto& [name, count] : facts.menus) {
        addRow(*m_menus, name, QString::number(count));
    }
    if (const CMyDropInfoList* rules = dropRules()) {
        for (int i = 0; i < rules->Count(); ++i) {
            const QString type = rules->RuleAt(i).GetDragType();
            // Both lists get every drag type, so any pair of them can be tried in the checker.
            m_dragObjects->addItem(type);
            m_dropTargets->addItem(type);
        }
    }
    connect(m_dragObjects, &QListWidget::currentRowChanged, this, [this] { checkPair(); });
    connect(m_dropTargets, &QListWidget::currentRowChanged, this, [this] { checkPair(); });
    // Run once so the checker starts with "(pick a combo)" before anything is picked.
    checkPair();
}

void CDebugTreeItem::fillTabs(const CMyItem& record, const CTabViewSite& tabView) {
    if (record.SelectedTab == 0) {
        return;
    }
    for (const CShownTab& tab : tabView.TabsShownFor(record)) {
        addRow(*m_tabs, tab.label, tab.curl);
    }
}

const CMyDropInfoList* CDebugTreeItem::dropRules() const {
    QTreeWidgetItem* item = m_tree.FindItemById(m_itemId);
    const CServerConnection* system = item != nullptr ? m_tree.GetSystem(item) : nullptr;
    return system != nullptr ? system->GetDropRulesList() : nullptr;
}

void CDebugTreeItem::checkPair() {
    for (QLabel* action : m_actions) {
        // The action lines are cleared first so that a pair that is not legal does not show the
        // previous pair's actions.
        action->clear();
    }
    const QListWidgetItem* dragged = m_dragObjects->currentItem();
    const QListWidgetItem* target = m_dropTargets->currentItem();
    const CMyDropInfoList* rules = dropRules();
    // Any missing piece, including rules gone after a logout or the item's deletion, gives the
    // prompt instead of a verdict.
    if (rules == nullptr || dragged == nullptr || target == nullptr) {
        m_checker->setText(QStringLiteral("(pick a combo)"));
        return;
    }
    if (!rules->Find(dragged->text()).IsDraggable()) {
        m_checker->setText(dragged->text() + QStringLiteral("\n\ris not draggable"));
        return;
    }
    const CMyDropInfo& targetRule = rules->Find(target->text());
    if (targetRule.CanDrop(dragged->text())) {
        m_checker->setText(QStringLiteral("legal combo"));
        QString actions[3];
        // The rule fills the three actions through out parameters, which then go to the three
        // action labels in order.
        targetRule.GetActions(dragged->text(), actions[0], actions[1], actions[2]);
        for (int i = 0; i < 3; ++i) {
            m_actions[i]->setText(actions[i]);
        }
        return;
    }
    m_checker->setText(dragged->text() + QStringLiteral("\n\rcannot be dropped on\n\r") +
                       target->text());
}

QString CDebugTreeItem::CheckerText() const {
    return m_checker->text();
}

QString CDebugTreeItem::ActionText(int index) const {
    // The index must be 0, 1 or 2, the three action labels.
    return m_actions[index]->text();
}
