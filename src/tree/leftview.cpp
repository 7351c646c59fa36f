/*
 * Turns mouse, key and menu input on the World View tree control into operations on the tree
 * model. Most input first resolves a point to a row and a part of it with HitTest, which measures
 * the icon and label where the style draws them. The handler then records that row as the target
 * by its item id, not by pointer, so that a handler can find it again after a fetch or a question
 * has rebuilt rows. A left press sets the target and its hit flags, and a release on the same
 * item's icon or label selects it in the model; selections made by keys drive the model from
 * onCurrentItemChanged instead. Popups are built from a menu resource chosen by kind, the server's
 * XML entries and a tail of Refresh, Help and Debug, and entries that wait for a World View going
 * in are greyed. Hovering shows the pane's own tip after a delay and remembers the hovered item
 * for F1.
 */
#include "tree/leftview.h"

#include "framework/klog.h"
#include "resources/menus.h"
#include "tree/contextmenu.h"
#include "tree/debugtreeitem.h"
#include "tree/leftviewhost.h"
#include "tree/mytree.h"
#include "tree/treeimages.h"
#include "tree/treenode.h"
#include "tree/treetexts.h"
#include "ui/busycursor.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>

namespace {

// The open image of a closed folder image, and back; -1 for other images.
int swappedFolderImage(int image, bool expanded) {
    // Each closed image paired with the image shown while its folder is open.
    struct Pair {
        int closed;
        int open;
    };
    constexpr Pair kPairs[] = {{kImageFolderClosed, kImageFolderOpen},
                               {kImageVFolder, kImageFolderOpen2}};
    for (const Pair& pair : kPairs) {
        // Expanding maps only a closed image to its open one; an open image while expanding, or a
        // closed one while collapsing, falls through to -1, as does any image in neither pair, so
        // the caller leaves it alone.
        if (expanded && image == pair.closed) {
            return pair.open;
        }
        if (!expanded && image == pair.open) {
            return pair.closed;
        }
    }
    return -1;
}

// The debugger's list is optional; without it the lines are dropped.
void addDebugLine(QListWidget* list, const QString& line) {
    if (list != nullptr) {
        list->addItem(line);
    }
}

}  // namespace

CLeftView::CLeftView(CMyTree& tree, CLeftViewHost& host, QWidget* parent)
    : QTreeWidget(parent),
      m_tree(tree),
      m_host(host),
      m_gate(tree),
      m_dragDrop(tree, *this),
      m_widestLabel(*this, [this](QTreeWidgetItem*, const QModelIndex& index) {
          // The right edge of a row's icon and label in content coordinates: the viewport x plus
          // the horizontal scroll offset, plus one because QRect::right is the last pixel inside.
          // For example, a label ending at x 239 and scrolled by 20 gives 260.
          return indexTextRect(index).right() + 1 + horizontalOffset();
      }) {
    setObjectName(QStringLiteral("VERT_LEFTVIEW"));
    // The delegate paints the labels; indexLayout asks it for the same paint options, so hit areas
    // match what is drawn.
    setItemDelegate(&m_painter);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    // The view's own edit triggers are off, so no click or key starts a label edit by itself.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Move events arrive with no button held, which trackHover needs for the item tip.
    setMouseTracking(true);
    // The selection stays as visible while another pane has the focus.
    QPalette colours = palette();
    colours.setColor(QPalette::Inactive, QPalette::Highlight,
                     colours.color(QPalette::Active, QPalette::Highlight));
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     colours.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(colours);
    // Each view signal goes to a private handler; itemExpanded and itemCollapsed share one
    // handler, with the direction passed as a flag.
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { onCurrentItemChanged(current); });
    connect(this, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* item) { onItemExpansion(item, true); });
    connect(this, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem* item) { onItemExpansion(item, false); });
    connect(this, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item) { onItemChanged(item); });
    m_tooltip.Create(this);
    m_dragDrop.Attach(this);
}

CLeftView::~CLeftView() {
    // Rows are removed while the pane's own members still exist; the base class's destructor runs
    // only after they are destroyed.
    clear();
}

// ---- target item and hit test ----

