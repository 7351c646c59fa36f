/*
 * Copy, cut, paste and drag and drop for the World View tree, with CMyTree holding the records and
 * CTreeDropSite doing the work outside the tree. Attach filters the control's viewport. A left
 * press followed by a move past the drag distance starts BeginDrag, and the drag events go through
 * AnswerDragEvent to OnDragEnter, OnDragOver, OnDragLeave and OnDrop. Every hover runs CheckDrop
 * to choose the action and the mark. OnDrop checks again, then DoDrop adds lean copies, replaces
 * the whole World View, or turns the drop rules into actions for the site to run. Items are held
 * by their ids and found again through itemById, because a drag runs events in which items can go
 * away.
 */
#include "tree/treedragdrop.h"

#include "framework/kformat.h"
#include "framework/klog.h"
#include "settings/urltext.h"
#include "tree/leftview.h"
#include "tree/mydropinfo.h"
#include "tree/mytree.h"
#include "tree/treenode.h"
#include "ui/busycursor.h"
#include "ui/dragevents.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTreeWidget>

// The insert mark (a line above the item a drop goes before) and the drop
// highlight (a frame around the item a drop goes into), drawn over the
// control's viewport without touching the items.
class CTreeDropMarker : public QWidget {
public:
    // The marker is a child of the viewport that takes no mouse events and paints no background,
    // so the tree shows through it and presses still reach the items. It stays hidden until Show.
    explicit CTreeDropMarker(QWidget* viewport) : QWidget(viewport) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        hide();
    }
    // Each call resizes the marker to the whole viewport, so any item rectangle in viewport
    // coordinates falls inside it. raise keeps it above the viewport's other children.
    void Show(const QRect& itemRect, bool insertMark) {
        m_rect = itemRect;
        m_insertMark = insertMark;
        setGeometry(parentWidget()->rect());
        show();
        raise();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QColor colour = palette().color(QPalette::Highlight);
        if (m_insertMark) {
            // A two-pixel band across the item's top edge: for an item whose top is at y = 40, it
            // fills rows 39 and 40.
            painter.fillRect(QRect(m_rect.left(), m_rect.top() - 1, m_rect.width(), 2), colour);
        } else {
            painter.setPen(colour);
            // With a one-pixel pen, drawRect covers one pixel past the rectangle's right and
            // bottom edges. Shrinking by one keeps the frame inside the item.
            painter.drawRect(m_rect.adjusted(0, 0, -1, -1));
        }
    }

private:
    QRect m_rect;
    bool m_insertMark = false;
};

namespace {

// The format under which records travel in mime data, for the clipboard and for drags alike.
const QString kMime = QString::fromLatin1(kClipboardItemMime);

// IDs go into a query of the drop actions as query values. The action
// interpreter decodes an action's escapes once before it sends the URL, so
// the escapes' own percent signs are escaped too, and the server still
// receives "%26" for "&".
QString queryEscaped(const QString& id) {
    // Every percent sign in the escaped value is doubled, so one decode gives back exactly what
    // EscapeQueryValue produced.
    return EscapeQueryValue(id).replace(u'%', QStringLiteral("%25"));
}

// Only the header is read; the result is empty when the bytes do not give a header.
std::optional<ClipboardHeader> headerOf(const QMimeData* data) {
    return CClipboardReader(data->data(kMime)).ReadHeader();
}

// The connection a dropped server entry gets: a fresh session's protocol,
// of type Q, with the record's host, port, user and password.
ServerSettingsView droppedConnection(const ClipboardServer& server) {
    // The protocol is the session default; nothing in the record chooses it.
    return {QChar(u'Q'), server.host,     server.webPort,
            server.user, server.password, CServerConnection::kDefaultProtocol};
}

// The connections of the folder's servers and of those of its folders, in
// tree order.
void collectConnections(const ClipboardFolder& folder, std::vector<ServerSettingsView>& servers) {
    // The order here must be the order leanFolder walks the same tree, because leanFolder hands
    // out the connections by position.
    for (const ClipboardFolder::Child& child : folder.children) {
        if (const auto* server = std::get_if<ClipboardServer>(&child.item)) {
            servers.push_back(droppedConnection(*server));
        } else {
            collectConnections(std::get<ClipboardFolder>(child.item), servers);
        }
    }
}

// The folder's copy, its servers taking the connections from `next` on in
// the order collectConnections gave them.
CMyTree::LeanBranch leanFolder(const ClipboardFolder& folder,
                               std::vector<CSharedTreeAttributes>::const_iterator& next) {
    // `next` is shared by reference across the recursion, and each server advances it by one. For
    // children server A, folder {B}, server C, collectConnections gives A, B, C, so A takes the
    // first connection, B (inside the recursion) the second and C the third.
    CMyTree::LeanBranch branch{CLeanItem::AddedFolder(folder.name), {}};
    branch.children.reserve(folder.children.size());
    for (const ClipboardFolder::Child& child : folder.children) {
        if (const auto* server = std::get_if<ClipboardServer>(&child.item)) {
            branch.children.push_back({CLeanItem::AddedSystem(*next++, server->name), {}});
        } else {
            branch.children.push_back(leanFolder(std::get<ClipboardFolder>(child.item), next));
        }
    }
    return branch;
}

}  // namespace

