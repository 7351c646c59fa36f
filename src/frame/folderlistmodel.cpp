/*
 * CFolderListModel shows the children of one QTreeWidgetItem as flat table rows; it stores no row
 * data and reads the label and icon from the child item, and the detail texts from its CTreeNode,
 * each time a cell is asked for. Show ties it to the tree control's model, whose signals it
 * follows: inserts and removals under the folder are passed on as its own, the folder's removal or
 * a tree reset drops the folder, and a layout change moves the views' persistent rows to where the
 * items went. m_change records which begin call was issued on a tree's "about to" signal, so the
 * matching end call comes on the tree's following signal. Until Show is called, and after the
 * folder leaves the tree, folderItem() is null and the model has no rows.
 */
#include "frame/folderlistmodel.h"

#include "framework/kformat.h"
#include "server/mysystem.h"
#include "settings/datetimeformat.h"
#include "tree/treenode.h"

#include <QTreeWidget>

#include <algorithm>
#include <utility>

namespace {

// The index of an item in the control's model, found from the top down
// through what the control offers of it.
QModelIndex IndexOf(const QTreeWidget& control, QTreeWidgetItem* item) {
    // A null item or an item of another control has no index here.
    if (item == nullptr || item->treeWidget() != &control) {
        return {};
    }
    QTreeWidgetItem* parent = item->parent();
    if (parent == nullptr) {
        return control.model()->index(control.indexOfTopLevelItem(item), 0);
    }
    // Recurses up to the top-level item, then builds the index down through each parent's child
    // row.
    return control.model()->index(parent->indexOfChild(item), 0, IndexOf(control, parent));
}

QStringList ServerTexts(const CTreeNode& node) {
    const ServerAddress address = node.address();
    // Any protocol other than "http" is labelled: host h, port 8443, protocol "https" give "h:8443
    // (https)".
    const QString suffix = address.protocol == u"http" ? QString() : QStringLiteral(" (https)");
    QStringList texts{kFormat(u"%s:%d%s", address.host, address.port, suffix)};
    // What a server says of itself comes with its login, which only an entry
    // that has its record can have had.
    if (const auto* system = dynamic_cast<const CMySystem*>(ConnectionOf(node.madeRecord()))) {
        texts << kFormat(u"%s %s", system->GetServerTypeText(), system->GetServerVersion())
              << system->GetServerInfo() << system->GetCmiVersion();
    }
    return texts;
}

// The detail columns of a row by the kind of its item. Only components,
// directories and servers have details, and the node tells them without
// its record.
QStringList DetailTexts(const QTreeWidgetItem* item, const CPreferences& prefs) {
    const CTreeNode* node = CTreeNode::NodeOf(item);
    if (node == nullptr) {
        return {};
    }
    switch (node->kind()) {
        case kKindComponent:
            return {node->listed().hoverText};
        case kKindDirectory: {
            const ListedItemFacts facts = node->listed();
            // In the same order as the Size, Modified, Owner, Permissions and Fullpath columns
            // that a directory's columns have after Name.
            return {FormatBytes(facts.file.Bytes),
                    FormatDateTime(prefs, static_cast<std::time_t>(facts.file.LastModified)),
                    facts.file.Owner, FormatFileMode(facts.file.Mode), facts.fullPath};
        }
        case kKindSystem:
            return ServerTexts(*node);
        default:
            return {};
    }
}

}  // namespace

CFolderListModel::CFolderListModel(QObject* parent) : QAbstractTableModel(parent) {}

void CFolderListModel::Show(QTreeWidget& control, QTreeWidgetItem* folder,
                            const CPreferences& prefs) {
    // The reset around the switch makes views drop every row and persistent index of the previous
    // folder.
    beginResetModel();
    follow(control.model());
    m_prefs = &prefs;
    // The invisible root has no valid index, so top-level mode keeps none and isFolder matches the
    // invalid parent instead.
    m_topLevel = folder == control.invisibleRootItem();
    m_folder =
        m_topLevel ? QPersistentModelIndex() : QPersistentModelIndex(IndexOf(control, folder));
    // A folder that IndexOf can't place in this control leaves the model without a folder, so it
    // shows no rows.
    m_folderItem = m_topLevel || m_folder.isValid() ? folder : nullptr;
    endResetModel();
}