CMyItem* CLeftView::recordOf(QTreeWidgetItem* item) const {
    return CTreeNode::RecordOf(item);
}

QTreeWidgetItem* CLeftView::GetTargetItem() const {
    // The target is held by id, so a row deleted or rebuilt since then gives null instead of a
    // dangling pointer.
    return m_tree.FindItemById(m_targetId);
}

CMyItem* CLeftView::SetTargetItem(QTreeWidgetItem* item) {
    CMyItem* record = recordOf(item);
    // Id 0 stands for no target.
    m_targetId = record != nullptr ? record->GetItemId() : 0;
    // A target set by code counts as a hit on its label, so mouseReleaseEvent and GetHitFlags
    // treat it like one that was clicked; no record means no hit.
    m_hitFlags = record != nullptr ? unsigned{kHitOnLabel} : unsigned{kHitNowhere};
    return record;
}

void CLeftView::OnModelSelection(QTreeWidgetItem* item) {
    SetTargetItem(item);
}

// The item a command acts on: the given one, else the target, else the current row; null only when
// all three are missing.
QTreeWidgetItem* CLeftView::commandItem(QTreeWidgetItem* item) const {
    if (item != nullptr) {
        return item;
    }
    if (QTreeWidgetItem* target = GetTargetItem()) {
        return target;
    }
    return currentItem();
}

bool CLeftView::itemLayout(QTreeWidgetItem* item, QRect& icon, QRect& label) const {
    return indexLayout(indexFromItem(item), icon, label);
}

bool CLeftView::indexLayout(const QModelIndex& index, QRect& icon, QRect& label) const {
    // Both rectangles start empty, so a false return leaves no stale geometry behind.
    icon = label = QRect();
    const QRect cell = visualRect(index);
    // visualRect is empty for rows that are scrolled out or under a collapsed parent.
    if (cell.isEmpty()) {
        return false;
    }
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = cell;
    // The delegate's options, not the view's defaults, decide whether an icon is drawn and with
    // what font and text, so the rectangles match what m_painter paints.
    option = m_painter.PaintOption(option, index);
    const QStyle* itemStyle = style();
    if ((option.features & QStyleOptionViewItem::HasDecoration) != 0) {
        icon = itemStyle->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, this);
    }
    // The style's text area runs to the cell's end; the label is the text
    // drawn at its start, with the style's text margin on either side. A
    // label cut by the pane's edge reaches past it.
    const QRect area = itemStyle->subElementRect(QStyle::SE_ItemViewItemText, &option, this);
    // The margin is PM_FocusFrameHMargin plus one on each side of the text. For example, a metric
    // of 2 and text 100 px wide give a label 106 px wide.
    const int margin = itemStyle->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, this) + 1;
    const int text = QFontMetrics(option.font).horizontalAdvance(option.text) + 2 * margin;
    label = QRect(area.left(), area.top(), text, area.height());
    return true;
}

QRect CLeftView::ItemTextRect(QTreeWidgetItem* item) const {
    // A null item, or one that is not shown, gives an empty rectangle.
    return item != nullptr ? indexTextRect(indexFromItem(item)) : QRect();
}

QRect CLeftView::indexTextRect(const QModelIndex& index) const {
    QRect icon;
    QRect label;
    if (!indexLayout(index, icon, label)) {
        return {};
    }
    // Without an icon the label alone is used; otherwise the smallest rectangle holding both,
    // including the gap between them.
    return icon.isEmpty() ? label : icon.united(label);
}

int CLeftView::FittingWidth() {
    // A label takes some 10 us to lay out: about a millisecond a turn, so
    // that a turn of it between the opening of a large node and the node's
    // paint holds the paint up little.
    constexpr int kRowsPerTurn = 100;
    // Called before the empty check, so every call takes its turn of measuring.
    const int right = m_widestLabel.Right(kRowsPerTurn);
    if (topLevelItemCount() == 0) {
        return 0;
    }
    // The frame is added on both sides, plus the width of the vertical scroll bar, so the widest
    // label stays clear of the bar. For example, right 260, frame 1 and bar 16 give 278.
    return right + 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
}

