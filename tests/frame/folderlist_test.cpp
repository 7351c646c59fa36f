#include "frame/folderlist.h"
#include "settings/preferences.h"
#include "support/recordingwireservices.h"
#include "tree/myitem.h"
#include "tree/mytree.h"
#include "tree/treenode.h"

#include <QApplication>
#include <QHeaderView>
#include <QListView>
#include <QStandardItem>
#include <QStyle>
#include <QTreeView>
#include <QTreeWidget>

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace {

class FolderListTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"beta", "Alpha", "gamma", "alpha2"}) {
            list.Model().appendRow(new QStandardItem(QString::fromLatin1(name)));
        }
        list.resize(400, 300);
        list.show();
        QApplication::processEvents();
    }

    CFolderList list;
};

// A test's way to drag an icon: the list view's own move.
class DraggableIcons : public QListView {
public:
    using QListView::setPositionForIndex;
};

TEST_F(FolderListTest, LineUpPutsADraggedIconBackAndKeepsTheSelection) {
    list.SetMode(CFolderList::kIcon);
    list.SelectRow(2);
    QApplication::processEvents();
    QListView& view = *list.ListView();
    const QModelIndex moved = list.Model().index(1, 0);
    const QPoint lined = view.visualRect(moved).topLeft();
    static_cast<DraggableIcons&>(view).setPositionForIndex(lined + QPoint(150, 120), moved);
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
            EXPECT_EQ(list.DetailsView()->columnWidth(static_cast<int>(column)),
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
        const QHeaderView* header = list.DetailsView()->header();
        for (int column = 0; column < list.Model().columnCount(); ++column) {
            const QString title = list.Model().headerData(column, Qt::Horizontal).toString();
            const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin);
            EXPECT_GE(header->sectionSize(column),
                      header->fontMetrics().horizontalAdvance(title) + margins)
                << char(kind) << " " << title.toStdString();
        }
    }
}

// A row's details come from its item's record, which a node read from a
// World View makes only when asked: the list of a World View root's folders
// made one for each of them, ten thousand in one turn of the window, to
// learn that a folder has no details.
TEST(FolderListDetailsTest, OnlyRowsWithDetailsMakeTheRecordsOfTheirItems) {
    RecordingWireServices services;
    CPreferences preferences;
    QTreeWidget control;
    CMyTree tree;
    tree.AttachTreeCtrl(&control);
    ASSERT_EQ(
        tree.ReplaceFromXML(QStringLiteral(
            "<tree><root label='W'><folder label='Lab'/>"
            "<system label='s' hostname='h' web-port='8080' protocol='http'/></root></tree>")),
        1);
    const QTreeWidgetItem* root = control.topLevelItem(0);
    ASSERT_EQ(root->childCount(), 2);
    CFolderList list;
    list.SetColumns(kKindRoot, 500);
    list.FillFromChildren(tree, control.topLevelItem(0));
    list.FillDetails(tree, preferences);

    EXPECT_EQ(CTreeNode::NodeOf(root->child(0))->madeRecord(), nullptr);
    ASSERT_NE(list.Model().item(1, 1), nullptr);
    EXPECT_EQ(list.Model().item(1, 1)->text(), u"h:8080");
}

}  // namespace
