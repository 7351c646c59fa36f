#include "server/serverhandle.h"

#include "server/mysystem.h"
#include "tree/mytree.h"
#include "tree/treenode.h"

CServerHandle::CServerHandle(const CMyTree& tree, QTreeWidgetItem* item) {
    if (tree.GetTreeCtrl() == nullptr) {
        return;
    }
    if (auto* system = dynamic_cast<CMySystem*>(ConnectionOf(CTreeNode::RecordOf(item)))) {
        m_system = system;
        m_item = item;
    }
}

QTreeWidgetItem* CServerHandle::Item(const CMyTree& tree) const {
    // A node taken out of the tree may live on for a while, its server too.
    const bool inTree = m_system.get() != nullptr && tree.GetTreeCtrl() != nullptr &&
                        m_item->treeWidget() == tree.GetTreeCtrl();
    return inTree ? m_item : nullptr;
}
