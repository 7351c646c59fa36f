#include "frame/folderlist.h"
#include "frame/folderrowsview.h"
#include "settings/datetimeformat.h"
#include "settings/preferences.h"
#include "support/recordingwireservices.h"
#include "tree/myitem.h"
#include "tree/mytree.h"
#include "tree/qtprinting.h"
#include "tree/treeimages.h"
#include "tree/treenode.h"

#include <QApplication>
#include <QHeaderView>
#include <QIcon>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTreeWidget>

#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A World View read as the program reads one, its items lean, and the
// folder list beside it.
class FolderListFixture : public ::testing::Test {
protected:
    void read(const QString& rootChildren) {
        tree.AttachTreeCtrl(&control);
        ASSERT_EQ(
            tree.ReplaceFromXML(u"<tree><root label='W'>"_qs + rootChildren + u"</root></tree>"_qs),
            1);
    }
    QTreeWidgetItem* root() const { return control.topLevelItem(0); }
    QString name(int row) const { return list.Model().index(row, 0).data().toString(); }
    QString detail(int row, int column) const {
        return list.Model().index(row, column).data().toString();
    }
    qint64 iconKey(int row) const {
        return list.Model().index(row, 0).data(Qt::DecorationRole).value<QIcon>().cacheKey();
    }
    void showList(int mode) {
        list.SetMode(mode);
        list.resize(500, 400);
        list.show();
        QApplication::processEvents();
    }

    RecordingWireServices services;
    CPreferences preferences;
    QTreeWidget control;
    CMyTree tree;
    CFolderList list;
};

class FolderListTest : public FolderListFixture {
protected:
    void SetUp() override {
        read(
            u"<folder label='beta'/><folder label='Alpha'/><folder label='gamma'/>"
            u"<folder label='alpha2'/>"_qs);
        list.FillFromChildren(tree, root(), preferences);
        showList(CFolderList::kIcon);
    }
};

TEST_F(FolderListTest, LineUpPutsADraggedIconBackAndKeepsTheSelection) {
    list.SelectRow(2);
    QApplication::processEvents();
    CFolderRowsView& view = *list.View();
    const QModelIndex moved = list.Model().index(1, 0);
    const QPoint lined = view.visualRect(moved).topLeft();
    view.MoveIcon(1, lined + QPoint(150, 120));
    ASSERT_NE(view.visualRect(moved).topLeft(), lined) << "the icon was dragged away";
    list.LineUpIcons();
    QApplication::processEvents();
    EXPECT_EQ(view.visualRect(moved).topLeft(), lined);
    EXPECT_EQ(list.SelectedRows(), QList<int>{2});
    EXPECT_EQ(list.RowCount(), 4);
}

// The view fills its list before it lays the list out, so the columns are
// first sized for a list that has no width of its own yet.
TEST(FolderListColumnsTest, ColumnsSetBeforeLayoutTakeTheirShareOfTheLaidOutWidth) {
    struct Case {
        int kind;
        std::vector<double> shares;
    };
    const std::vector<Case> cases = {
        {kKindFolder, {0.2, 0.25, 0.25, 0.2, 0.1}},
        {kKindRoot, {0.2, 0.25, 0.25, 0.2, 0.1}},
        {kKindComponent, {0.2, 0.8}},
    };
    constexpr int kLaidOut = 1000;
    for (const Case& item : cases) {
        CFolderList list;
        list.SetMode(CFolderList::kDetails);
        list.SetColumns(item.kind, list.width());
        list.resize(kLaidOut, 300);
        list.show();
        QApplication::processEvents();
        ASSERT_EQ(list.Model().columnCount(), static_cast<int>(item.shares.size()));
        // The header stretches the last column to whatever room is left.
        for (size_t column = 0; column + 1 < item.shares.size(); ++column) {
            EXPECT_EQ(list.View()->ColumnWidth(static_cast<int>(column)),
                      static_cast<int>(std::trunc(item.shares[column] * kLaidOut)))
                << char(item.kind) << " column " << column;
        }
    }
}

TEST(FolderListColumnsTest, ANarrowListKeepsEveryTitleWhole) {
    for (const int kind : {int(kKindFolder), int(kKindDirectory), int(kKindComponent)}) {
        CFolderList list;
        list.SetMode(CFolderList::kDetails);
        list.resize(200, 300);
        list.show();
        list.SetColumns(kind, list.width());
        QApplication::processEvents();
        const QHeaderView* header = list.View()->Header();
        for (int column = 0; column < list.Model().columnCount(); ++column) {
            const QString title = list.Model().headerData(column, Qt::Horizontal).toString();
            const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin);
            EXPECT_GE(header->sectionSize(column),
                      header->fontMetrics().horizontalAdvance(title) + margins)
                << char(kind) << " " << title.toStdString();
        }
    }
}

