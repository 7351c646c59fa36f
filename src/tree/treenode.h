#pragma once

// A node of the World View tree control. It owns its item record, so a node
// and its record are always created, copied and deleted together.

#include "tree/myitem.h"

#include <QTreeWidgetItem>
#include <QVariant>

#include <memory>

class CTreeNode : public QTreeWidgetItem {
public:
    static constexpr int kType = QTreeWidgetItem::UserType + 1;

    // A record of kind 'S' without a connection is given one.
    explicit CTreeNode(std::unique_ptr<CMyItem> record);
    ~CTreeNode() override;

    // A copy with copies of every record below it (the control copies nodes
    // this way, for example when it moves them).
    QTreeWidgetItem* clone() const override;

    CMyItem* record() const { return m_record.get(); }

    QVariant data(int column, int role) const override;
    void setData(int column, int role, const QVariant& value) override;

    // The record of a tree control item, or null for an item that is not a node.
    static CMyItem* RecordOf(const QTreeWidgetItem* item);

private:
    // The label and image of the one column the tree shows are kept here
    // rather than in the base's lists per column and role, which cost three
    // allocations a node: a reply of thousands of items makes none.
    static bool isLabel(int column, int role);
    static bool isImage(int column, int role);

    std::unique_ptr<CMyItem> m_record;
    QVariant m_label;
    QVariant m_image;
};
