#include "tree/treenode.h"

namespace {

// A record of kind 'S' always carries a connection; one that came without
// (an item element of item-type "system") gets one named after its label.
std::unique_ptr<CMyItem> AsServerEntry(std::unique_ptr<CMyItem> record) {
    if (record->ItemType != kKindSystem || ConnectionOf(record.get()) != nullptr) {
        return record;
    }
    CServerConnection connection;
    connection.Host = record->GetLabel();
    return std::make_unique<CSystemItem>(*record, connection);
}

}  // namespace

CTreeNode::CTreeNode(std::unique_ptr<CMyItem> record)
    : QTreeWidgetItem(kType), m_record(AsServerEntry(std::move(record))) {}

CTreeNode::~CTreeNode() = default;

QTreeWidgetItem* CTreeNode::clone() const {
    auto* copy = new CTreeNode(m_record->Clone());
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

CMyItem* CTreeNode::RecordOf(const QTreeWidgetItem* item) {
    if (item == nullptr || item->type() != kType) {
        return nullptr;
    }
    return static_cast<const CTreeNode*>(item)->record();
}