// The pane's side ---------------------------------------------------------------

CTreeDragDrop::CTreeDragDrop(CMyTree& tree, CTreeDropSite& site)
    : m_tree(tree), m_site(site), m_gate(tree) {}

CTreeDragDrop::~CTreeDragDrop() = default;

// The control's own drag is turned off: drags start from this filter's mouse handling instead.
// Accepting drops on the viewport lets its drag events reach the filter. The marker is owned by
// the viewport as its Qt parent.
void CTreeDragDrop::Attach(QTreeWidget* tree) {
    m_control = tree;
    tree->setDragEnabled(false);
    tree->viewport()->setAcceptDrops(true);
    tree->viewport()->installEventFilter(this);
    m_marker = new CTreeDropMarker(tree->viewport());
}

QTreeWidget* CTreeDragDrop::control() const {
    return m_control;
}

QTreeWidgetItem* CTreeDragDrop::itemById(quint32 id) const {
    // Id 0 stands for no item, so it maps to null without a search.
    return id != 0 ? m_tree.FindItemById(id) : nullptr;
}

QTreeWidgetItem* CTreeDragDrop::rootItem() const {
    return m_tree.GetRootItem();
}

// A drag reads what the items it passes hold: only the items it drops onto
// or brings get their records.
int CTreeDragDrop::kindOf(QTreeWidgetItem* item) const {
    return CTreeNode::KindOf(item);
}

// Null when the item belongs to no server connection; callers treat that as "nothing may be
// dropped or dragged here".
const CMyDropInfoList* CTreeDragDrop::rulesOf(QTreeWidgetItem* item) const {
    const CServerConnection* system = m_tree.GetSystem(item);
    return system != nullptr ? system->GetDropRulesList() : nullptr;
}

// Empty when the item has no record.
QString CTreeDragDrop::targetRuleType(QTreeWidgetItem* item) const {
    const CMyItem* record = m_tree.GetMyItem(item);
    return record != nullptr ? record->GetDragType() : QString();
}

// Sources -------------------------------------------------------------------------

QMimeData* CTreeDragDrop::CreateDataSource(QTreeWidgetItem* item) const {
    // No record means no data, so Copy, Cut and BeginDrag then do nothing.
    const CMyItem* record = m_tree.GetMyItem(item);
    if (record == nullptr) {
        return nullptr;
    }
    auto* data = new QMimeData;
    // The label goes in as plain text for readers of text. The record goes in only when
    // TreeItemRecord gives bytes; without them hasFormat(kMime) fails, and Paste and drops refuse
    // the data.
    data->setText(item->text(0));
    const QByteArray bytes = TreeItemRecord(m_tree, item);
    if (!bytes.isEmpty()) {
        SetClipboardRecord(*data, bytes);
    }
    return data;
}

void CTreeDragDrop::Copy(QTreeWidgetItem* item) {
    if (QMimeData* data = CreateDataSource(item)) {
        // The clipboard takes ownership of the mime data.
        QGuiApplication::clipboard()->setMimeData(data);
    }
}

void CTreeDragDrop::Cut(QTreeWidgetItem* item) {
    if (QMimeData* data = CreateDataSource(item)) {
        QGuiApplication::clipboard()->setMimeData(data);
        // The item is deleted only after the clipboard holds its data; with no data nothing is
        // deleted.
        m_site.DeleteObjects(item);
    }
}

void CTreeDragDrop::Paste(QTreeWidgetItem* target) {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr || !data->hasFormat(kMime)) {
        kDebugLog(u"There are not any data in CLIPBOARD\n");
        return;
    }
    const std::optional<ClipboardHeader> header = headerOf(data);
    if (!header) {
        kDebugLog(u"Can`t paste object. Wrong header.\n");
        return;
    }
    // A null target never pastes, even with a valid header.
    if (target != nullptr && pastes(*header)) {
        m_site.PasteObjects(target, *header);
    }
}

