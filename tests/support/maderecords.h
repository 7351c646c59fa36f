#pragma once

// The items of a tree control whose records were made: what reads lean
// items (a lookup, a walk, a drop) leaves no record behind but of the items
// it touched.

#include "tree/treenode.h"

#include <QStringList>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <vector>

// In tree order.
inline std::vector<const QTreeWidgetItem*> ItemsWithRecords(QTreeWidget& control) {
    std::vector<const QTreeWidgetItem*> made;
    for (QTreeWidgetItemIterator it(&control); *it != nullptr; ++it) {
        if (CTreeNode::NodeOf(*it)->madeRecord() != nullptr) {
            made.push_back(*it);
        }
    }
    return made;
}

// Their labels, in tree order.
inline QStringList LabelsWithRecords(QTreeWidget& control) {
    QStringList labels;
    for (const QTreeWidgetItem* item : ItemsWithRecords(control)) {
        labels << item->text(0);
    }
    return labels;
}