// A folder of a hundred thousand children, as a World View's root of a
// million folders is on a small scale: folders, and at its end a server, a
// component and a directory, each with details of its own.
class LargeFolderTest : public FolderListFixture {
protected:
    static constexpr int kChildren = 100000;
    static constexpr int kServerRow = kChildren - 3;
    static constexpr int kComponentRow = kChildren - 2;
    static constexpr int kDirectoryRow = kChildren - 1;
    static constexpr std::time_t kModified = 1000000000;

    void SetUp() override {
        QString children;
        for (int row = 0; row < kServerRow; ++row) {
            children += u"<folder label='F%1'/>"_qs.arg(row);
        }
        children +=
            u"<system label='S' hostname='h' web-port='8443' protocol='https'/>"
            u"<item label='C' hovertext='one%0atwo'/>"
            u"<item label='D' item-type='dirlist' mode='16877' bytes='4096' "
            u"lastmod-utc='"_qs +
            QString::number(kModified) + u"' owner='ops' fullpath='/srv/D'/>"_qs;
        read(u"<folder label='Big'>"_qs + children + u"</folder>"_qs);
        ASSERT_EQ(big()->childCount(), kChildren);
        list.SetColumns(kKindDirectory, 900);
        list.FillFromChildren(tree, big(), preferences);
    }
    QTreeWidgetItem* big() const { return root()->child(0); }
    // How many of the folder's children have a record made.
    int records() const {
        int made = 0;
        for (int i = 0; i < big()->childCount(); ++i) {
            made += CTreeNode::NodeOf(big()->child(i))->madeRecord() != nullptr ? 1 : 0;
        }
        return made;
    }
    QStringList names() const {
        QStringList shown;
        for (int row = 0; row < list.RowCount(); ++row) {
            shown << name(row);
        }
        return shown;
    }
};

// Every row shows its child's label and image, and the details of its
// kind, read from what the child was read from: showing, and painting,
// the list makes no record, where the details of a folder of servers made
// one for each.
TEST_F(LargeFolderTest, RowsShowTheirChildrenAndTheirDetailsWithoutARecord) {
    ASSERT_EQ(list.RowCount(), kChildren);
    for (const int row : {0, 1, kChildren / 2, kServerRow - 1}) {
        EXPECT_EQ(name(row), u"F%1"_qs.arg(row));
        EXPECT_EQ(list.ItemOfRow(row), big()->child(row));
        EXPECT_EQ(iconKey(row), big()->child(row)->icon(0).cacheKey());
        EXPECT_EQ(detail(row, 1), QString()) << "a folder has no details";
    }
    const struct {
        int row;
        QString name;
        QStringList details;
    } kinds[] = {
        {kServerRow, u"S"_qs, {u"h:8443 (https)"_qs}},
        {kComponentRow, u"C"_qs, {u"one\ntwo"_qs}},
        {kDirectoryRow,
         u"D"_qs,
         {FormatBytes(4096), FormatDateTime(preferences, kModified), u"ops"_qs,
          FormatFileMode(16877), u"/srv/D"_qs}},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name.toStdString());
        EXPECT_EQ(name(kind.row), kind.name);
        for (int column = 1; column < list.Model().columnCount(); ++column) {
            EXPECT_EQ(detail(kind.row, column), kind.details.value(column - 1)) << column;
        }
    }
    showList(CFolderList::kDetails);
    list.View()->scrollTo(list.Model().index(kDirectoryRow, 0));
    EXPECT_FALSE(list.View()->grab().isNull());
    EXPECT_EQ(records(), 0);

    // A record made since, a login's say, gives the same texts.
    ASSERT_NE(CTreeNode::RecordOf(big()->child(kServerRow)), nullptr);
    ASSERT_NE(CTreeNode::RecordOf(big()->child(kDirectoryRow)), nullptr);
    EXPECT_EQ(detail(kServerRow, 1), u"h:8443 (https)"_qs);
    EXPECT_EQ(detail(kDirectoryRow, 5), u"/srv/D"_qs);
}