// Only server file objects paste; they name items of this console.
bool CTreeDragDrop::pastes(const ClipboardHeader& header) {
    return header.kind == kClipDirectory && header.processId == CClipboardWriter::ThisProcessId();
}

bool CTreeDragDrop::CanPaste() const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const std::optional<ClipboardHeader> header =
        data != nullptr && data->hasFormat(kMime) ? headerOf(data) : std::nullopt;
    return header && pastes(*header);
}

void CTreeDragDrop::BeginDrag(QTreeWidgetItem* item) {
    const CMyItem* record = m_tree.GetMyItem(item);
    if (record == nullptr || control() == nullptr) {
        return;
    }
    // Folders and servers drag unless the gate waits on an edit cut. Components and directories
    // drag only when their server's drop rules mark their drag type draggable, and no other kind
    // drags at all.
    const int kind = record->ItemType;
    // A move takes the item out of the World View, as Cut does: not out of
    // one going in.
    bool draggable =
        (kind == kKindFolder || kind == kKindSystem) && !m_gate.Waits(CLeftView::kEditCut);
    if (kind == kKindComponent || kind == kKindDirectory) {
        const CMyDropInfoList* rules = rulesOf(item);
        draggable = rules != nullptr && rules->Find(record->GetDragType()).IsDraggable();
    }
    if (!draggable) {
        kDebugLog(u"LeftView: '%s' is not draggable.\n", record->GetDragType());
        return;
    }
    kDebugLog(u"LeftView: BeginDrag (%s)...\n", record->GetDragType());
    QMimeData* data = CreateDataSource(item);
    if (data == nullptr) {
        return;
    }
    // The source is kept as an id: exec runs an event loop in which the tree can change, so the
    // item is found again afterwards.
    m_dragSourceId = record->GetItemId();
    auto* drag = new QDrag(control());
    drag->setMimeData(data);
    // exec blocks until the drop or the cancel. A move result only says the receiving side took
    // the drop as a move.
    const Qt::DropAction result = drag->exec(Qt::CopyAction | Qt::MoveAction);
    QTreeWidgetItem* source = itemById(m_dragSourceId);
    m_dragSourceId = 0;
    if (result != Qt::MoveAction || source == nullptr) {
        return;
    }
    // Holding Shift when the drag ends keeps the source; the viewport is only repainted.
    if ((QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) != 0) {
        control()->viewport()->update();
        return;
    }
    // The drag ran events: a World View may be going in by now.
    if (m_gate.Holds(CLeftView::kEditCut)) {
        return;
    }
    m_tree.RemoveItem(source);
    m_tree.SetModified();
    // The selection goes back to the one saved at drag enter, which DoDrop may have pointed at the
    // dropped copy.
    m_tree.SelectItem(itemById(m_savedSelectionId), true);
}

// Deciding ------------------------------------------------------------------------

Qt::DropAction CTreeDragDrop::CheckDrop(const QMimeData* data, QTreeWidgetItem* target,
                                        bool& insertBefore, bool onTopEdge) {
    // Reset first, so every refusal below leaves it false.
    insertBefore = false;
    // A drop adds to the World View, as Paste does.
    if (m_gate.Waits(CLeftView::kEditPaste)) {
        kDebugLog(u"LeftView: drop refused while the World View goes in.\n");
        return Qt::IgnoreAction;
    }
    if (data == nullptr || !data->hasFormat(kMime)) {
        kDebugLog(u"LeftView: drag ignored (no data on clipboard).\n");
        return Qt::IgnoreAction;
    }
    if (target == nullptr) {
        kDebugLog(u"LeftView: drag ignored (no item under cursor).\n");
        return Qt::IgnoreAction;
    }
    const std::optional<ClipboardHeader> header = headerOf(data);
    if (!header) {
        kDebugLog(u"LeftView: drag ignored (invalid data on clipboard).\n");
        return Qt::IgnoreAction;
    }
    if (CTreeNode::NodeOf(target) == nullptr) {
        kDebugLog(u"LeftView: drag ignored (invalid target).\n");
        return Qt::IgnoreAction;
    }
    // Folders and servers move within the tree. A whole World View copies only onto the root and
    // only from another process. All other kinds are server records handled by the drop rules.
    switch (header->kind) {
        case kClipFolder:
        case kClipServer:
            return checkTreeRecord(*header, target, insertBefore, onTopEdge);
        case kClipWorldView:
            return kindOf(target) == kKindRoot &&
                           header->processId != CClipboardWriter::ThisProcessId()
                       ? Qt::CopyAction
                       : Qt::IgnoreAction;
        default:
            return checkServerRecord(*header, target, u"drag");
    }
}