void CLeftView::StopFitting() {
    m_widestLabel.Stop();
}

void CLeftView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // A new font or style changes every label's width, so rows already measured are measured
        // again.
        m_widestLabel.Restart();
    }
    QTreeWidget::changeEvent(event);
}

QTreeWidgetItem* CLeftView::HitTest(QPoint point, unsigned& flags) const {
    flags = kHitNowhere;
    // The row is found wherever on it the point lies, the indent included.
    QTreeWidgetItem* item = itemAt(QPoint(viewport()->width() - 1, point.y()));
    QRect icon;
    QRect label;
    // A row that is not laid out is returned with kHitNowhere.
    if (item == nullptr || !itemLayout(item, icon, label)) {
        return item;
    }
    // The row's drawn content starts at its icon, or at its label when it has no icon.
    const int start = icon.isEmpty() ? label.left() : icon.left();
    // A row shows an expand button when it has children, or when it is marked to show one before
    // its children are fetched.
    const bool hasButton =
        item->childCount() > 0 || item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator;
    // The button lies in the indentation step just left of the content. With content at x 60 and
    // an indentation of 20, x from 40 to 59 hits it.
    if (hasButton && point.x() < start && point.x() >= start - indentation()) {
        flags = kHitOnButton;
    } else if (icon.contains(point)) {
        flags = kHitOnIcon;
    } else if (label.contains(point)) {
        flags = kHitOnLabel;
    }
    return item;
}

// ---- selection, click, button press ----

void CLeftView::onCurrentItemChanged(QTreeWidgetItem* current) {
    // The target follows the selection at once: a tree reply checks it.
    const CMyItem* record = SetTargetItem(current);
    // Before the app is up, or on an aborted thread, the target still moves but nothing else runs.
    if (!m_host.IsAppUp() || m_host.OnAbortedThread()) {
        return;
    }
    kDebugLog(u"Tree Selection Now: '%s'\n", record != nullptr ? record->GetLabel() : QString());
    // Only a change made by a key drives the model here; one made by a click is driven by
    // mouseReleaseEvent.
    if (m_keySelection && current != nullptr) {
        // Consumed here, so the selection SelectItem makes comes back
        // without driving anything.
        m_keySelection = false;
        const CBusyCursor busy;
        m_host.StopRunningWork();
        m_tree.SelectItem(current, false);
    }
    // The whole viewport is repainted, so both the old and the new highlighted rows redraw.
    viewport()->update();
}

void CLeftView::mousePressEvent(QMouseEvent* event) {
    // While aborting, every press is swallowed, the base view's handling included, so nothing
    // selects or opens.
    if (m_host.IsAborting()) {
        event->accept();
        return;
    }
    if (event->button() == Qt::RightButton) {
        // The popup selects the item it is for; beside a label the right
        // button selects nothing.
        event->accept();
        return;
    }
    // Middle and other buttons keep the view's default handling.
    if (event->button() != Qt::LeftButton) {
        QTreeWidget::mousePressEvent(event);
        return;
    }
    unsigned flags = kHitNowhere;
    QTreeWidgetItem* item = HitTest(event->position().toPoint(), flags);
    // The target and flags are set on every left press, even one beside a label, so the release
    // can tell whether press and release hit the same item.
    SetTargetItem(item);
    m_hitFlags = flags;
    // Outstanding tree requests are cancelled on every left press, before the press acts.
    m_tree.CancelRequests();
    if ((flags & kHitOnButton) != 0) {
        // The pane opens and closes items itself, so that the press never
        // moves the selection.
        onButtonPress(item);
        event->accept();
        return;
    }
    if ((flags & kHitOnItem) == 0) {
        // Beside a label is not on the item: the row is not selected.
        event->accept();
        return;
    }
    if (m_host.InContextHelpMode()) {
        showContextHelp(item);
        event->accept();
        return;
    }
    // An open label edit is finished before the view handles the press, which may move the current
    // row.
    m_tree.EndLabelEdit();
    QTreeWidget::mousePressEvent(event);
}

