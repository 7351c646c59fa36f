/*
 * Implements the World View node, which holds either a full item record or a lean item, never
 * both. record() turns the lean form into a record the first time it is asked for. Each accessor
 * answers from whichever form is present. Nodes whose record carries a server connection are
 * entered by item id in a map that lives for the whole process, and a node's destructor removes
 * its own entry. Column 0's label and image are kept in two variants that data and setData serve
 * ahead of the base's storage. Deletions are counted so that code holding nodes can tell whether
 * they may be gone.
 */
#include "tree/treenode.h"

#include "tree/treeimages.h"

namespace {

// Nodes are made and deleted on the UI thread only.
quint64 deletedNodes = 0;

// Never destroyed: a node may still be deleted while the program ends.
CTreeNode::ServerEntries& serverEntriesWithRecords() {
    // Allocated once and never freed, so a node destroyed during program exit still finds the map.
    static auto* entries = new CTreeNode::ServerEntries;
    return *entries;
}

// A record of kind 'S' always carries a connection; one that came without
// (an item element of item-type "system") gets one named after its label.
std::unique_ptr<CMyItem> AsServerEntry(std::unique_ptr<CMyItem> record) {
    // Any record that is not a system item, or that already has a connection, passes through
    // unchanged.
    if (record->ItemType != kKindSystem || ConnectionOf(record.get()) != nullptr) {
        return record;
    }
    CServerConnection connection;
    connection.Host = record->GetLabel();
    // The new item copies the record and adds the connection; the record passed in is freed when
    // this function returns.
    return std::make_unique<CSystemItem>(*record, connection);
}

}  // namespace

// m_record is declared before m_itemId, so the id is read from the record that AsServerEntry
// returned.
CTreeNode::CTreeNode(std::unique_ptr<CMyItem> record)
    : QTreeWidgetItem(kType),
      m_record(AsServerEntry(std::move(record))),
      m_itemId(m_record->GetItemId()) {
    noteRecordMade();
}

// A lean node gets a fresh id here, and record() later writes it into the record it makes, so the
// id never changes. m_lean is declared before m_label, so it is already set when the label is
// read.
CTreeNode::CTreeNode(CLeanItem item)
    : QTreeWidgetItem(kType),
      m_lean(std::move(item)),
      m_itemId(CMyItem::NewItemId()),
      m_label(m_lean->Label()),
      m_image(TreeImageIcon(m_lean->Image())) {}

CTreeNode::~CTreeNode() {
    ++deletedNodes;
    if (m_record != nullptr) {
        CTreeNode::ServerEntries& entries = serverEntriesWithRecords();
        const auto entry = entries.find(m_itemId);
        // Another node entered under the same id may have overwritten this one's entry; that entry
        // is left in place.
        if (entry != entries.end() && entry->second == this) {
            entries.erase(entry);
        }
    }
}

quint64 CTreeNode::DeletedCount() {
    return deletedNodes;
}

const CTreeNode::ServerEntries& CTreeNode::ServerEntriesWithRecords() {
    return serverEntriesWithRecords();
}

// operator[] replaces any node entered earlier under the same id.
void CTreeNode::noteRecordMade() const {
    if (ConnectionOf(m_record.get()) != nullptr) {
        serverEntriesWithRecords()[m_itemId] = this;
    }
}

CMyItem* CTreeNode::record() const {
    if (m_record == nullptr) {
        // The made record takes the node's id. The lean item is dropped only after MakeRecord has
        // read it, which keeps exactly one of the two forms present.
        m_record = m_lean->MakeRecord();
        m_record->m_itemId = m_itemId;
        m_lean.reset();
        noteRecordMade();
    }
    return m_record.get();
}

const QString& CTreeNode::label() const {
    return m_record != nullptr ? m_record->GetLabel() : m_lean->Label();
}

int CTreeNode::kind() const {
    return m_record != nullptr ? m_record->ItemType : m_lean->Kind();
}

int CTreeNode::image() const {
    return m_record != nullptr ? m_record->ImageIdx : m_lean->Image();
}

bool CTreeNode::hasContent() const {
    return m_record != nullptr ? m_record->HasContent() : m_lean->HasContent();
}

QString CTreeNode::attribute(const QString& name) const {
    return m_record != nullptr ? m_record->Attributes.GetValue(name)
                               : m_lean->Attribute(name).toString();
}