Qt::DropAction CTreeDragDrop::checkTreeRecord(const ClipboardHeader& header,
                                              QTreeWidgetItem* target, bool& insertBefore,
                                              bool onTopEdge) const {
    // From another process the header's id names no item here, so there is no source to compare
    // against.
    const bool sameProcess = header.processId == CClipboardWriter::ThisProcessId();
    QTreeWidgetItem* source = sameProcess ? itemById(header.itemId) : nullptr;
    switch (kindOf(target)) {
        case kKindFolder:
            // Near a folder's top edge the drop goes before it, elsewhere into it; a drop on a
            // server always goes before it.
            insertBefore = onTopEdge;
            break;
        case kKindSystem:
            insertBefore = true;
            break;
        case kKindRoot:
            if (!sameProcess) {
                return Qt::MoveAction;
            }
            // From this process, a drop onto the root moves only when the source still exists, has
            // a next sibling, and is not already a child of the root.
            return source != nullptr && m_tree.GetNextSiblingItem(source) != nullptr &&
                           m_tree.GetParentItem(source) != target
                       ? Qt::MoveAction
                       : Qt::IgnoreAction;
        default:
            return Qt::IgnoreAction;
    }
    // Any folder or server target accepts a foreign record.
    if (!sameProcess) {
        return Qt::MoveAction;
    }
    // Moves that would leave the tree as it is are refused: before the item that already follows
    // the source, or into the folder that already holds it.
    if (source == nullptr || target == source ||
        (insertBefore && target == m_tree.GetNextSiblingItem(source)) ||
        (!insertBefore && target == m_tree.GetParentItem(source))) {
        return Qt::IgnoreAction;
    }
    // Never into its own subtree.
    for (QTreeWidgetItem* above = target; above != nullptr; above = m_tree.GetParentItem(above)) {
        if (above == source) {
            return Qt::IgnoreAction;
        }
    }
    return Qt::MoveAction;
}

Qt::DropAction CTreeDragDrop::checkServerRecord(const ClipboardHeader& header,
                                                QTreeWidgetItem* target, const char16_t* verb) {
    const CMyDropInfoList* rules = rulesOf(target);
    if (rules == nullptr) {
        kDebugLog(u"LeftView: cannot drop: no system to pull inventory from.\n");
        return Qt::IgnoreAction;
    }
    // Records from another process are refused before any source lookup.
    if (header.processId != CClipboardWriter::ThisProcessId()) {
        kDebugLog(u"LeftView: drag & drop from another app (not coded).\n");
        return Qt::IgnoreAction;
    }
    // Grid rows belong to the selected item; other records name their item.
    const bool grid = header.kind == kClipGrid;
    // Grid rows carry no item of their own, so the selected tree item stands for them.
    QTreeWidgetItem* source = grid ? m_tree.GetSelectedItem() : itemById(header.itemId);
    if (source == nullptr || !m_tree.SameSystem(source, target)) {
        kDebugLog(u"LeftView: %s ignored (D&D between servers not allowed).\n",
                  QString::fromUtf16(verb));
        return Qt::IgnoreAction;
    }
    // A grid drag takes its type from the site; any other drag takes the source record's drag
    // type.
    const QString dragType = grid ? m_site.GridDragType() : targetRuleType(source);
    const QString targetType = targetRuleType(target);
    if (rules->Find(targetType).CanDrop(dragType)) {
        // Setting the flag keeps onHoverTimer from expanding this item; OnDragOver clears it when
        // the pointer reaches another item.
        if (grid) {
            // A grid drag hovering here fetches nothing.
            m_fetchedDuringHover = true;
        }
        kDebugLog(u"LeftView: '%s' is droppable onto '%s'\n", dragType, targetType);
        return Qt::CopyAction;
    }
    kDebugLog(u"LeftView: '%s' is NOT droppable onto '%s'\n", dragType, targetType);
    return Qt::IgnoreAction;
}

// Dropping --------------------------------------------------------------------------