void CFolderListModel::Clear() {
    beginResetModel();
    forget();
    endResetModel();
}

void CFolderListModel::SetColumns(QList<Column> columns) {
    beginResetModel();
    m_columns = std::move(columns);
    endResetModel();
}

void CFolderListModel::follow(QAbstractItemModel* tree) {
    // Connecting only on a new tree model keeps each signal from arriving twice; a switch to
    // another control first drops every connection to the old one.
    if (m_tree == tree) {
        return;
    }
    if (m_tree != nullptr) {
        disconnect(m_tree, nullptr, this, nullptr);
    }
    m_tree = tree;
    connect(tree, &QAbstractItemModel::rowsAboutToBeInserted, this,
            &CFolderListModel::treeRowsAboutToBeInserted);
    connect(tree, &QAbstractItemModel::rowsInserted, this, &CFolderListModel::treeRowsChanged);
    connect(tree, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            &CFolderListModel::treeRowsAboutToBeRemoved);
    connect(tree, &QAbstractItemModel::rowsRemoved, this, &CFolderListModel::treeRowsChanged);
    connect(tree, &QAbstractItemModel::layoutAboutToBeChanged, this,
            &CFolderListModel::treeLayoutAboutToBeChanged);
    connect(tree, &QAbstractItemModel::layoutChanged, this, &CFolderListModel::treeLayoutChanged);
    connect(tree, &QAbstractItemModel::modelAboutToBeReset, this,
            &CFolderListModel::treeAboutToBeReset);
    // The tree's reset ends the model reset that treeAboutToBeReset began, through m_change.
    connect(tree, &QAbstractItemModel::modelReset, this, &CFolderListModel::treeRowsChanged);
    connect(tree, &QAbstractItemModel::dataChanged, this, &CFolderListModel::treeDataChanged);
}

void CFolderListModel::forget() {
    m_folderItem = nullptr;
    m_folder = QPersistentModelIndex();
}

bool CFolderListModel::isFolder(const QModelIndex& index) const {
    // In top-level mode the folder's children are the rows whose parent index is invalid.
    return m_folderItem != nullptr && (m_topLevel ? !index.isValid() : index == m_folder);
}

bool CFolderListModel::folderAmong(const QModelIndex& parent, int first, int last) const {
    if (m_topLevel) {
        return false;
    }
    // Walks from the folder up through its ancestors: removing rows 2 to 4 under P, when an
    // ancestor sits at row 3 under P, takes the folder with it.
    for (QModelIndex index = m_folder; index.isValid(); index = index.parent()) {
        if (index.row() >= first && index.row() <= last && index.parent() == parent) {
            return true;
        }
    }
    return false;
}

void CFolderListModel::treeRowsAboutToBeInserted(const QModelIndex& parent, int first, int last) {
    if (isFolder(parent)) {
        // The tree's row numbers under the folder are this model's row numbers, so the range is
        // passed on as it is.
        beginInsertRows({}, first, last);
        m_change = Change::Insert;
    }
}

void CFolderListModel::treeRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last) {
    if (m_folderItem == nullptr) {
        return;
    }
    if (isFolder(parent)) {
        beginRemoveRows({}, first, last);
        m_change = Change::Remove;
    } else if (folderAmong(parent, first, last)) {
        // The folder leaves the tree: its children may be deleted before the
        // tree says they went.
        beginResetModel();
        // Forgetting inside the reset means the views see zero rows when treeRowsChanged ends it.
        forget();
        m_change = Change::Forget;
    }
}

void CFolderListModel::treeAboutToBeReset() {
    if (m_folderItem != nullptr) {
        beginResetModel();
        forget();
        m_change = Change::Forget;
    }
}

void CFolderListModel::treeRowsChanged() {
    // m_change is cleared before each end call, so each end call answers exactly one begin and a
    // tree signal with no begin before it does nothing.
    switch (std::exchange(m_change, Change::None)) {
        case Change::Insert:
            endInsertRows();
            return;
        case Change::Remove:
            endRemoveRows();
            return;
        case Change::Forget:
            endResetModel();
            return;
        case Change::None:
        // A layout change is ended in treeLayoutChanged, not here.
        case Change::Layout:
            return;
    }
}

