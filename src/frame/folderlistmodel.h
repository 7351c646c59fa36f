#pragma once

// The rows of the folder list: the children of one World View item as the
// tree holds them now. Nothing is kept per row: row N is the item's child
// N, and its name, image and details are read from that child when a view
// asks for them, so a folder of a million children costs only the rows on
// screen, and no record is made to show one. The rows follow the tree's
// control: children added, removed or reordered there are rows added,
// removed or reordered here, a child's new name or image shows at once, and
// a folder that leaves the tree leaves the list empty.

#include <QAbstractTableModel>
#include <QList>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>

class CPreferences;
class QTreeWidget;
class QTreeWidgetItem;

class CFolderListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString title;
        Qt::Alignment alignment;
    };

    explicit CFolderListModel(QObject* parent = nullptr);

    // Shows the children of an item of the control, its invisible root item
    // for the top-level items; `prefs` formats the times of the details.
    void Show(QTreeWidget& control, QTreeWidgetItem* folder, const CPreferences& prefs);
    void Clear();
    void SetColumns(QList<Column> columns);

    // The item a row shows now; null when there is no such row.
    QTreeWidgetItem* ItemOfRow(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // A change of the tree's rows that began and has yet to end.
    enum class Change { None, Insert, Remove, Forget, Layout };

    void follow(QAbstractItemModel* tree);
    // The folder shown, null once it left the tree.
    QTreeWidgetItem* folderItem() const;
    void forget();
    // The folder's index in the tree's model: invalid for the top level.
    QModelIndex folderIndex() const { return m_folder; }
    // Whether the tree's index is the folder shown.
    bool isFolder(const QModelIndex& index) const;
    // Whether the folder is among the tree's rows, or below one of them.
    bool folderAmong(const QModelIndex& parent, int first, int last) const;

    void treeRowsAboutToBeInserted(const QModelIndex& parent, int first, int last);
    void treeRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last);
    void treeRowsChanged();
    void treeLayoutAboutToBeChanged(const QList<QPersistentModelIndex>& parents,
                                    LayoutChangeHint hint);
    void treeLayoutChanged(const QList<QPersistentModelIndex>& parents, LayoutChangeHint hint);
    void treeAboutToBeReset();
    void treeDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                         const QList<int>& roles);

    QPointer<QAbstractItemModel> m_tree;
    // Null while nothing is shown. The persistent index tells whether the
    // folder is still in the tree, the item is where its children are read;
    // folderItem() reads it only while the index says so.
    QTreeWidgetItem* m_folderItem = nullptr;
    QPersistentModelIndex m_folder;
    bool m_topLevel = false;
    const CPreferences* m_prefs = nullptr;
    QList<Column> m_columns;
    Change m_change = Change::None;
    // During a reordering of the tree's rows: this model's persistent rows
    // and the tree's rows they show, which the tree moves as it reorders.
    QModelIndexList m_layoutRows;
    QList<QPersistentModelIndex> m_layoutItems;
};