bool CTreeDragDrop::placement(QTreeWidgetItem* target, bool insertBefore, QTreeWidgetItem*& parent,
                              QTreeWidgetItem*& after) const {
    // Into a folder, or onto the root, the copy goes under the target with no item given to
    // follow. Before a folder or a server, the parent is the target's parent, and the copy follows
    // the previous sibling: at index 2 that is child 1, at index 0 it is m_tree.RootLevel().
    const int kind = kindOf(target);
    if ((kind == kKindFolder && !insertBefore) || kind == kKindRoot) {
        parent = target;
        after = nullptr;
        return true;
    }
    if (kind != kKindFolder && kind != kKindSystem) {
        return false;
    }
    parent = m_tree.GetParentItem(target);
    if (parent == nullptr) {
        return false;
    }
    const int index = parent->indexOfChild(target);
    after = index > 0 ? parent->child(index - 1) : m_tree.RootLevel();
    return true;
}

// The copies a drop brings go in lean, as a World View file's items are
// read: made as full records, a folder of hundreds of servers kept a record
// and a server connection for each entry, opened or not.
QTreeWidgetItem* CTreeDragDrop::addServer(const ClipboardServer& server, QTreeWidgetItem* parent,
                                          QTreeWidgetItem* after) {
    // One settings entry goes in, so the one connection made is taken from the front.
    std::vector<CSharedTreeAttributes> connection =
        ServerElementAttributes({droppedConnection(server)});
    return m_tree.AddLeanBranch(
        parent, {CLeanItem::AddedSystem(std::move(connection.front()), server.name), {}}, after);
}

QTreeWidgetItem* CTreeDragDrop::addFolder(const ClipboardFolder& folder, QTreeWidgetItem* parent,
                                          QTreeWidgetItem* after) {
    // All the connections are collected first so ServerElementAttributes runs once for the whole
    // folder; leanFolder then gives them out in the same order.
    std::vector<ServerSettingsView> servers;
    collectConnections(folder, servers);
    const std::vector<CSharedTreeAttributes> connections = ServerElementAttributes(servers);
    auto next = connections.begin();
    return m_tree.AddLeanBranch(parent, leanFolder(folder, next), after);
}

QTreeWidgetItem* CTreeDragDrop::ReadFolderStream(CClipboardReader& reader, QTreeWidgetItem* parent,
                                                 QTreeWidgetItem* after) {
    // Read whole before anything is added, so a refused stream adds nothing.
    const std::optional<ClipboardFolder> folder = reader.ReadFolderStream();
    return folder ? addFolder(*folder, parent, after) : nullptr;
}

bool CTreeDragDrop::DoDrop(const QMimeData* data, Qt::DropAction effect, QTreeWidgetItem* target,
                           bool insertBefore) {
    if (data == nullptr || !data->hasFormat(kMime)) {
        kDebugLog(u"LeftView: drop ignored (no data on clipboard).\n");
        return false;
    }
    if (target == nullptr) {
        kDebugLog(u"LeftView: drop ignored (no item under cursor).\n");
        return false;
    }
    const QByteArray bytes = data->data(kMime);
    if (bytes.isEmpty()) {
        kDebugLog(u"LeftView: drop ignored (invalid data on clipboard).\n");
        return false;
    }
    if (CTreeNode::NodeOf(target) == nullptr) {
        kDebugLog(u"LeftView: drop ignored (invalid target).\n");
        return false;
    }
    // The reader is positional: the header is read first, and the kind's body is read after it
    // from the same reader.
    CClipboardReader reader(bytes);
    const std::optional<ClipboardHeader> header = reader.ReadHeader();
    if (!header) {
        kDebugLog(u"LeftView: drop ignored (invalid data on clipboard?].\n");
        return false;
    }
    const bool sameProcess = header->processId == CClipboardWriter::ThisProcessId();
    QTreeWidgetItem* parent = nullptr;
    QTreeWidgetItem* after = nullptr;
    switch (header->kind) {
        case kClipFolder: {
            // In both record cases the placement and the record are checked before AddLeanBranch,
            // so a failure of either adds nothing.
            if (!placement(target, insertBefore, parent, after)) {
                return false;
            }
            QTreeWidgetItem* added = ReadFolderStream(reader, parent, after);
            if (added == nullptr) {
                return false;
            }
            // When the dropped item was the saved selection, the saved id follows the copy, so the
            // selection lands on it after BeginDrag removes the source.
            if (sameProcess && m_savedSelectionId == header->itemId) {
                m_savedSelectionId = CTreeNode::ItemIdOf(added);
            }
            return true;
        }
        case kClipServer: {
            const std::optional<ClipboardServer> server = reader.ReadServer();
            if (!server || !placement(target, insertBefore, parent, after)) {
                return false;
            }
            QTreeWidgetItem* added = addServer(*server, parent, after);
            if (added != nullptr && sameProcess && m_savedSelectionId == header->itemId) {
                m_savedSelectionId = CTreeNode::ItemIdOf(added);
            }
            return added != nullptr;
        }
        case kClipWorldView:
            return !sameProcess && effect == Qt::CopyAction && dropWorldView(reader);
        default:
            // The rule check runs again with the verb "drop" for the log, and the actions run only
            // when it passes.
            if (checkServerRecord(*header, target, u"drop") == Qt::IgnoreAction) {
                return false;
            }
            return runDropActions(*header, target);
    }
}