void CFolderListModel::treeLayoutAboutToBeChanged(const QList<QPersistentModelIndex>& parents,
                                                  LayoutChangeHint hint) {
    // An empty parent list means any part of the tree may move, so it is handled like a change
    // under the folder.
    if (m_folderItem == nullptr ||
        !(parents.isEmpty() ||
          std::any_of(parents.begin(), parents.end(),
                      [this](const QPersistentModelIndex& parent) { return isFolder(parent); }))) {
        return;
    }
    Q_EMIT layoutAboutToBeChanged({}, hint);
    // The rows the views hold (their selection, their current row) go where
    // the tree puts the items they show.
    m_layoutRows = persistentIndexList();
    m_layoutItems.clear();
    m_layoutItems.reserve(m_layoutRows.size());
    for (const QModelIndex& row : std::as_const(m_layoutRows)) {
        // For each row a view holds, a persistent index of the tree item now at that row; the tree
        // moves it along with the item.
        m_layoutItems.append(m_tree->index(row.row(), 0, folderIndex()));
    }
    m_change = Change::Layout;
}

void CFolderListModel::treeLayoutChanged(const QList<QPersistentModelIndex>&,
                                         LayoutChangeHint hint) {
    if (m_change != Change::Layout) {
        return;
    }
    m_change = Change::None;
    QModelIndexList moved;
    moved.reserve(m_layoutRows.size());
    for (qsizetype i = 0; i < m_layoutRows.size(); ++i) {
        const QPersistentModelIndex& item = m_layoutItems[i];
        // An item that was deleted or moved out of the folder leaves its row invalid, so the views
        // drop it; the others keep their column at the item's new row.
        moved.append(item.isValid() && isFolder(item.parent())
                         ? index(item.row(), m_layoutRows[i].column())
                         : QModelIndex());
    }
    changePersistentIndexList(m_layoutRows, moved);
    m_layoutRows.clear();
    m_layoutItems.clear();
    Q_EMIT layoutChanged({}, hint);
}

void CFolderListModel::treeDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                       const QList<int>& roles) {
    // Any change to a child is spread over all columns, since the detail texts come from the item:
    // column 0 of rows 2 to 3 becomes (2, 0) to (3, columnCount - 1).
    if (m_folderItem != nullptr && isFolder(topLeft.parent())) {
        Q_EMIT dataChanged(index(topLeft.row(), 0),
                           index(bottomRight.row(), std::max(0, columnCount() - 1)), roles);
    }
}

QTreeWidgetItem* CFolderListModel::folderItem() const {
    // The persistent index reads invalid once the folder left the tree, the
    // control's model is gone with the control: the item is read only while
    // both say it is there.
    const bool inTree = m_tree != nullptr && (m_topLevel || m_folder.isValid());
    return inTree ? m_folderItem : nullptr;
}

QTreeWidgetItem* CFolderListModel::ItemOfRow(int row) const {
    const QTreeWidgetItem* folder = folderItem();
    return folder != nullptr ? folder->child(row) : nullptr;
}

int CFolderListModel::rowCount(const QModelIndex& parent) const {
    const QTreeWidgetItem* folder = folderItem();
    // A flat table: only the invalid root has rows.
    return parent.isValid() || folder == nullptr ? 0 : folder->childCount();
}

int CFolderListModel::columnCount(const QModelIndex& parent) const {
    // The names are a column before any is titled.
    return parent.isValid() ? 0 : std::max(1, static_cast<int>(m_columns.size()));
}

QVariant CFolderListModel::data(const QModelIndex& index, int role) const {
    const QTreeWidgetItem* item = index.isValid() ? ItemOfRow(index.row()) : nullptr;
    if (item == nullptr) {
        return {};
    }
    if (index.column() == 0) {
        // Column 0 gives only the item's text and icon, the same for every style.
        return role == Qt::DisplayRole || role == Qt::DecorationRole ? item->data(0, role)
                                                                     : QVariant();
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    // The detail texts are built anew on each call; column n reads text n - 1, and a column beyond
    // them reads an empty string.
    return DetailTexts(item, *m_prefs).value(index.column() - 1);
}

QVariant CFolderListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size()) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
            return m_columns[section].title;
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(m_columns[section].alignment);
        default:
            return {};
    }
}

Qt::ItemFlags CFolderListModel::flags(const QModelIndex& index) const {
    // Rows can be selected but not edited or dragged, and the views draw no expander.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren
                           : Qt::NoItemFlags;
}
