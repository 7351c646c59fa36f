// World View folders dragged with the real pointer (xdotool): a folder
// dropped onto another moves into it; with Shift held as the drag ends the
// source stays where it was. In a large World View the drop touches only
// the items it moves and drops onto.

#include "support/eventloopwait.h"
#include "support/recordingtreedropsite.h"
#include "support/xinput.h"
#include "tree/treedragdrop.h"
#include "treefixture.h"

#include <QGuiApplication>
#include <QStandardPaths>
#include <QTest>

#include <set>

namespace {

class TreeDragXTest : public TreeTest {
protected:
    void SetUp() override {
        QUILLEX_SKIP_WITHOUT_DESKTOP(true);
        ASSERT_EQ(load(u"<tree><root label='W'><folder label='A'><folder label='Inner'/>"
                       u"</folder><folder label='B'/><folder label='C'/></root></tree>"_qs),
                  1);
        control.resize(300, 300);
        control.show();
        control.expandAll();
        ASSERT_TRUE(waitForWindowExposed(&control));
        dnd.Attach(&control);
    }

    QPoint centreOf(QTreeWidgetItem* item) const {
        return control.viewport()->mapToGlobal(control.visualItemRect(item).center());
    }

    // Shift, when asked for, is held as the button comes up.
    static bool drag(QPoint from, QPoint to, bool shift) {
        QList<QPoint> path{from};
        for (int step = 1; step <= 4; ++step) {
            path << from + (to - from) * step / 4;
        }
        return pointerDrag(path, shift ? QStringLiteral("shift") : QString(), 4);
    }

    RecordingTreeDropSite site;
    CTreeDragDrop dnd{tree, site};
};

TEST_F(TreeDragXTest, AFolderDroppedOnAnotherMovesAndShiftKeepsTheSource) {
    ASSERT_TRUE(drag(centreOf(at({0})), centreOf(at({1})), false));
    ASSERT_TRUE(waitInEventLoop(
        [&] {
            return childTexts(at({})) == QStringList{"B", "C"};
        },
        5000))
        << childTexts(at({})).join(u',').toStdString();
    QTreeWidgetItem* b = at({0});
    EXPECT_EQ(childTexts(b), QStringList({u"A"_qs}));
    EXPECT_EQ(childTexts(b->child(0)), QStringList({u"Inner"_qs}));

    control.expandAll();
    ASSERT_TRUE(drag(centreOf(at({1})), centreOf(at({0, 0})), true));
    ASSERT_EQ(at({0, 0})->childCount(), 2) << "the drop is in once the drag is over";
    EXPECT_EQ(childTexts(at({})), QStringList({u"B"_qs, u"C"_qs})) << "Shift keeps the source";
    EXPECT_EQ(childTexts(at({0, 0})), QStringList({u"Inner"_qs, u"C"_qs}));
}

// A drop went through the whole World View, making every item's record and
// server connection, to learn whether an item was named "Group List": the
// window stood still for seconds in a World View of 20,000 items, and each
// drop kept what it made.
TEST_F(TreeDragXTest, AFolderDroppedInALargeWorldViewTouchesOnlyWhatItMoves) {
    constexpr int kFolders = 5000;
    QString worldView = u"<tree><root label='W'>"_qs;
    for (int folder = 0; folder < kFolders; ++folder) {
        worldView +=
            u"<folder label='f%1'><system label='s%1-0' hostname='h%1-0'/>"
            u"<system label='s%1-1' hostname='h%1-1'/></folder>"_qs.arg(folder);
    }
    ASSERT_EQ(tree.ReplaceFromXML(worldView + u"<folder label='Ops'><system label='Ops'/>"
                                              u"</folder></root></tree>"_qs),
              1);
    ASSERT_EQ(tree.AddItemsFromXML(u"<tree><item label='Group List' id='GL'>"
                                   u"<item label='Admins' id='admins' tree-url='/a'/>"
                                   u"</item></tree>"_qs,
                                   at({kFolders, 0})),
              1);
    QTreeWidgetItem* source = at({0});
    QTreeWidgetItem* target = at({2});
    ASSERT_TRUE(waitInEventLoop(
        [&] { return control.itemAt(control.visualItemRect(target).center()) == target; }));
    const std::set<const QTreeWidgetItem*> madeBefore = itemsWithRecords();

    ASSERT_TRUE(drag(centreOf(source), centreOf(target), false));
    ASSERT_TRUE(waitInEventLoop([&] { return at({0})->text(0) == u"f1"; }))
        << "the source leaves its place";
    target = at({1});
    ASSERT_EQ(childTexts(target), QStringList({u"s2-0"_qs, u"s2-1"_qs, u"f0"_qs}));
    QTreeWidgetItem* dropped = target->child(2);
    EXPECT_EQ(childTexts(dropped), QStringList({u"s0-0"_qs, u"s0-1"_qs}));
    EXPECT_EQ(tree.GetSelectedItem(), dropped) << "pressed to be dragged, then moved";

    std::set<const QTreeWidgetItem*> touched = madeBefore;
    touched.insert({target, dropped, dropped->child(0), dropped->child(1)});
    QStringList untouched;
    for (const QTreeWidgetItem* item : itemsWithRecords()) {
        if (touched.count(item) == 0) {
            untouched << item->text(0);
        }
    }
    EXPECT_EQ(untouched.size(), 0) << untouched.mid(0, 5).join(u", ").toStdString();
}

}  // namespace