bool CTreeDragDrop::dropWorldView(CClipboardReader& reader) {
    const std::optional<QString> xml = reader.ReadText();
    // A missing or empty text refuses the drop before anything is asked of the user.
    if (!xml || xml->isEmpty()) {
        return false;
    }
    // Unsaved changes are offered for saving first, and the World View is
    // replaced only by a text that reads whole.
    if (m_tree.IsModified() && !m_site.AskToSaveChanges()) {
        return false;
    }
    // ReplaceFromXML returning 0 counts as a text that does not read.
    if (m_tree.ReplaceFromXML(*xml) == 0) {
        kDebugLog(u"LeftView: drop ignored (the World View dropped does not read).\n");
        return false;
    }
    const CMyItem* root = m_tree.GetMyItem(rootItem());
    // The old ids are gone after the replacement, so the saved selection becomes the new root, or
    // 0 with no root record.
    m_savedSelectionId = root != nullptr ? root->GetItemId() : 0;
    return true;
}

bool CTreeDragDrop::runDropActions(const ClipboardHeader& header, QTreeWidgetItem* target) {
    const bool grid = header.kind == kClipGrid;
    QTreeWidgetItem* source = grid ? m_tree.GetSelectedItem() : itemById(header.itemId);
    const QString dragType = grid ? m_site.GridDragType() : targetRuleType(source);
    const QString targetType = targetRuleType(target);
    const QString targetID = queryEscaped(m_tree.GetID(target));
    // A grid drop names only the target; any other drop also names the source, after a comma. With
    // target T and source S: "&Target=T&Selected=,S".
    const QString selection =
        grid ? kFormat(u"&Target=%s", targetID)
             : kFormat(u"&Target=%s&Selected=,%s", targetID, queryEscaped(m_tree.GetID(source)));
    // rulesOf(target) is not null here: DoDrop runs checkServerRecord on the same target first and
    // returns when it fails.
    const CMyDropInfo& rule = rulesOf(target)->Find(targetType);
    QString actions[CMyDropInfo::kMaxActions];
    rule.GetActions(dragType, actions[0], actions[1], actions[2]);
    KPROPS list;
    // Empty slots are skipped but keep their number: with only the second action set, the list
    // holds just "dnd2". Actions starting with "curl:" go as they stand; the others get the
    // selection appended.
    for (int i = 0; i < CMyDropInfo::kMaxActions; ++i) {
        if (actions[i].isEmpty()) {
            continue;
        }
        const QString action =
            actions[i].startsWith(u"curl:") ? actions[i] : actions[i] + selection;
        list.Add(kFormat(u"dnd%d", i + 1), action);
    }
    kDebugLog(u"LeftView: '%s' has been dropped onto '%s' (%d actions to take)\n", dragType,
              targetType, list.Count());
    // 'G' marks actions from a grid drop; 0 marks all the others.
    m_site.RunActions(list, grid ? 'G' : 0);
    return true;
}

// The drag over the pane ----------------------------------------------------------

QTreeWidgetItem* CTreeDragDrop::targetAt(QPoint point, bool& onTopEdge) const {
    QTreeWidget* tree = control();
    QTreeWidgetItem* item = tree->itemAt(point);
    onTopEdge = false;
    if (item == nullptr) {
        // Below the last row the root is the target, and the point counts as off its top edge.
        return rootItem();
    }
    const QRect rect = tree->visualItemRect(item);
    // The top band is kTopEdgePixels high: a point whose y is less than the row's top plus that
    // many pixels counts as on the edge.
    onTopEdge = point.y() < rect.top() + kTopEdgePixels;
    return item;
}

QTreeWidgetItem* CTreeDragDrop::DropHighlight() const {
    return itemById(m_dropHighlightId);
}

QTreeWidgetItem* CTreeDragDrop::InsertMark() const {
    return itemById(m_insertMarkId);
}