void CLeftView::onButtonPress(QTreeWidgetItem* item) {
    if (m_host.InContextHelpMode()) {
        showContextHelp(item);
        return;
    }
    const CMyItem* record = recordOf(item);
    if (record == nullptr) {
        return;
    }
    // A leaf with a tree URL has not fetched its children yet, so the button fetches them instead
    // of toggling.
    if (item->childCount() == 0 && !record->TreeURL.isEmpty()) {
        if (m_gate.Holds(kOpenObject)) {
            return;
        }
        // The id is kept because the fetch can replace or remove the row; the row is looked up
        // again before it is used.
        const quint32 itemId = record->GetItemId();
        const CBusyCursor busy;
        m_tree.AddItemsFromURL(record->TreeURL, item, false);
        item = m_tree.FindItemById(itemId);
        // A reply still on its way sets the button when it comes.
        if (item != nullptr && item->childCount() == 0 && !m_tree.GetSystem(item)) {
            m_tree.SetHasChildren(item, false);
        }
        return;
    }
    // A row with children, or one without a URL, just toggles; onItemExpansion then swaps its
    // folder image.
    item->setExpanded(!item->isExpanded());
}

void CLeftView::mouseReleaseEvent(QMouseEvent* event) {
    QTreeWidget::mouseReleaseEvent(event);
    // The base release runs first in every case, so the view finishes its own click handling.
    if (event->button() != Qt::LeftButton || m_host.IsAborting()) {
        return;
    }
    // Actions still running are aborted before the click selects anything.
    m_host.AbortActions();
    unsigned flags = kHitNowhere;
    QTreeWidgetItem* item = HitTest(event->position().toPoint(), flags);
    QTreeWidgetItem* target = GetTargetItem();
    // A click selects only when the press and the release both hit the icon or label of the same
    // item, and that target still exists. A press dragged off to another row, or released beside a
    // label, selects nothing.
    if (target == nullptr || item != target || (m_hitFlags & kHitOnItem) == 0 ||
        (flags & kHitOnItem) == 0 || m_host.InContextHelpMode()) {
        return;
    }
    const CBusyCursor busy;
    m_tree.SelectItem(target, false);
}

void CLeftView::onItemExpansion(QTreeWidgetItem* item, bool expanded) {
    // The node knows its image without its record: a read's folders open
    // as they go in, and a record made for each held a million open folders
    // of a large World View whole.
    const CTreeNode* node = CTreeNode::NodeOf(item);
    // -1 when there is no node, or when the image has no counterpart for this direction.
    const int image = node != nullptr ? swappedFolderImage(node->image(), expanded) : -1;
    if (image < 0) {
        return;
    }
    // The right-hand folder list reads the image from the item.
    m_tree.SetItemImage(item, image);
}

void CLeftView::ExpandItem(QTreeWidgetItem* item) {
    CMyItem* record = recordOf(item);
    // Rows that are already open, and rows without a record, are left as they are.
    if (record == nullptr || item->isExpanded()) {
        return;
    }
    const quint32 itemId = record->GetItemId();
    // A row that already has children simply opens.
    if (item->childCount() > 0) {
        item->setExpanded(true);
    } else if (!record->TreeURL.isEmpty() && !m_hoverFetched) {
        if (m_gate.Holds(kOpenObject)) {
            return;
        }
        m_hoverFetched = true;
        const CBusyCursor busy;
        m_tree.AddItemsFromURL(record->TreeURL, item, false);
        // The fetch may have shown a box: the item is found again.
        item = m_tree.FindItemById(itemId);
        const CServerConnection* system = m_tree.GetSystem(item);
        // Stops when the row is gone, or when its server's login expired during the fetch.
        if (item == nullptr || (system != nullptr && system->LoginExpired)) {
            return;
        }
        record = recordOf(item);
    }
    // A closed folder image turns open; other images stay as they are.
    if (record->ImageIdx == kImageFolderClosed) {
        m_tree.SetItemImage(item, kImageFolderOpen);
    }
    // The button follows whether children exist now, so a fetch that found none drops it.
    m_tree.SetHasChildren(item, item->childCount() > 0);
}