// A row is the child of its number as the tree holds it now: a child
// deleted, added or renamed there, or given a new image (a folder opened),
// shows here at once; a row never stands for an item that is gone.
TEST_F(LargeFolderTest, TheRowsFollowTheTreeAndNeverOutliveTheirItems) {
    const struct {
        const char* what;
        std::function<void()> change;
        std::function<void()> check;
    } cases[] = {
        {"a child deleted", [&] { delete big()->child(10); },
         [&] {
             EXPECT_EQ(list.RowCount(), kChildren - 1);
             EXPECT_EQ(name(10), u"F11"_qs);
             EXPECT_EQ(list.ItemOfRow(10), big()->child(10));
         }},
        {"the selected child deleted",
         [&] {
             list.SelectRow(20);
             delete big()->child(20);
         },
         [&] {
             EXPECT_FALSE(list.HasSelection()) << "the selection went with its item";
             EXPECT_EQ(name(20), u"F22"_qs);
             EXPECT_EQ(list.ItemOfRow(20), big()->child(20));
         }},
        {"the last child deleted", [&] { delete big()->child(big()->childCount() - 1); },
         [&] {
             EXPECT_EQ(list.ItemOfRow(list.RowCount()), nullptr);
             EXPECT_EQ(name(list.RowCount() - 1), u"C"_qs);
         }},
        {"a child added", [&] { tree.AddFolderItem(big(), u"Added"_qs); },
         [&] {
             EXPECT_EQ(list.RowCount(), big()->childCount());
             EXPECT_EQ(name(list.RowCount() - 1), u"Added"_qs);
         }},
        {"a child renamed", [&] { big()->child(5)->setText(0, u"Renamed"_qs); },
         [&] { EXPECT_EQ(name(5), u"Renamed"_qs); }},
        {"a folder opened", [&] { tree.SetItemImage(big()->child(7), kImageFolderOpen); },
         [&] { EXPECT_EQ(iconKey(7), TreeImageIcon(kImageFolderOpen).cacheKey()); }},
    };
    showList(CFolderList::kIcon);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        QApplication::processEvents();
        c.check();
        EXPECT_FALSE(list.View()->grab().isNull());
    }
}

// The tree orders a folder's children (a reply that asks for it): the
// rows take its order, and the selected rows stay with their items.
TEST_F(LargeFolderTest, TheRowsTakeTheTreesOrderAndTheSelectionItsItems) {
    showList(CFolderList::kDetails);
    list.SelectRow(kComponentRow);
    const QTreeWidgetItem* selected = list.ItemOfRow(kComponentRow);
    tree.SortChildren(big());
    std::vector<QString> sorted;
    for (int i = 0; i < big()->childCount(); ++i) {
        sorted.push_back(big()->child(i)->text(0));
    }
    ASSERT_NE(sorted.front(), u"F0"_qs) << "the order changed";
    const QStringList shown = names();
    EXPECT_EQ(std::vector<QString>(shown.begin(), shown.end()), sorted);
    ASSERT_EQ(list.SelectedRows().size(), 1);
    EXPECT_EQ(list.ItemOfRow(list.SelectedRows().front()), selected);
    EXPECT_EQ(list.ItemOfRow(list.SelectionMark()), selected);
}

// The selection of a large folder: one row far down, every row, and what
// Copy takes of them.
TEST_F(LargeFolderTest, SelectionReachesEveryRow) {
    showList(CFolderList::kList);
    EXPECT_FALSE(list.HasSelection());
    list.SelectRow(kDirectoryRow);
    EXPECT_TRUE(list.HasSelection());
    EXPECT_EQ(list.SelectionMark(), kDirectoryRow);
    EXPECT_EQ(list.SelectedRows(), QList<int>{kDirectoryRow});
    EXPECT_EQ(list.SelectedText(), u"D\r\n"_qs);

    list.View()->selectAll();
    const QList<int> every = list.SelectedRows();
    ASSERT_EQ(every.size(), kChildren);
    EXPECT_EQ(every.front(), 0);
    EXPECT_EQ(every.back(), kChildren - 1);
    EXPECT_TRUE(list.SelectedText().startsWith(u"F0\r\nF1\r\n"_qs));
    EXPECT_TRUE(list.SelectedText().endsWith(u"S\r\nC\r\nD\r\n"_qs));
    EXPECT_EQ(records(), 0);
}

// A folder that leaves the tree, however it goes, leaves the list empty,
// and the list safe to paint and ask.
TEST_F(LargeFolderTest, AFolderThatLeavesTheTreeLeavesTheListEmpty) {
    const struct {
        const char* what;
        std::function<void()> leave;
    } cases[] = {
        {"the folder deleted", [&] { delete big(); }},
        {"its parent deleted", [&] { delete root(); }},
        {"the folder taken out", [&] { delete root()->takeChild(0); }},
        {"the control emptied", [&] { control.clear(); }},
        {"another World View read",
         [&] {
             ASSERT_EQ(tree.ReplaceFromXML(u"<tree><root label='V'><folder label='Big'/></root>"
                                           u"</tree>"_qs),
                       1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        read(u"<folder label='Big'><folder label='a'/><folder label='b'/></folder>"_qs);
        list.FillFromChildren(tree, big(), preferences);
        showList(CFolderList::kDetails);
        list.SelectRow(1);
        ASSERT_EQ(list.RowCount(), 2);
        c.leave();
        EXPECT_EQ(list.RowCount(), 0);
        EXPECT_EQ(list.ItemOfRow(0), nullptr);
        EXPECT_FALSE(list.HasSelection());
        EXPECT_FALSE(list.View()->grab().isNull());
    }
}

}  // namespace