void CTreeDragDrop::setMarks(QTreeWidgetItem* highlight, QTreeWidgetItem* insertMark) {
    // Marks are kept as ids so InsertMark and DropHighlight find nothing once their item has gone.
    m_dropHighlightId = CTreeNode::ItemIdOf(highlight);
    m_insertMarkId = CTreeNode::ItemIdOf(insertMark);
    if (m_marker == nullptr) {
        return;
    }
    // Only one mark is drawn at a time, and a highlight wins over an insert mark.
    QTreeWidgetItem* marked = highlight != nullptr ? highlight : insertMark;
    if (marked == nullptr) {
        m_marker->hide();
        return;
    }
    m_marker->Show(control()->visualItemRect(marked), insertMark != nullptr);
}

Qt::DropAction CTreeDragDrop::OnDragEnter(const QMimeData* data, QPoint point) {
    // The selection at drag enter is what OnDragLeave and BeginDrag restore, and what OnDrop
    // passes to SetDropID.
    m_savedSelectionId = CTreeNode::ItemIdOf(m_tree.GetSelectedItem());
    m_hoverTimer.stop();
    m_fetchedDuringHover = false;
    return OnDragOver(data, point);
}

Qt::DropAction CTreeDragDrop::OnDragOver(const QMimeData* data, QPoint point) {
    QTreeWidget* tree = control();
    QTreeWidgetItem* under = tree->itemAt(point);
    const quint32 underId = CTreeNode::ItemIdOf(under);
    // The hover timer restarts only when the pointer reaches another item. Staying kHoverExpandMs
    // over the same item lets onHoverTimer expand it, while moves within one row leave the timer
    // running.
    if (underId != m_hoverId) {
        m_fetchedDuringHover = false;
        m_hoverTimer.start(kHoverExpandMs, this);
        m_hoverId = underId;
    }
    bool onTopEdge = false;
    QTreeWidgetItem* target = targetAt(point, onTopEdge);
    bool insertBefore = false;
    const Qt::DropAction effect = CheckDrop(data, target, insertBefore, onTopEdge);
    if (effect == Qt::IgnoreAction) {
        setMarks(nullptr, nullptr);
    } else if (insertBefore) {
        setMarks(nullptr, target);
    } else {
        setMarks(target, nullptr);
    }
    // Each drag-over event near the top or bottom edge scrolls one step, so holding the pointer
    // there keeps scrolling as the events come.
    autoScroll(point);
    return effect;
}

void CTreeDragDrop::autoScroll(QPoint point) {
    QTreeWidget* tree = control();
    const int height = tree->viewport()->height();
    if (point.y() >= height - kAutoScrollPixels) {
        tree->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    } else if (point.y() < kAutoScrollPixels) {
        tree->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    }
}

void CTreeDragDrop::OnDragLeave() {
    m_hoverTimer.stop();
    m_hoverId = 0;
    setMarks(nullptr, nullptr);
    // The selection goes back to the saved item; with that item gone, itemById passes null.
    m_tree.SelectItem(itemById(m_savedSelectionId), false);
}

bool CTreeDragDrop::OnDrop(const QMimeData* data, Qt::DropAction effect, QPoint point) {
    m_hoverTimer.stop();
    m_hoverId = 0;
    // The busy cursor lasts for the whole drop and ends when OnDrop returns.
    CBusyCursor busy;
    bool onTopEdge = false;
    QTreeWidgetItem* target = targetAt(point, onTopEdge);
    bool insertBefore = false;
    // The drop goes where the last drag over said it would.
    if (CheckDrop(data, target, insertBefore, onTopEdge) == Qt::IgnoreAction) {
        setMarks(nullptr, nullptr);
        return false;
    }
    setMarks(nullptr, nullptr);
    QTreeWidgetItem* savedSelection = itemById(m_savedSelectionId);
    // The drop id is set only while DoDrop runs and is cleared right after, whatever the result.
    m_tree.SetDropID(m_tree.GetID(savedSelection));
    // The group is remembered before the drop so reselectGroup can find the same item by its ID
    // after a drop that rebuilt the items beneath it.
    rememberGroup(savedSelection);
    const bool dropped = DoDrop(data, effect, target, insertBefore);
    m_tree.SetDropID(QString());
    if (dropped) {
        reselectGroup();
    }
    return dropped;
}

