#pragma once

// The folder list of the right-hand view (control 101): the children of a
// World View item, one row each, in one of four styles. The rows are a
// model over the item's children that reads each row's item when it is
// shown; one view shows them in every style, so a change of style keeps the
// rows and their selection, and neither keeps anything per row.

#include "frame/folderlistmodel.h"

#include <QWidget>

class CFolderRowsView;
class CMyTree;
class CPreferences;
class QAbstractItemView;
class QTreeWidgetItem;

class CFolderList : public QWidget {
    Q_OBJECT
public:
    // The styles as "ListViewMode" stores them.
    enum Mode { kIcon = 0, kDetails = 1, kSmallIcon = 2, kList = 3 };
    static constexpr int kControlId = 101;

    explicit CFolderList(QWidget* parent = nullptr);

    CFolderListModel& Model() { return m_model; }
    const CFolderListModel& Model() const { return m_model; }
    int Mode() const { return m_mode; }
    // Out-of-range modes are taken as their two low bits.
    void SetMode(int mode);
    // The view of the rows (the one that takes the focus).
    CFolderRowsView* View() const { return m_view; }

    // Puts icons the user dragged about back in rows.
    void LineUpIcons();

    void DeleteAllItems();
    // One row per child of the item (null: the selected item; RootLevel():
    // the top-level items) for as long as the item is in the tree: label,
    // icon and, in the details, the texts of the child's kind, the times
    // formatted by `prefs`.
    void FillFromChildren(CMyTree& tree, QTreeWidgetItem* parent, const CPreferences& prefs);
    // Columns for the kind letter of the item shown, sized for `width`. Until
    // the user sizes a column they follow the list's width, since the list
    // may be filled before it is laid out.
    void SetColumns(int kind, int width);

    int RowCount() const { return m_model.rowCount(); }
    // The item a row shows now; null when there is none.
    QTreeWidgetItem* ItemOfRow(int row) const { return m_model.ItemOfRow(row); }
    bool HasSelection() const;
    QList<int> SelectedRows() const;
    // The row of the current index, -1 when none.
    int SelectionMark() const;
    void SelectRow(int row);
    // Column 0 of each selected row followed by "\r\n"; empty without selection.
    QString SelectedText() const;
    // Whether the focus is in the view.
    bool HasFocusInside() const;

Q_SIGNALS:
    void RowActivated(int row);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The widths of the kind's columns for `width`, each at least as wide as
    // its title.
    void sizeColumns(int width);

    CFolderListModel m_model;
    CFolderRowsView* m_view = nullptr;
    int m_mode = kIcon;
    int m_columnsKind = 0;
    // The columns follow the list's width: the user has sized none since
    // they were set.
    bool m_columnsFollowWidth = false;
    bool m_sizingColumns = false;
};

// The width of the "Fullpath" column of a directory listing `width` wide:
// what is left beside the other columns, at most 200 and never less than a
// usable minimum.
int FullPathColumnWidth(int width);
