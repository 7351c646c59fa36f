/*
 * Keeps the World View tree in a QTreeWidget whose items are CTreeNode nodes, each carrying a
 * CMyItem record or a lean item that stands in for one, and offers the tree's walks, searches,
 * inserts, removals, selection, fetch-and-expand and logout on top of it. AttachTreeCtrl must come
 * first: without a control nearly every method returns null, 0 or false. Many methods pass their
 * item through resolve, so a null item means the current selection and the root level means the
 * World View root. Selection, fetches, refreshes and logouts can run events that delete items, so
 * the code keeps item ids and finds items again with FindItemById rather than holding pointers
 * across those calls. Shared state includes the count item id, the last selection id, the drop id
 * and count, the modified flag and the pending batch of a build.
 */
#include "tree/mytree.h"

#include "framework/klog.h"
#include "net/wireservices.h"
#include "tree/itemdisposer.h"
#include "tree/leanitem.h"
#include "tree/treehost.h"
#include "tree/treeimages.h"
#include "tree/treenode.h"
#include "tree/treetexts.h"

#include <QApplication>
#include <QRegularExpression>
#include <QThread>
#include <QTreeWidget>

#include <algorithm>

namespace {

// A label cut at its first "(" and stripped of trailing blanks.
QString WithoutSuffix(const QString& label) {
    QString text = label;
    // The cut is at the first "(" anywhere in the label, not only at a trailing count: "Docs (12)"
    // becomes "Docs " and then "Docs", while "A (b) c" becomes "A".
    const qsizetype paren = text.indexOf(u'(');
    if (paren >= 0) {
        text.truncate(paren);
    }
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t' ||
                               text.back() == u'\r' || text.back() == u'\n')) {
        text.chop(1);
    }
    return text;
}

// An item's ID as GetID tells it, read where the item holds it: its own, a
// server entry's host, else its label, but for the label "World View",
// which gives the root's own ID. `worldView` and `rootId` are those two
// texts as the language pack has them.
QStringView IdOf(const CTreeNode& node, const QString& worldView, const QString& rootId) {
    // The view points into the node or into rootId, so it has to be read while both live; GetID
    // turns it into a string within the same expression.
    if (const QStringView id = node.id(); !id.isEmpty()) {
        return id;
    }
    if (node.kind() == kKindSystem) {
        return node.host();
    }
    // The label has to equal the language pack's "World View" exactly; any other label, including
    // one with a count or mark appended, is its own ID.
    return node.label() == worldView ? QStringView(rootId) : QStringView(node.label());
}

QString WorldViewLabel() {
    return LookupText(QStringLiteral("World View"));
}

QString WorldViewId() {
    return LookupText(QStringLiteral("||World View"));
}

// Whether an item answers to a name, as ItemMatchesName tells, with the
// texts it is compared with made once for a whole search: a search may
// pass every item of the World View. It reads what lean items hold, so it
// makes no record.
class NameMatch {
public:
    // The slash form and both language texts are built here once, so each item tested costs only
    // comparisons.
    explicit NameMatch(const QString& name)
        : m_name(name),
          m_withSlash(name + u'/'),
          m_worldView(WorldViewLabel()),
          m_rootId(WorldViewId()) {}

    bool operator()(const QTreeWidgetItem* item) const {
        // An item with no node behind it matches no name.
        const CTreeNode* node = CTreeNode::NodeOf(item);
        if (node == nullptr) {
            return false;
        }
        const QString& label = node->label();
        // The tests, in order: the exact label, the label with a "/" after the name (so "docs"
        // matches "docs/"), the ID as IdOf gives it, the node's own locatedBy test, and the
        // literal name "server", which matches every server entry.
        return m_name == label || label == m_withSlash ||
               m_name == IdOf(*node, m_worldView, m_rootId) || node->locatedBy(m_name) ||
               (node->kind() == kKindSystem && m_name == u"server");
    }

private:
    const QString m_name;
    const QString m_withSlash;
    const QString m_worldView;
    const QString m_rootId;
};