void CTreeDragDrop::rememberGroup(QTreeWidgetItem* selection) {
    m_groupId = 0;
    m_groupItemID.clear();
    // "Group List" is a component of a server's tree: the one that matters
    // lies above the selection, so the walk goes up from it and never
    // through the World View.
    QTreeWidgetItem* group = selection;
    // For a selection X under G under "Group List", the walk tests X (its parent is G) and then G,
    // whose parent carries the label, so G becomes the group. With no such ancestor the walk ends
    // at null and no group is kept.
    while (group != nullptr) {
        const CTreeNode* parent = CTreeNode::NodeOf(group->parent());
        if (parent != nullptr && parent->label() == u"Group List") {
            break;
        }
        group = group->parent();
    }
    if (group != nullptr) {
        m_groupId = CTreeNode::ItemIdOf(group);
        m_groupItemID = m_tree.GetID(group);
    }
}

void CTreeDragDrop::reselectGroup() {
    QTreeWidgetItem* group = itemById(m_groupId);
    // Nothing is reselected without a group or with an empty ID, so a drop outside any group
    // leaves the selection alone.
    if (group == nullptr || m_groupItemID.isEmpty()) {
        return;
    }
    // Depth first, children in tree order.
    std::vector<QTreeWidgetItem*> pending{group};
    while (!pending.empty()) {
        QTreeWidgetItem* item = pending.back();
        pending.pop_back();
        if (m_tree.GetID(item) == m_groupItemID) {
            m_tree.SelectItem(item, true);
            return;
        }
        // Children are pushed last to first so that the first child is popped first.
        for (int i = item->childCount() - 1; i >= 0; --i) {
            pending.push_back(item->child(i));
        }
    }
}

void CTreeDragDrop::timerEvent(QTimerEvent* event) {
    // Only the hover timer is handled here; every other timer goes to the base class.
    if (event->timerId() != m_hoverTimer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    // Stopping makes the basic timer act once per start.
    m_hoverTimer.stop();
    onHoverTimer();
}

void CTreeDragDrop::onHoverTimer() {
    // The guard returns at once when ExpandItem, still running, leads to another call here.
    if (m_inHoverTimer) {
        return;
    }
    m_inHoverTimer = true;
    QTreeWidgetItem* item = itemById(m_hoverId);
    // An item is expanded at most once while the pointer stays on it.
    if (item != nullptr && !m_fetchedDuringHover) {
        m_fetchedDuringHover = true;
        m_site.ExpandItem(item);
    }
    m_inHoverTimer = false;
}

// Events of the control's viewport ---------------------------------------------------

bool CTreeDragDrop::eventFilter(QObject* watched, QEvent* event) {
    QTreeWidget* tree = control();
    if (tree == nullptr || watched != tree->viewport()) {
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // A press is remembered only for the left button on an item with a record. The filter
            // returns false so the tree still handles the press, selection included.
            const CMyItem* record = m_tree.GetMyItem(tree->itemAt(mouse->position().toPoint()));
            m_pressPoint = mouse->position().toPoint();
            m_pressItemId =
                mouse->button() == Qt::LeftButton && record != nullptr ? record->GetItemId() : 0;
            return false;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // The drag starts once the left button is held and the pointer has moved at least
            // startDragDistance in Manhattan length. Pressed at (10,10) and moved to (13,12), the
            // length is 5.
            if (m_pressItemId == 0 || (mouse->buttons() & Qt::LeftButton) == 0 ||
                (mouse->position().toPoint() - m_pressPoint).manhattanLength() <
                    QApplication::startDragDistance()) {
                return false;
            }
            QTreeWidgetItem* item = itemById(m_pressItemId);
            // The id is cleared before the drag so the moves that follow start no second drag.
            m_pressItemId = 0;
            BeginDrag(item);
            // The move that starts the drag is consumed and never reaches the tree.
            return true;
        }
        case QEvent::MouseButtonRelease:
            m_pressItemId = 0;
            return false;
        default:
            break;
    }
    const DragEventHandlers handlers{
        .enter = [this](const QMimeData* data, Qt::KeyboardModifiers,
                        QPoint point) { return OnDragEnter(data, point); },
        .over = [this](const QMimeData* data, Qt::KeyboardModifiers,
                       QPoint point) { return OnDragOver(data, point); },
        .leave = [this] { OnDragLeave(); },
        .drop = [this](const QMimeData* data, Qt::DropAction effect,
                       QPoint point) { return OnDrop(data, effect, point); },
    };
    // Drag events that AnswerDragEvent handles stop here; every other event goes on to the base
    // filter.
    return AnswerDragEvent(event, handlers) || QObject::eventFilter(watched, event);
}