// ---- keys ----

bool CLeftView::event(QEvent* event) {
    // F1 on a shown item tip is the pane's, not the main window's help key:
    // the key is marked before the window's shortcut can take it.
    if (event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1 && IsInfoTipShown()) {
        // Help asked for while the tip shows is the help of the item under it.
        SetTargetItem(m_tree.FindItemById(m_hoverId));
        // Marks this F1 for keyPressEvent, which then runs the help command instead of passing the
        // key on.
        m_f1OnInfoTip = true;
        event->accept();
        return true;
    }
    return QTreeWidget::event(event);
}

void CLeftView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            // Arrow keys only log here; they still reach the view below, like other keys.
            kDebugLog(u"Directional Arrow Pressed on Tree!\n");
            break;
        case Qt::Key_Delete:
            onDeleteKey();
            break;
        case Qt::Key_F1:
            if (m_f1OnInfoTip) {
                m_f1OnInfoTip = false;
                // The flag is used once; F1 with no tip shown falls through to the view.
                OnCommand(kHelp);
                event->accept();
                return;
            }
            break;
        case Qt::Key_F2:
            // F2 renames the current row, not an earlier target.
            SetTargetItem(currentItem());
            OnCommand(kRenameKey);
            break;
        case Qt::Key_F10:
            if ((event->modifiers() & Qt::ShiftModifier) != 0) {
                // Shift+F10 opens the popup as the menu key would: with a keyboard reason,
                // contextMenuEvent places it at the current row.
                QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(-1, -1), QPoint(-1, -1));
                contextMenuEvent(&menu);
                return;
            }
            break;
        default:
            break;
    }
    // Every selection the keys make drives the right-hand side.
    m_keySelection = true;
    QTreeWidget::keyPressEvent(event);
    // The flag is cleared afterwards, so a key that moved nothing leaves no flag behind for a
    // later selection by click or code.
    m_keySelection = false;
}

void CLeftView::onDeleteKey() {
    kDebugLog(u"DELETE Pressed on Tree!\n");
    QTreeWidgetItem* item = currentItem();
    const CMyItem* record = SetTargetItem(item);
    if (record == nullptr) {
        return;
    }
    // The command the key stands for: the pane's own for a folder or a
    // server, the entry "Delete" of its server's menu for a component.
    int commandId = 0;
    // Set only for a component, whose server menu then carries out the command.
    CContextMenu* menu = nullptr;
    // The popup is built only so that the component's menu sets up its entries; it is never shown.
    QMenu popup;
    switch (record->ItemType) {
        case kKindFolder:
            commandId = kDeleteFolder;
            break;
        case kKindSystem:
            commandId = kDeleteServer;
            break;
        case kKindComponent:
            // The menu's entries are set up as its popup sets them up.
            BuildPopupMenu(popup, item);
            menu = GetItemMenu(item);
            // A menu without an entry named exactly "Delete" gives 0, and the key does nothing.
            commandId = menu != nullptr ? menu->FindMenuItemId(QStringLiteral("Delete")) : 0;
            break;
        default:
            break;
    }
    // 0 means there is no command for this kind; a held command waits while a World View goes in.
    if (commandId == 0 || m_gate.Holds(commandId)) {
        return;
    }
    if (menu != nullptr) {
        menu->InvokeCommand(commandId);
    } else if (commandId == kDeleteFolder) {
        DeleteFolder(item);
    } else {
        DeleteServer(item);
    }
    // The question ran events: a World View may be going in by now.
    if (m_gate.Waits(commandId)) {
        return;
    }
    // The row that is current after the delete becomes the target and is driven.
    SetTargetItem(currentItem());
    m_tree.SelectItem(currentItem(), false);
}

// ---- popup menus ----