ServerAddress CTreeNode::address() const {
    const std::optional<ServerSettingsView> settings = server();
    return settings ? ServerAddress{settings->host.toString(), settings->port,
                                    settings->protocol.toString()}
                    : ServerAddress{};
}

QStringView CTreeNode::host() const {
    if (m_record == nullptr) {
        // A lean node has a host only when its kind is system, while a record answers through its
        // connection whatever its kind.
        return m_lean->Kind() == kKindSystem ? m_lean->Host() : QStringView();
    }
    const CServerConnection* connection = ConnectionOf(m_record.get());
    return connection != nullptr ? QStringView(connection->Host) : QStringView();
}

std::optional<ServerSettingsView> CTreeNode::server() const {
    if (m_record == nullptr) {
        return m_lean->Kind() == kKindSystem ? std::optional(m_lean->Server()) : std::nullopt;
    }
    const CServerConnection* connection = ConnectionOf(m_record.get());
    if (connection == nullptr) {
        return std::nullopt;
    }
    return ServerSettingsView{connection->ServerType, connection->Host,     connection->WebPort,
                              connection->User,       connection->Password, connection->Protocol};
}

QStringView CTreeNode::id() const {
    return m_record != nullptr ? QStringView(m_record->ID) : m_lean->Id();
}

bool CTreeNode::locatedBy(const QString& locator) const {
    if (m_record == nullptr) {
        return m_lean->LocatedBy(locator);
    }
    // A match is an exact tree URL, or any part that FindIndex finds at a non-negative index.
    return locator == m_record->TreeURL || m_record->Parts.FindIndex(locator) >= 0;
}

ListedItemFacts CTreeNode::listed() const {
    if (m_record == nullptr) {
        return m_lean->Listed();
    }
    return {m_record->GetHoverText(), m_record->FullPath, m_record->File};
}

QTreeWidgetItem* CTreeNode::clone() const {
    // Cloning makes the record first, so every copy carries a full record and is entered among the
    // server entries when it has a connection. Children are copied through their own clone.
    auto* copy = new CTreeNode(record()->Clone());
    copy->setText(0, text(0));
    copy->setIcon(0, icon(0));
    copy->setToolTip(0, toolTip(0));
    copy->setFlags(flags());
    copy->setChildIndicatorPolicy(childIndicatorPolicy());
    for (int i = 0; i < childCount(); ++i) {
        copy->addChild(child(i)->clone());
    }
    return copy;
}

// The display role and the edit role share one stored label.
bool CTreeNode::isLabel(int column, int role) {
    return column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole);
}

bool CTreeNode::isImage(int column, int role) {
    return column == 0 && role == Qt::DecorationRole;
}

QVariant CTreeNode::data(int column, int role) const {
    if (isLabel(column, role)) {
        return m_label;
    }
    if (isImage(column, role)) {
        return m_image;
    }
    return QTreeWidgetItem::data(column, role);
}

void CTreeNode::setData(int column, int role, const QVariant& value) {
    QVariant* kept = isLabel(column, role) ? &m_label : isImage(column, role) ? &m_image : nullptr;
    if (kept == nullptr) {
        QTreeWidgetItem::setData(column, role, value);
        return;
    }
    // As the base does: an unchanged value tells no view.
    if (kept->userType() == value.userType() && *kept == value) {
        return;
    }
    *kept = value;
    emitDataChanged();
}

const CTreeNode* CTreeNode::NodeOf(const QTreeWidgetItem* item) {
    // Checking the type against kType is what makes the static_cast below valid; any other kind of
    // item gives null.
    if (item == nullptr || item->type() != kType) {
        return nullptr;
    }
    return static_cast<const CTreeNode*>(item);
}

CMyItem* CTreeNode::RecordOf(const QTreeWidgetItem* item) {
    const CTreeNode* node = NodeOf(item);
    // Unlike ItemIdOf and KindOf, this may make the record of a lean node.
    return node != nullptr ? node->record() : nullptr;
}

quint32 CTreeNode::ItemIdOf(const QTreeWidgetItem* item) {
    const CTreeNode* node = NodeOf(item);
    return node != nullptr ? node->itemId() : 0;
}

int CTreeNode::KindOf(const QTreeWidgetItem* item) {
    const CTreeNode* node = NodeOf(item);
    return node != nullptr ? node->kind() : 0;
}
