#pragma once

// A node of the World View tree control. It owns its item record, so a node
// and its record are always created, copied and deleted together. A node
// read from tree XML may hold its item lean (CLeanItem) and make the record
// when it is first asked for; what the tree asks of every node (its id,
// kind, image, whether it has content) is answered without making it.

#include "tree/leanitem.h"
#include "tree/myitem.h"

#include <QTreeWidgetItem>
#include <QVariant>

#include <memory>
#include <optional>
#include <unordered_map>

class CTreeNode : public QTreeWidgetItem {
public:
    static constexpr int kType = QTreeWidgetItem::UserType + 1;

    // A record of kind 'S' without a connection is given one.
    explicit CTreeNode(std::unique_ptr<CMyItem> record);
    // Shows the item's label and image from the start: set through setData
    // each cost a comparison and a change notice, for a node that no view
    // knows yet.
    explicit CTreeNode(CLeanItem item);
    ~CTreeNode() override;

    // A copy with copies of every record below it (the control copies nodes
    // this way, for example when it moves them).
    QTreeWidgetItem* clone() const override;

    // The record, made now if it was not yet.
    CMyItem* record() const;
    // The record only when it was made already.
    CMyItem* madeRecord() const { return m_record.get(); }
    quint32 itemId() const { return m_itemId; }
    // The record's label.
    const QString& label() const;
    int kind() const;
    int image() const;
    bool hasContent() const;
    // The value of the record's attribute of exactly that name.
    QString attribute(const QString& name) const;
    // A server entry's host, port and protocol; empty for any other node.
    ServerAddress address() const;
    // A server entry's host alone; empty for any other node.
    QStringView host() const;
    // A server entry's connection as the World View file keeps it; none for
    // any other node.
    std::optional<ServerSettingsView> server() const;
    // What a lookup by name compares besides the label: the record's ID,
    // and whether the locator is its tree URL or the curl of one of its
    // panel parts.
    QStringView id() const;
    bool locatedBy(const QString& locator) const;
    // What a list of the item's siblings shows of it beside its label.
    ListedItemFacts listed() const;

    QVariant data(int column, int role) const override;
    void setData(int column, int role, const QVariant& value) override;

    // The node of a tree control item, or null for an item that is not one.
    static const CTreeNode* NodeOf(const QTreeWidgetItem* item);
    // The record of a tree control item (made now if need be), or null for
    // an item that is not a node.
    static CMyItem* RecordOf(const QTreeWidgetItem* item);
    // Without making the record: 0 for an item that is not a node.
    static quint32 ItemIdOf(const QTreeWidgetItem* item);
    static int KindOf(const QTreeWidgetItem* item);

    // How many nodes were deleted since the program started: whoever keeps
    // nodes between two turns of the event loop looks at it to learn
    // whether the nodes may be gone.
    static quint64 DeletedCount();

    // The nodes whose record was made with a server connection, by item id,
    // for as long as they live, in whatever control or none: only those
    // connections can have logged in, and the exit finds them here without
    // a walk of the World View. Lean server entries are not among them.
    using ServerEntries = std::unordered_map<quint32, const CTreeNode*>;
    static const ServerEntries& ServerEntriesWithRecords();

private:
    // The label and image of the one column the tree shows are kept here
    // rather than in the base's lists per column and role, which cost three
    // allocations a node: a reply of thousands of items makes none.
    static bool isLabel(int column, int role);
    static bool isImage(int column, int role);
    // Enters the node among the server entries with records when its record
    // carries a connection.
    void noteRecordMade() const;

    mutable std::unique_ptr<CMyItem> m_record;
    // While the record is not made.
    mutable std::optional<CLeanItem> m_lean;
    quint32 m_itemId;
    QVariant m_label;
    QVariant m_image;
};