void CLeftView::contextMenuEvent(QContextMenuEvent* event) {
    if (m_host.IsAborting()) {
        return;
    }
    // A mouse menu goes to the row under the point; off any icon or label, the view's default
    // handling takes it.
    if (event->reason() == QContextMenuEvent::Mouse) {
        unsigned flags = kHitNowhere;
        QTreeWidgetItem* item = HitTest(event->pos(), flags);
        if ((flags & kHitOnItem) == 0) {
            QTreeWidget::contextMenuEvent(event);
            return;
        }
        kDebugLog(u"LeftView::OnContextMenu: setting position of popup menu by hit test...\n");
        showPopup(item, false);
    } else {
        kDebugLog(
            u"LeftView::OnContextMenu: setting position of popup menu by selected tree item...\n");
        // The keyboard menu is for the current row.
        showPopup(currentItem(), true);
    }
    event->accept();
}

void CLeftView::showPopup(QTreeWidgetItem* item, bool) {
    const CMyItem* record = recordOf(item);
    if (record == nullptr) {
        return;
    }
    // The row is scrolled into view first, so ItemTextRect has a shown row to place the popup
    // under.
    scrollToItem(item);
    const QPoint at = viewport()->mapToGlobal(ItemTextRect(item).bottomLeft());
    kDebugLog(u"LeftView::OnContextMenu: show menu for item '%s'...\n", record->GetLabel());
    // The popup's row is made current while the menu shows, and m_menuSelected marks that.
    if (item != currentItem()) {
        setCurrentItem(item);
        m_menuSelected = true;
    }
    SetTargetItem(item);
    QMenu popup(this);
    if (!BuildPopupMenu(popup, item)) {
        return;
    }
    m_host.TranslateMenu(&popup);
    m_menuTracked = true;
    // exec runs events until the menu closes; it gives null when the menu is dismissed.
    const QAction* chosen = popup.exec(at);
    const int commandId = static_cast<int>(MenuCommandId(chosen));
    kDebugLog(u"pPopup->TrackPopupMenu() is called, returned %d \n", commandId);
    // A chosen command is sent through the host, and the row stays current.
    if (commandId != 0) {
        m_host.SendCommand(commandId);
        kDebugLog(u"SendNotifyMessage is called, returned %d \n", 1);
        return;
    }
    // A dismissed menu hands the current row back to the model's last selection.
    QTreeWidgetItem* last = m_tree.GetLastSelection();
    if (last != nullptr && last != currentItem()) {
        setCurrentItem(last);
    }
    m_menuSelected = false;
}