// The first item below the item that matches: each child, then the subtree
// of each child the same way.
QTreeWidgetItem* FindBelow(const NameMatch& matches, const QTreeWidgetItem* item) {
    // All direct children are tested before any subtree is searched. With children A and B, where
    // A has a matching grandchild and B matches too, B is returned.
    const int children = item->childCount();
    for (int i = 0; i < children; ++i) {
        if (matches(item->child(i))) {
            return item->child(i);
        }
    }
    for (int i = 0; i < children; ++i) {
        if (QTreeWidgetItem* found = FindBelow(matches, item->child(i))) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace

// The tree reads its XML as events (mytreeread.cpp): the reader's own
// parser is never made.
CMyTree::CMyTree() : CExpatMyWire(ParserTiming::OnFirstChunk) {}

CMyTree::~CMyTree() = default;

void CMyTree::SetHost(CTreeHost* host) {
    m_host = host;
}

// A new control voids the ids of the old one's items, so the count item and last selection are
// reset and the control is emptied. A null control detaches the tree.
void CMyTree::AttachTreeCtrl(QTreeWidget* tree) {
    const CWireBusy busy;
    m_tree = tree;
    m_countItemId = 0;
    m_lastSelectionId = 0;
    if (m_tree != nullptr) {
        m_tree->clear();
    }
}

// The invisible root item is Qt's parent-less holder of the top-level items; it is null when no
// control is attached.
QTreeWidgetItem* CMyTree::RootLevel() const {
    return m_tree != nullptr ? m_tree->invisibleRootItem() : nullptr;
}

bool CMyTree::onUiThread() const {
    return QThread::currentThread() == qApp->thread();
}

// The rules every caller relies on: no control gives null, null gives the current item, the root
// level gives the first top-level item (the World View root), and any other item is returned
// unchanged.
QTreeWidgetItem* CMyTree::resolve(QTreeWidgetItem* item) const {
    if (m_tree == nullptr) {
        return nullptr;
    }
    if (item == nullptr) {
        return m_tree->currentItem();
    }
    if (item == RootLevel()) {
        return m_tree->topLevelItem(0);
    }
    return item;
}

// A null parent means the root level, so the item goes in as a top-level item.
QTreeWidgetItem* CMyTree::insertionParent(QTreeWidgetItem* parent) const {
    return parent != nullptr ? parent : RootLevel();
}

CMyItem* CMyTree::GetMyItem(QTreeWidgetItem* item) const {
    return CTreeNode::RecordOf(resolve(item));
}

QTreeWidgetItem* CMyTree::GetRootItem() const {
    return m_tree != nullptr ? m_tree->topLevelItem(0) : nullptr;
}

QTreeWidgetItem* CMyTree::GetSelectedItem() const {
    return m_tree != nullptr ? m_tree->currentItem() : nullptr;
}

QTreeWidgetItem* CMyTree::GetParentItem(QTreeWidgetItem* item) const {
    item = resolve(item);
    // Top-level items have no parent in Qt, so the World View root returns null here.
    return item != nullptr ? item->parent() : nullptr;
}

QTreeWidgetItem* CMyTree::GetChildItem(QTreeWidgetItem* item) const {
    if (m_tree == nullptr) {
        return nullptr;
    }
    // The root level is kept as it is here so its first top-level child can be asked for; resolve
    // would turn it into the root item. A childless item gives null.
    QTreeWidgetItem* parent = item == RootLevel() ? item : resolve(item);
    return parent != nullptr ? parent->child(0) : nullptr;
}

QTreeWidgetItem* CMyTree::GetNextSiblingItem(QTreeWidgetItem* item) const {
    item = resolve(item);
    if (item == nullptr) {
        return nullptr;
    }
    // A top-level item's siblings are children of the root level. Past the last child, Qt's
    // child() returns null.
    QTreeWidgetItem* parent = item->parent() != nullptr ? item->parent() : RootLevel();
    return parent->child(parent->indexOfChild(item) + 1);
}

QTreeWidgetItem* CMyTree::FindItemById(quint32 itemId) const {
    // Item id 0 is never given, so it returns null at once. The walk covers only items in the
    // control, in iterator order; pending or scratch items are not found.
    if (m_tree == nullptr || itemId == 0) {
        return nullptr;
    }
    for (QTreeWidgetItemIterator it(m_tree); *it != nullptr; ++it) {
        if (CTreeNode::ItemIdOf(*it) == itemId) {
            return *it;
        }
    }
    return nullptr;
}

// Unlike FindItemById this walks any subtree, in or out of the control, depth first with top
// tested first; top must not be null.
QTreeWidgetItem* CMyTree::findIdBelow(QTreeWidgetItem* top, quint32 itemId) const {
    if (CTreeNode::ItemIdOf(top) == itemId) {
        return top;
    }
    for (int i = 0; i < top->childCount(); ++i) {
        if (QTreeWidgetItem* found = findIdBelow(top->child(i), itemId)) {
            return found;
        }
    }
    return nullptr;
}

int CMyTree::GetChildCount(QTreeWidgetItem* item) const {
    if (m_tree == nullptr) {
        return 0;
    }
    // The root level is counted as is, giving the number of top-level items.
    item = item == RootLevel() ? item : resolve(item);
    return item != nullptr ? item->childCount() : 0;
}

bool CMyTree::ItemHasChildren(QTreeWidgetItem* item) const {
    item = resolve(item);
    if (item == nullptr) {
        return false;
    }
    if (item->childCount() > 0) {
        return true;
    }
    // Only real children count: an item that shows an expand button with none logs a debug line
    // and still reports false.
    if (item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator) {
        kDebugLog(u"TreeCtrl BUG: ItemHasChildren() lied.\n");
    }
    return false;
}

bool CMyTree::IsItemExpanded(QTreeWidgetItem* item) const {
    item = resolve(item);
    return item != nullptr && item->isExpanded();
}

bool CMyTree::Expand(QTreeWidgetItem* item, bool expand) {
    item = resolve(item);
    if (item == nullptr) {
        return false;
    }
    item->setExpanded(expand);
    return true;
}

void CMyTree::EnsureVisible(QTreeWidgetItem* item) {
    item = resolve(item);
    if (item != nullptr) {
        // resolve returns null without a control, so m_tree is set whenever this runs.
        m_tree->scrollToItem(item);
    }
}

void CMyTree::SortChildren(QTreeWidgetItem* item) {
    if (m_tree == nullptr) {
        return;
    }
    item = item == RootLevel() ? item : resolve(item);
    if (item == nullptr) {
        return;
    }
    if (item->treeWidget() != nullptr) {
        item->sortChildren(0, Qt::AscendingOrder);
        return;
    }
    // The control sorts only its own items; a reply's scratch items are
    // sorted in the same order here.
    QList<QTreeWidgetItem*> children = item->takeChildren();
    // Qt's item comparison reads column 0 when the item has no view, matching the control's column
    // 0 sort; stable_sort keeps items with equal text in the order they came.
    std::stable_sort(children.begin(), children.end(),
                     [](const QTreeWidgetItem* a, const QTreeWidgetItem* b) { return *a < *b; });
    item->addChildren(children);
}

bool CMyTree::SetItemImage(QTreeWidgetItem* item, int image) {
    item = resolve(item);
    CMyItem* record = CTreeNode::RecordOf(item);
    if (record == nullptr) {
        return false;
    }
    // Both the record's index and the shown icon change, so later image checks, such as the
    // open-folder tests in this file, read the new index.
    record->ImageIdx = image;
    item->setIcon(0, TreeImageIcon(image));
    return true;
}

bool CMyTree::SetHasChildren(QTreeWidgetItem* item, bool hasChildren) {
    item = resolve(item);
    // Off the UI thread nothing is changed and false is returned.
    if (item == nullptr || !onUiThread()) {
        return false;
    }
    // DontShowIndicatorWhenChildless lets the button follow real children, so false removes a
    // button that a lean or inserted item was given.
    item->setChildIndicatorPolicy(hasChildren ? QTreeWidgetItem::ShowIndicator
                                              : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    m_tree->viewport()->update();
    return true;
}

void CMyTree::EndLabelEdit() {
    // The edit box is a child of the control; taking the focus from it ends the edit.
    const QWidget* focus = QApplication::focusWidget();
    if (m_tree != nullptr && focus != nullptr && focus != m_tree && m_tree->isAncestorOf(focus)) {
        m_tree->setFocus();
    }
}

int CMyTree::SelectItem(QTreeWidgetItem* item, bool force) {
    if (m_tree == nullptr) {
        return 0;
    }
    // A repeat of the last selection that is still current succeeds without doing anything; force
    // skips this so the right-hand side is filled again.
    if (!force && item != nullptr && item == GetLastSelection() && m_tree->currentItem() == item) {
        return 1;
    }
    // A null item selects the World View root: mapped to the root level first, resolve turns it
    // into the first top-level item rather than the current one.
    item = item == nullptr ? RootLevel() : item;
    item = resolve(item);
    const CMyItem* record = CTreeNode::RecordOf(item);
    if (record == nullptr) {
        return 0;
    }
    // Kept as an id because the steps below can delete the item; it is looked up again by id after
    // each of them.
    const quint32 itemId = record->GetItemId();
    QTreeWidgetItem* previous = m_tree->currentItem();
    if (force && previous == item) {
        kDebugLog(u"CMyTree::SelectItem(): TREEVIEW SELECTION FORCED REFRESH: [%s]\n",
                  item->text(0));
    } else {
        kDebugLog(u"CMyTree::SelectItem(): TREEVIEW SELECTION CHANGED: from [%s] to [%s]\n",
                  previous != nullptr ? previous->text(0) : QString(), item->text(0));
    }
    // A change in the count of deleted nodes across CancelRequests is the sign that items went;
    // only then is the pointer looked up again.
    const quint64 deletions = CTreeNode::DeletedCount();
    CancelRequests();
    // The reply it cancelled took its items with it: the item may be one.
    if (deletions != CTreeNode::DeletedCount()) {
        item = FindItemById(itemId);
        if (item == nullptr) {
            return 0;
        }
    }
    // Only a login that expires while the item is shown fails the
    // selection: a server already logged out is selected to log in again.
    const CServerConnection* system = GetSystem(item);
    const bool expiredBefore = system != nullptr && system->LoginExpired;
    m_tree->setCurrentItem(item);
    int result = 0;
    // The control's own handlers run in setCurrentItem and may leave another item current; the
    // host is asked only when this item did become current.
    if (m_tree->currentItem() == item) {
        // Without windows there is nothing to show: the selection stands.
        result = m_host != nullptr ? m_host->OnItemSelected(*this, item) : 1;
        // In the main tree with a drop id set, a selection the host accepted also fetches the
        // item's children for the drop, and that fetch's result replaces the host's.
        if (result != 0 && m_mainTree && !m_dropID.isEmpty()) {
            result = fetchForDrop(item);
        }
    }
    // The right-hand side may have run events: the item may be gone.
    item = FindItemById(itemId);
    record = CTreeNode::RecordOf(item);
    // Success needs a nonzero result, an item still present, and a login either already expired
    // before the selection or not expired now; selectedLoginExpired reads the server above the
    // current selection.
    if (result != 0 && record != nullptr && (expiredBefore || !selectedLoginExpired())) {
        // The root's button follows its children as they come and go: set
        // here, it would lay the view out whole again, every row of a large
        // World View, for the same button.
        if (record->ItemType != kKindFolder && record->ItemType != kKindSystem &&
            record->ItemType != kKindRoot) {
            SetHasChildren(item, item->childCount() > 0);
        }
        // Stored as an id so a later check does not rest on a pointer that may have been freed.
        m_lastSelectionId = record->GetItemId();
        return 1;
    }
    // On failure the control goes back to the last selection that succeeded, when there is one,
    // and is repainted.
    if (QTreeWidgetItem* last = GetLastSelection()) {
        m_tree->setCurrentItem(last);
    }
    m_tree->viewport()->update();
    return 0;
}

int CMyTree::fetchForDrop(QTreeWidgetItem* item) {
    CMyItem* record = CTreeNode::RecordOf(item);
    const CServerConnection* system = GetSystem(item);
    // Under a server a non-empty TreeURL is rewritten through the server's AbsoluteURL, stored
    // back into the record and added to the URL trail.
    if (system != nullptr && !record->TreeURL.isEmpty()) {
        record->TreeURL = system->AbsoluteURL(record->TreeURL);
        WireServices().RecordUrlTrail(record->TreeURL);
    }
    // Children are fetched only for an item with a URL and none yet; the selection then fails if
    // that leaves the selected server's login expired. Any other item succeeds at once.
    if (!record->TreeURL.isEmpty() && item->childCount() == 0) {
        AddItemsFromURL(record->TreeURL, item, false);
        return selectedLoginExpired() ? 0 : 1;
    }
    return 1;
}

bool CMyTree::progressCancelled() const {
    // Without a host there is no progress to cancel.
    return m_host != nullptr && m_host->IsProgressCancelled();
}

bool CMyTree::selectedLoginExpired() const {
    // GetSystem with null resolves to the current item and then to its nearest server entry, the
    // item itself included.
    const CServerConnection* system = GetSystem(nullptr);
    return system != nullptr && system->LoginExpired;
}

void CMyTree::CancelRequests() {
    if (m_host != nullptr) {
        // Only the requests made under this tree's requester id are cancelled.
        m_host->CancelTreeRequests(m_requesterId);
    }
}

bool CMyTree::IsDynamicItem(QTreeWidgetItem* item) const {
    const CTreeNode* node = CTreeNode::NodeOf(resolve(item));
    // While m_building is set no item counts as refreshable.
    return !m_building && node != nullptr && node->hasContent();
}

int CMyTree::FetchAndExpand(QTreeWidgetItem* item) {
    if (m_tree == nullptr || item == nullptr) {
        return 0;
    }
    CMyItem* record = CTreeNode::RecordOf(item);
    if (record == nullptr) {
        return 0;
    }
    // An item already expanded succeeds without a fetch, and its image and button are left as they
    // are.
    if (item->isExpanded()) {
        return 1;
    }
    const quint32 itemId = record->GetItemId();
    if (item->childCount() > 0) {
        item->setExpanded(true);
    } else if (!record->TreeURL.isEmpty()) {
        const CWireBusy busy;
        // A failed fetch stops here only when the item's server now has an expired login; any
        // other failure still goes on to the image and button updates.
        if (AddItemsFromURL(record->TreeURL, item, true) == 0) {
            const CServerConnection* system = GetSystem(FindItemById(itemId));
            if (system != nullptr && system->LoginExpired) {
                return 0;
            }
        }
        // The fetch may have run events: the item may be gone.
        item = FindItemById(itemId);
        if (item == nullptr) {
            return 0;
        }
        record = CTreeNode::RecordOf(item);
    }
    // An item with neither children nor a URL also ends here: a closed folder still opens its
    // icon, and its button goes.
    if (record->ImageIdx == kImageFolderClosed) {
        SetItemImage(item, kImageFolderOpen);
    }
    // The button follows the real children, so a fetch that brought nothing removes it.
    SetHasChildren(item, item->childCount() > 0);
    return 1;
}

int CMyTree::RefreshDynamicParent(QTreeWidgetItem* item) {
    if (m_tree == nullptr || item == nullptr) {
        return 0;
    }
    QTreeWidgetItem* parent = item->parent();
    // The search starts at the parent, never the item itself, and stops at the nearest ancestor
    // that is dynamic.
    while (parent != nullptr && !IsDynamicItem(parent)) {
        parent = parent->parent();
    }
    if (parent == nullptr) {
        return 0;
    }
    const quint32 parentId = CTreeNode::RecordOf(parent)->GetItemId();
    if (m_host != nullptr) {
        // The host's refresh may replace the parent, so it is found again by id; when it is gone,
        // FetchAndExpand gets null and does nothing, and 1 is still returned.
        m_host->RefreshItemKeepSelection(parent, true);
    }
    FetchAndExpand(FindItemById(parentId));
    return 1;
}

void CMyTree::LogoutAll(QTreeWidgetItem* item) {
    if (m_tree == nullptr) {
        return;
    }
    // A server entry whose record was never made never logged in: only the
    // entries with records are looked at, not the whole World View. A
    // logout runs events, which may change the tree: the servers logged in
    // are named first, and each found again by its id.
    const QTreeWidgetItem* top = item != nullptr ? item : RootLevel();
    const CTreeNode::ServerEntries& entries = CTreeNode::ServerEntriesWithRecords();
    std::vector<quint32> loggedIn;
    // An entry is listed when its record shows a logged-in connection and it lies under top with
    // no other server entry between them.
    for (const auto& [serverId, entry] : entries) {
        if (loggedInConnection(entry) != nullptr && reachedFrom(top, entry)) {
            loggedIn.push_back(serverId);
        }
    }
    // In the order the entries were made, whatever the table's order.
    std::sort(loggedIn.begin(), loggedIn.end());
    for (const quint32 serverId : loggedIn) {
        // Each id is looked up again after the previous logout: an entry that is gone, now in
        // another control or no longer logged in is skipped.
        const auto entry = entries.find(serverId);
        CServerConnection* system = entry != entries.end() && entry->second->treeWidget() == m_tree
                                        ? loggedInConnection(entry->second)
                                        : nullptr;
        if (system != nullptr) {
            system->LogoutSession(nullptr, nullptr);
        }
    }
}

CServerConnection* CMyTree::loggedInConnection(const CTreeNode* entry) {
    CServerConnection* system =
        entry->kind() == kKindSystem ? ConnectionOf(entry->madeRecord()) : nullptr;
    return system != nullptr && system->LoggedIn ? system : nullptr;
}

bool CMyTree::reachedFrom(const QTreeWidgetItem* top, const QTreeWidgetItem* entry) const {
    // An entry in another control, or in none, is never reached.
    if (entry->treeWidget() != m_tree) {
        return false;
    }
    const QTreeWidgetItem* above = entry;
    while (above != top && above != nullptr) {
        // A server entry between the entry and top hides it: with top a folder F, a server S1
        // under F and a server S2 under S1, S2 is not reached from F.
        if (above != entry && CTreeNode::KindOf(above) == kKindSystem) {
            return false;
        }
        above = above->parent();
    }
    if (above == top) {
        // A server as top reaches only itself, not server entries nested under it.
        return above == entry || CTreeNode::KindOf(top) != kKindSystem;
    }
    // The root items have no parent: the root level is above them all.
    return top == RootLevel();
}

// An item with no node, or no control, gives an empty ID.
QString CMyTree::GetID(QTreeWidgetItem* item) const {
    const CTreeNode* node = CTreeNode::NodeOf(resolve(item));
    return node != nullptr ? IdOf(*node, WorldViewLabel(), WorldViewId()).toString() : QString();
}

QString CMyTree::GetFullCurl(QTreeWidgetItem* item) const {
    QStringList ids;
    // The walk ends at the first item without a node, above the World View root. IDs are
    // prepended, so a root, a server entry with host h1 and a component with ID c give the root's
    // ID, then "h1", then "c", joined with "|"; empty IDs are left out.
    for (item = resolve(item); CTreeNode::NodeOf(item) != nullptr; item = item->parent()) {
        const QString id = GetID(item);
        if (!id.isEmpty()) {
            ids.prepend(id);
        }
    }
    return ids.join(u'|');
}

QTreeWidgetItem* CMyTree::FindSystemItem(QTreeWidgetItem* item) const {
    // The item itself counts, so a server entry finds itself.
    for (item = resolve(item); item != nullptr; item = item->parent()) {
        if (CTreeNode::KindOf(item) == kKindSystem) {
            return item;
        }
    }
    return nullptr;
}

CServerConnection* CMyTree::GetSystem(QTreeWidgetItem* item) const {
    return ConnectionOf(CTreeNode::RecordOf(FindSystemItem(item)));
}

QString CMyTree::GetSystemItemText(QTreeWidgetItem* item) const {
    const QTreeWidgetItem* system = FindSystemItem(item);
    return system != nullptr ? system->text(0) : QString();
}

QString CMyTree::GetServerURL(QTreeWidgetItem* item, bool withCredentials) const {
    const CServerConnection* system = GetSystem(item);
    // Without a server above, the literal text "TreeDataError" comes back, never an empty string.
    return system != nullptr ? system->GetBaseURL(withCredentials)
                             : QStringLiteral("TreeDataError");
}

bool CMyTree::IsUnderKind(QTreeWidgetItem* item, int kind) const {
    // The item itself is tested first, then each ancestor.
    for (item = resolve(item); item != nullptr; item = item->parent()) {
        if (CTreeNode::KindOf(item) == kind) {
            return true;
        }
    }
    return false;
}

bool CMyTree::SameSystem(QTreeWidgetItem* first, QTreeWidgetItem* second) const {
    const QTreeWidgetItem* system = FindSystemItem(first);
    // Two items with no server above them are not the same system, even though both lookups give
    // null.
    return system != nullptr && system == FindSystemItem(second);
}

bool CMyTree::ItemMatchesName(const QString& name, QTreeWidgetItem* item) const {
    // A null item is tested as the current item.
    return NameMatch(name)(resolve(item));
}

QTreeWidgetItem* CMyTree::FindItemByName(const QString& name, QTreeWidgetItem* start) const {
    start = start != nullptr ? start : GetRootItem();
    if (start == nullptr) {
        return nullptr;
    }
    const NameMatch matches(name);
    // The start item is tested before anything below it.
    return matches(start) ? start : FindBelow(matches, start);
}

bool CMyTree::IsUnderName(const QString& name, QTreeWidgetItem* item) const {
    const NameMatch matches(name);
    // True when the item or any ancestor answers to the name.
    for (item = resolve(item); item != nullptr; item = item->parent()) {
        if (matches(item)) {
            return true;
        }
    }
    return false;
}

QTreeWidgetItem* CMyTree::FindItemByPath(const QStringList& names) const {
    QTreeWidgetItem* item = GetRootItem();
    // The first name has to match the root item; an empty list gives null.
    if (names.isEmpty() || item == nullptr || !NameMatch(names.front())(item)) {
        return nullptr;
    }
    for (qsizetype level = 1; level < names.size(); ++level) {
        const NameMatch matches(names[level]);
        QTreeWidgetItem* match = nullptr;
        // Only direct children are tested and the first match is taken with no backtracking: if it
        // lacks the next name, the path fails even when a later sibling would have it.
        for (int i = 0; i < item->childCount() && match == nullptr; ++i) {
            if (matches(item->child(i))) {
                match = item->child(i);
            }
        }
        if (match == nullptr) {
            return nullptr;
        }
        item = match;
    }
    return item;
}

QTreeWidgetItem* CMyTree::FindChildByLabel(const QString& label, QTreeWidgetItem* parent) const {
    if (m_tree == nullptr) {
        return nullptr;
    }
    parent = parent != nullptr ? parent : GetRootItem();
    if (parent == nullptr) {
        return nullptr;
    }
    const QString wanted = WithoutSuffix(label);
    for (int i = 0; i < parent->childCount(); ++i) {
        // Both sides lose their suffix, so a child shown as "Docs (3)" matches "Docs" and "Docs
        // (7)"; only direct children are compared.
        if (WithoutSuffix(parent->child(i)->text(0)) == wanted) {
            return parent->child(i);
        }
    }
    return nullptr;
}

QTreeWidgetItem* CMyTree::FindSystemByHost(const QString& host, int port,
                                           QTreeWidgetItem* start) const {
    if (m_tree == nullptr) {
        return nullptr;
    }
    // The root level is no server entry, so from it the search goes straight to the top-level
    // items, depth first, each item before its children.
    QTreeWidgetItem* level = start != nullptr ? start : RootLevel();
    if (CTreeNode::KindOf(level) == kKindSystem) {
        // The port only of an entry at that host: it is read whole.
        const CTreeNode* node = CTreeNode::NodeOf(level);
        // A port of 0 matches an entry at any port.
        if (node->host() == host && (port == 0 || node->server()->port == port)) {
            return level;
        }
    }
    for (int i = 0; i < level->childCount(); ++i) {
        if (QTreeWidgetItem* found = FindSystemByHost(host, port, level->child(i))) {
            return found;
        }
    }
    return nullptr;
}

QTreeWidgetItem* CMyTree::AddRootItem(const QString& label) {
    auto record = std::make_unique<CMyItem>();
    record->ItemType = kKindRoot;
    record->ImageIdx = kImageRoot;
    record->SetLabel(label);
    // The root shows the list pane. InsertItem shows the language pack's World View text instead
    // of the label, and no modified mark is set.
    record->PanelParts = kPanelList;
    return InsertItem(RootLevel(), nullptr, std::move(record));
}

QTreeWidgetItem* CMyTree::AddFolderItem(QTreeWidgetItem* parent, const QString& label,
                                        QTreeWidgetItem* after) {
    // The tree is marked modified only when an item went in.
    QTreeWidgetItem* item = InsertItem(parent, after, NewFolderEntry(label));
    if (item != nullptr) {
        SetModified();
    }
    return item;
}

QTreeWidgetItem* CMyTree::AddSystemItem(QTreeWidgetItem* parent, const QString& label,
                                        const CServerConnection& session, QTreeWidgetItem* after) {
    // InsertItem copies nothing of the session here: NewServerEntry builds the record that holds
    // it.
    QTreeWidgetItem* inserted = InsertItem(parent, after, NewServerEntry(label, session));
    if (inserted != nullptr) {
        SetModified();
    }
    return inserted;
}

QTreeWidgetItem* CMyTree::AddLeanBranch(QTreeWidgetItem* parent, LeanBranch branch,
                                        QTreeWidgetItem* after) {
    if (m_tree == nullptr) {
        return nullptr;
    }
    // Items of a read that wait to go in come before these.
    flushPending();
    // A null parent puts the branch at the top level.
    parent = insertionParent(parent);
    // Built whole before it goes in: the control and its views hear of one
    // insertion, not one an item.
    QTreeWidgetItem* top = branchNodes(parent, std::move(branch));
    parent->insertChild(insertPosition(parent, after), top);
    applyExpansionBelow(top);
    SetModified();
    return top;
}

QTreeWidgetItem* CMyTree::branchNodes(QTreeWidgetItem* parent, LeanBranch branch) const {
    // Every node of the branch gets no expand button here; each node's children are built and
    // added before the node itself is returned.
    QTreeWidgetItem* node = leanNode(parent, std::move(branch.item), false);
    QList<QTreeWidgetItem*> children;
    children.reserve(static_cast<qsizetype>(branch.children.size()));
    for (LeanBranch& child : branch.children) {
        children.append(branchNodes(node, std::move(child)));
    }
    node->addChildren(children);
    return node;
}

QTreeWidgetItem* CMyTree::InsertItemCopy(QTreeWidgetItem* parent, QTreeWidgetItem* after,
                                         const CMyItem& record) {
    // Clone keeps the record's kind, so a server entry's copy gets its own connection copy.
    return InsertItem(parent, after, record.Clone());
}

bool CMyTree::AbsorbFirstComponent(QTreeWidgetItem* parent, const CMyItem& record) {
    // Only a component that is the first child of a server entry, pending children counted, and
    // that shows no list pane can be absorbed.
    if (record.ItemType != kKindComponent || CTreeNode::KindOf(parent) != kKindSystem ||
        childCountWithPending(parent) != 0 || (record.PanelParts & kPanelList) != 0) {
        return false;
    }
    CServerConnection* system = ConnectionOf(CTreeNode::RecordOf(parent));
    if (system == nullptr) {
        return false;
    }
    ServerEntryPanel& panel = system->Panel;
    // A server whose panel is already set takes no second component.
    if (panel.PanelParts != 0) {
        return false;
    }
    panel.ImageIdx = record.ImageIdx;
    panel.PanelParts = record.PanelParts;
    panel.PanelDialog = record.PanelDialog;
    // A component with neither a dialog nor a browser pane gets the logout dialog: PanelParts
    // kPanelGrid becomes kPanelGrid | kPanelDialog with kDialogLogout.
    if ((panel.PanelParts & (kPanelDialog | kPanelBrowser)) == 0) {
        panel.PanelParts |= kPanelDialog;
        panel.PanelDialog = kDialogLogout;
    }
    panel.TreeURL = record.TreeURL;
    panel.RefreshSecs = record.RefreshSecs;
    panel.Parts.Clear();
    panel.Parts.Merge(&record.Parts);
    system->ClientDateTimeInfo =
        !record.Attributes.GetValue(QStringLiteral("client-datetime-info"), true).isEmpty();
    return true;
}

QTreeWidgetItem* CMyTree::InsertItem(QTreeWidgetItem* parent, QTreeWidgetItem* after,
                                     std::unique_ptr<CMyItem> record) {
    if (m_tree == nullptr) {
        return nullptr;
    }
    // Items of a read that wait to go in come before this one.
    flushPending();
    parent = insertionParent(parent);
    // An absorbed component makes no item: the server entry itself is returned, now showing the
    // component's panel.
    if (AbsorbFirstComponent(parent, *record)) {
        return parent;
    }
    if (record->ItemType == kKindFolder) {
        // A folder's image is chosen by where it goes, not kept from the record.
        record->ImageIdx = FolderImage(parent);
    }
    // Count's default of -1 still gets a button; only a known count of 0 goes without one.
    const bool expandButton =
        (record->ItemType == kKindComponent || record->ItemType == kKindDirectory) &&
        !record->TreeURL.isEmpty() && record->Count != 0;

    // The node takes the record; from here on it is read through node->record().
    auto* node = new CTreeNode(std::move(record));
    const CMyItem* inserted = node->record();
    if (CServerConnection* system = ConnectionOf(inserted)) {
        system->ClientDateTimeInfo =
            !inserted->Attributes.GetValue(QStringLiteral("client-datetime-info"), true).isEmpty();
    }
    decorate(node, inserted->ItemType == kKindRoot ? WorldViewText() : inserted->GetLabel(),
             inserted->ImageIdx, expandButton);
    // The node is in the control before ApplyExpansion runs, since only items in the control can
    // be expanded.
    parent->insertChild(insertPosition(parent, after), node);
    ApplyExpansion(node);
    return node;
}

int CMyTree::insertPosition(QTreeWidgetItem* parent, QTreeWidgetItem* after) const {
    // After the root level means first place. For children a, b, c and after b, the index is 2; a
    // null after, or one that is not a child, appends at the end.
    if (after == RootLevel()) {
        return 0;
    }
    const int index = after != nullptr ? parent->indexOfChild(after) : -1;
    return index >= 0 ? index + 1 : parent->childCount();
}

QTreeWidgetItem* CMyTree::insertLean(QTreeWidgetItem* parent, CLeanItem item, bool expandButton) {
    parent = insertionParent(parent);
    // The first component of a server may be absorbed by it: that needs
    // its record.
    if (item.Kind() == kKindComponent && CTreeNode::KindOf(parent) == kKindSystem &&
        childCountWithPending(parent) == 0) {
        // Such a component goes the record route so AbsorbFirstComponent can take it into the
        // server entry.
        return InsertItem(parent, nullptr, item.MakeRecord());
    }
    QTreeWidgetItem* node = leanNode(parent, std::move(item), expandButton);
    // A parent in the control takes a turn's items at once, at its end.
    if (m_build != nullptr && parent->treeWidget() != nullptr) {
        // Pending items belong to one parent: a new parent flushes the old batch first. The
        // parent's id is kept beside its pointer.
        if (m_build->pendingParent.item != parent) {
            flushPending();
            m_build->pendingParent = {parent, CTreeNode::ItemIdOf(parent)};
        }
        m_build->pending.append(node);
    } else {
        // Outside a build, or for a scratch parent, the node goes in at once.
        parent->addChild(node);
    }
    return node;
}

QTreeWidgetItem* CMyTree::leanNode(QTreeWidgetItem* parent, CLeanItem item,
                                   bool expandButton) const {
    if (item.Kind() == kKindFolder) {
        item.SetImage(FolderImage(parent));
    }
    // The lean item moves into the node; no record is made here.
    auto* node = new CTreeNode(std::move(item));
    giveFlags(node, expandButton);
    return node;
}

int CMyTree::FolderImage(QTreeWidgetItem* parent) const {
    // Folders under the root level, the root item or any root-kind item start open; all others
    // start closed, and with opensAsItWas the open ones expand as they go in.
    const bool underRoot =
        parent == RootLevel() || parent == GetRootItem() || CTreeNode::KindOf(parent) == kKindRoot;
    return underRoot ? kImageFolderOpen : kImageFolderClosed;
}

void CMyTree::decorate(QTreeWidgetItem* node, const QString& text, int image, bool expandButton) {
    node->setText(0, text);
    node->setIcon(0, TreeImageIcon(image));
    giveFlags(node, expandButton);
}

void CMyTree::giveFlags(QTreeWidgetItem* node, bool expandButton) {
    // Every item is made editable so its label can be edited in place.
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    if (expandButton) {
        // The button is only ever added here, never taken away.
        node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
}

bool CMyTree::opensAsItWas(const QTreeWidgetItem* item) const {
    const CTreeNode* node = CTreeNode::NodeOf(item);
    // Never while m_holdsOnly is set; otherwise the root always opens, and a folder only when it
    // has the open-folder image.
    return !m_holdsOnly && node != nullptr &&
           (node->kind() == kKindRoot ||
            (node->kind() == kKindFolder && node->image() == kImageFolderOpen));
}

void CMyTree::ApplyExpansion(QTreeWidgetItem* item) {
    if (opensAsItWas(item)) {
        item->setExpanded(true);
    }
}

// Only items in the control can be expanded: a read's items are once they
// go in.
void CMyTree::applyExpansionBelow(QTreeWidgetItem* item) {
    ApplyExpansion(item);
    applyExpansionUnder(item);
}

void CMyTree::applyExpansionUnder(QTreeWidgetItem* item) {
    // The child count is read each turn; expanding changes no children.
    for (int i = 0; i < item->childCount(); ++i) {
        applyExpansionBelow(item->child(i));
    }
}

QTreeWidgetItem* CMyTree::RemoveItem(QTreeWidgetItem* item) {
    if (m_tree == nullptr || item == nullptr) {
        return nullptr;
    }
    // The root level itself is never removed: its children all go and null comes back.
    if (item == RootLevel()) {
        DeleteChildren(item);
        return nullptr;
    }
    // Out of the tree at once, freed at the main loop's level: a caller
    // below, in a box or a login's wait, may still hold it.
    QTreeWidgetItem* parent = item->parent();
    if (parent != nullptr) {
        parent->removeChild(item);
    } else if (QTreeWidget* control = item->treeWidget()) {
        control->takeTopLevelItem(control->indexOfTopLevelItem(item));
    }
    CItemDisposer::Instance().Dispose({item});
    // The former parent is returned, null for a top-level item.
    return parent;
}

void CMyTree::DeleteItem(QTreeWidgetItem* item) {
    // The parent RemoveItem returns is dropped.
    RemoveItem(item);
}

int CMyTree::DeleteChildren(QTreeWidgetItem* item) {
    if (m_tree == nullptr) {
        return 0;
    }
    item = item == RootLevel() ? item : resolve(item);
    if (item == nullptr) {
        return 0;
    }
    const QList<QTreeWidgetItem*> children = detachChildren(item);
    CItemDisposer::Instance().Dispose(children);
    // The count is of the direct children taken; their subtrees go with them.
    return static_cast<int>(children.size());
}

QList<QTreeWidgetItem*> CMyTree::detachChildren(QTreeWidgetItem* item) {
    if (item != RootLevel()) {
        // The root level cannot be collapsed, so only a real item is.
        item->setExpanded(false);
    }
    m_tree->viewport()->update();
    return item->takeChildren();
}

void CMyTree::CollapseItem(QTreeWidgetItem* item) {
    item = resolve(item);
    // A childless item is left alone, its image included.
    if (item == nullptr || item->childCount() == 0) {
        return;
    }
    item->setExpanded(false);
    const CTreeNode* node = CTreeNode::NodeOf(item);
    // Only the open-folder image changes; other images stay.
    if (node != nullptr && node->image() == kImageFolderOpen) {
        SetItemImage(item, kImageFolderClosed);
    }
}

int CMyTree::DeleteEmptyFolders(QTreeWidgetItem* item) {
    const CTreeNode* node = CTreeNode::NodeOf(item);
    // Returns 1 only when the item itself was removed; the root level and items without a node are
    // refused.
    if (m_tree == nullptr || item == nullptr || item == RootLevel() || node == nullptr) {
        return 0;
    }
    const bool server = node->kind() == kKindSystem;
    // An item with content keeps its whole subtree untouched. A server entry is still searched,
    // but is never removed itself.
    if (!server && node->hasContent()) {
        return 0;
    }
    // Copied because the node is freed before the second log line.
    const QString label = node->label();
    kDebugLog(u"CHECKING: %s\n", label);
    // A removed child leaves its next sibling at the same index.
    for (int i = 0; i < item->childCount();) {
        // For a folder F holding an empty folder G and an item with a URL, G is removed and F
        // stays, as it still has a child.
        i += DeleteEmptyFolders(item->child(i)) != 0 ? 0 : 1;
    }
    if (item->childCount() > 0 || server) {
        return 0;
    }
    kDebugLog(u"DELETE EMPTY FOLDER: %s\n", label);
    RemoveItem(item);
    return 1;
}

void CMyTree::RemoveItemCount(QTreeWidgetItem* item) {
    item = resolve(item);
    if (item == nullptr) {
        return;
    }
    // Only the suffix that SetItemCount writes goes: a label of the
    // server's own that ends in parentheses stays whole.
    QString text = item->text(0);
    const QString empty = EmptyCountText();
    // The empty-count text is tried first; otherwise only a trailing space, parenthesis, digits,
    // parenthesis goes: "Docs (12)" becomes "Docs", "Docs (v2)" stays. Only the shown text
    // changes, not the record's label.
    if (!empty.isEmpty() && text.endsWith(empty)) {
        text.chop(empty.size());
    } else {
        static const QRegularExpression count(QStringLiteral(" \\(\\d+\\)$"));
        const QRegularExpressionMatch match = count.match(text);
        if (!match.hasMatch()) {
            return;
        }
        text.truncate(match.capturedStart());
    }
    item->setText(0, text);
}

void CMyTree::SetCountItem(QTreeWidgetItem* item) {
    const CMyItem* record = CTreeNode::RecordOf(item);
    // Stored as an id; a null item or one without a record sets 0, meaning none.
    m_countItemId = record != nullptr ? record->GetItemId() : 0;
}

int CMyTree::SetItemCount(QTreeWidgetItem* item, int gridRows) {
    // The count item goes first while it can still be found; otherwise the given item, resolved,
    // takes the count.
    QTreeWidgetItem* target = FindItemById(m_countItemId);
    if (target == nullptr) {
        target = resolve(item);
    }
    CMyItem* record = CTreeNode::RecordOf(target);
    if (record == nullptr) {
        return 0;
    }
    RemoveItemCount(target);
    QString suffix;
    if (m_dropID.isEmpty()) {
        // Outside drop mode the count is the row count less one: 5 rows give " (4)", and 1 or 0
        // give the empty-count text.
        if (gridRows > 1) {
            suffix = kFormat(u" (%d)", gridRows - 1);
        }
    } else if (m_dropCount != 0) {
        suffix = kFormat(u" (%d)", m_dropCount);
    }
    if (suffix.isEmpty()) {
        suffix = EmptyCountText();
    }
    const QString text = target->text(0) + suffix;
    target->setText(0, text);
    // Text and record label change together, so the count stays in the label until RemoveItemCount
    // takes it off the shown text.
    record->SetLabel(text);
    if (m_host != nullptr) {
        m_host->OnItemLabelChanged(target);
    }
    return 1;
}

void CMyTree::SetModified() {
    // What a fill's scratch tree reads moves in as it was saved: it is no
    // change of the user's, and its root shows no mark.
    if (m_holdsOnly) {
        return;
    }
    QTreeWidgetItem* root = GetRootItem();
    // Every server a World View brings marks it: the translated text is
    // looked up once, not once for each of them.
    const bool marked = m_modified && (root == nullptr || root->text(0).endsWith(kModifiedMark));
    m_modified = true;
    if (root != nullptr && !marked) {
        root->setText(0, WorldViewText() + kModifiedMark.toString());
    }
}

void CMyTree::ClearModified() {
    m_modified = false;
    if (QTreeWidgetItem* root = GetRootItem()) {
        // The root text is reset even when it bore no mark.
        root->setText(0, WorldViewText());
    }
}

void CMyTree::SetDropID(const QString& id) {
    // A new id, empty or not, starts the drop count at 0; an empty id ends drop mode for
    // SelectItem and SetItemCount.
    m_dropID = id;
    m_dropCount = 0;
}