bool CLeftView::BuildPopupMenu(QMenu& menu, QTreeWidgetItem* item, QListWidget* debugList) {
    addDebugLine(debugList, QStringLiteral("CLeftView::BuildPopupMenu..."));
    const CMyItem* record = recordOf(item);
    if (record == nullptr) {
        return false;
    }
    unsigned resource = 0;
    // Directories share the component's popup; other kinds get no resource, but still get the XML
    // and tail entries.
    switch (record->ItemType) {
        case kKindComponent:
        case kKindDirectory:
            resource = IDR_POPUP_COMPONENT;
            addDebugLine(debugList, QStringLiteral(" [x] IDR_POPUP_COMPONENT"));
            break;
        case kKindFolder:
            resource = IDR_POPUP_TREE_FOLDER;
            addDebugLine(debugList, QStringLiteral(" [x] IDR_POPUP_TREE_FOLDER"));
            break;
        case kKindRoot:
            resource = IDR_POPUP_TREE_ROOT;
            addDebugLine(debugList, QStringLiteral(" [x] IDR_POPUP_TREE_ROOT"));
            break;
        case kKindSystem:
            resource = IDR_POPUP_TREE_SERVER;
            addDebugLine(debugList, QStringLiteral(" [x] IDR_POPUP_TREE_SERVER"));
            break;
        default:
            addDebugLine(debugList, QStringLiteral(" [-] new item type??"));
            break;
    }
    if (resource != 0) {
        const std::unique_ptr<QMenu> loaded(LoadMenuResource(resource));
        // A resource without a popup (the component menu) gives an empty one.
        if (QMenu* popup = loaded != nullptr ? FirstSubMenu(loaded.get()) : nullptr) {
            // Each action is moved into the given menu and reparented to it, so it outlives the
            // loaded resource, which is deleted at the end of the scope.
            for (QAction* action : popup->actions()) {
                popup->removeAction(action);
                action->setParent(&menu);
                menu.addAction(action);
            }
        }
    }
    if (QAction* save = FindMenuCommand(&menu, kSaveWorldView)) {
        save->setEnabled(m_tree.IsModified());
    }
    if (const CServerConnection* system = ConnectionOf(record)) {
        // A logged-in server drops Log In and a logged-out one drops Log Out, so only the entry
        // that applies remains.
        if (QAction* gone = FindMenuCommand(&menu, system->LoggedIn ? kLogIn : kLogOut)) {
            menu.removeAction(gone);
            delete gone;
        }
    }
    if (CContextMenu* xml = GetItemMenu(item)) {
        xml->AddXmlDrivenMenuItems(menu, nullptr, this);
        addDebugLine(debugList, QStringLiteral(" [x] from XML: ") + record->GetMenuName());
    } else {
        addDebugLine(debugList, QStringLiteral(" [-] no XML menu"));
    }

    // Refresh shows for dynamic items and for components, but is enabled only for dynamic ones.
    const bool dynamic = m_tree.IsDynamicItem(item);
    const bool refresh = dynamic || record->ItemType == kKindComponent;
    const bool help = !record->GetHelpURL().isEmpty();
    const bool debug = m_host.IsContextDebugging();
    // A separator is added only when an entry both precedes and follows it.
    if ((refresh || help || debug) && !menu.actions().isEmpty()) {
        menu.addSeparator();
        addDebugLine(debugList, QStringLiteral(" [x] separator"));
    }
    if (refresh) {
        QAction* action = menu.addAction(QStringLiteral("Refresh\tF5"));
        // The command id is kept in the action's data, which MenuCommandId and
        // greyWhatWaitsForFill read.
        action->setData(static_cast<unsigned>(kRefreshPopup));
        action->setEnabled(dynamic);
        addDebugLine(debugList, QStringLiteral(" [X] Refresh [F5]"));
    }
    if (help) {
        const QString text = TranslatedResourceString(468);
        menu.addAction(text)->setData(static_cast<unsigned>(kHelp));
        addDebugLine(debugList, QStringLiteral(" [X] ") + text);
    }
    if (debug) {
        menu.addAction(TranslatedResourceString(507))->setData(static_cast<unsigned>(kDebug));
        addDebugLine(debugList, QStringLiteral(" [X] Debug"));
    }
    // Runs last, so the XML and tail entries are greyed too.
    greyWhatWaitsForFill(menu);
    return true;
}

void CLeftView::greyWhatWaitsForFill(const QMenu& menu) const {
    for (QAction* action : menu.actions()) {
        // Submenus are walked to any depth.
        if (const QMenu* submenu = action->menu<QMenu*>()) {
            greyWhatWaitsForFill(*submenu);
        } else if (m_gate.Waits(static_cast<int>(action->data().toUInt()))) {
            action->setEnabled(false);
        }
    }
}

bool CLeftView::BuildSelectionMenu(QMenu& menu) {
    QTreeWidgetItem* item = currentItem();
    const CMyItem* record = recordOf(item);
    // Unclassified rows get no selection menu, though BuildPopupMenu alone would still build one
    // for them.
    if (record == nullptr || record->ItemType == kKindUnclassified) {
        return false;
    }
    return BuildPopupMenu(menu, item);
}

CContextMenu* CLeftView::GetItemMenu(QTreeWidgetItem* item) {
    const CMyItem* record = recordOf(item);
    CServerConnection* system = m_tree.GetSystem(item);
    // The item needs a record, a server connection and a menu name.
    if (record == nullptr || system == nullptr || record->GetMenuName().isEmpty()) {
        return nullptr;
    }
    return system->GetItemMenu(record->GetMenuName());
}

int CLeftView::AddItemMenuItems(QMenu& menu, CMenuGridRows* grid, QWidget* owner) {
    CContextMenu* xml = GetItemMenu(commandItem(nullptr));
    return xml != nullptr ? xml->AddXmlDrivenMenuItems(menu, grid, owner) : 0;
}

int CLeftView::RunItemMenuCommand(int commandId) {
    // Only ids from kFirstXmlCommand to kLastXmlCommand, both ends included, are server-menu
    // commands; any other id gives 0.
    if (commandId < kFirstXmlCommand || commandId > kLastXmlCommand) {
        return 0;
    }
    CContextMenu* xml = GetItemMenu(commandItem(nullptr));
    if (xml == nullptr) {
        return 0;
    }
    xml->SetOwners(nullptr, this);
    return xml->RunItem(commandId, 0, 0);
}

// ---- help ----

QString CLeftView::GetHelpURL(QTreeWidgetItem* item) const {
    // A null item stands for the target, then for the current row.
    const CMyItem* record = recordOf(commandItem(item));
    return record != nullptr ? record->GetHelpURL() : QString();
}

void CLeftView::showContextHelp(QTreeWidgetItem* item) {
    const CMyItem* record = recordOf(item);
    if (record == nullptr) {
        return;
    }
    // A help URL takes precedence over hover text; an item with neither shows nothing.
    if (!record->GetHelpURL().isEmpty()) {
        m_host.LaunchHelp(record->GetHelpURL());
    } else if (!record->GetHoverText().isEmpty()) {
        m_tooltip.SetText(record->GetHoverText());
        m_tooltip.ShowAtCursor();
    }
}

bool CLeftView::viewportEvent(QEvent* event) {
    // The pane's own tip is its one tip: the view's item tips would show a
    // second one beside it.
    if (event->type() == QEvent::ToolTip) {
        return true;
    }
    const bool handled = QTreeWidget::viewportEvent(event);
    // Painted is emitted only after the base view has painted the rows.
    if (event->type() == QEvent::Paint) {
        Q_EMIT Painted();
    }
    return handled;
}

bool CLeftView::IsInfoTipShown() const {
    // The tip counts only while it names a hovered item.
    return m_hoverId != 0 && m_tooltip.IsShown();
}

void CLeftView::mouseMoveEvent(QMouseEvent* event) {
    trackHover(event->position().toPoint());
    QTreeWidget::mouseMoveEvent(event);
}

void CLeftView::leaveEvent(QEvent* event) {
    // Leaving the pane hides the tip and forgets the hover, so re-entering the same item shows the
    // tip anew.
    m_tooltip.Hide();
    m_hoverId = 0;
    QTreeWidget::leaveEvent(event);
}

void CLeftView::trackHover(QPoint point) {
    unsigned flags = kHitNowhere;
    QTreeWidgetItem* item = HitTest(point, flags);
    // Only the icon or label counts; a point beside the label hides the tip.
    const CMyItem* record = (flags & kHitOnItem) != 0 ? recordOf(item) : nullptr;
    if (record == nullptr || record->GetHoverText().isEmpty()) {
        if (m_hoverId != 0) {
            m_tooltip.Hide();
            m_hoverId = 0;
        }
        return;
    }
    // A different item starts over: its tip is set up again, and ExpandItem may fetch once more
    // for it.
    if (record->GetItemId() != m_hoverId) {
        m_tooltip.Hide();
        m_hoverId = record->GetItemId();
        m_hoverPending = true;
        m_hoverFetched = false;
    }
    // Each move pushes the hide back by the delay, so the tip stays while the pointer moves over
    // the item.
    m_tooltip.HideLater(Tooltip::kHideDelayMs);
    if (m_hoverPending) {
        m_hoverPending = false;
        QString tip = record->GetHoverText();
        if (!record->GetHelpURL().isEmpty()) {
            // Items with a help URL tell the user that F1 opens it.
            tip += LookupText(QStringLiteral("\tClick F1 for help..."));
        }
        m_tooltip.SetText(tip);
        const QRect text = ItemTextRect(item);
        // The tip is placed just under the label: the label's global rectangle is moved down by
        // its own height.
        QRect below(viewport()->mapToGlobal(text.topLeft()), text.size());
        below.translate(0, text.height());
        // Shown after a delay; m_hoverPending is consumed, so later moves over the same item only
        // push the hide back.
        m_tooltip.ShowLater(Tooltip::kShowDelayMs, false, &below);
    }
}
