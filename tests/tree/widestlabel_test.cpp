// The widest label of a tree view: each batch of rows costs the measures of
// that batch alone, whatever the tree already holds, a large batch can be
// measured a share at a time, and the widest label shown so far is kept.

#include "tree/widestlabel.h"

#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A view whose labels measure 10 per character and 100 per level, counting
// the measures taken.
class WidestLabelTest : public ::testing::Test {
protected:
    // Counts the parents above an item, so a top-level row such as "World View" is at depth 0 and
    // a row under it is at depth 1; the measure adds 100 for each level.
    static int depth(const QTreeWidgetItem* item) {
        int levels = 0;
        for (; item->parent() != nullptr; item = item->parent()) {
            ++levels;
        }
        return levels;
    }

    // The measures a step takes, and the widest label after it.
    int measuresOf(const std::function<void()>& step) {
        // The step runs before the count is taken, so measures during the step itself are left
        // out; only those that Right takes afterwards are returned.
        step();
        const int before = measures;
        // Keeps the width Right returns, for the tests that check the widest label after a step.
        right = widest.Right();
        return measures - before;
    }

    // Attaches one row at a time, so each call is a separate insertion, unlike addRows.
    QTreeWidgetItem* add(QTreeWidgetItem* parent, const QString& label) {
        auto* item = new QTreeWidgetItem(QStringList{label});
        parent->addChild(item);
        return item;
    }

    // Hands the whole list to the parent in one addChildren call, so the rows arrive as a single
    // batch labelled "server 0", "server 1" and so on.
    void addRows(QTreeWidgetItem* parent, int count) {
        QList<QTreeWidgetItem*> rows;
        for (int row = 0; row < count; ++row) {
            rows.append(new QTreeWidgetItem(QStringList{QStringLiteral("server %1").arg(row)}));
        }
        parent->addChildren(rows);
    }

    QTreeWidget view;
    int measures = 0;
    int right = 0;
    QStringList measured;
    // Counts each measure and records the labels in the order measured; "Lab" under the root
    // measures 100 * 1 + 10 * 3 = 130.
    CWidestLabel widest{view, [this](QTreeWidgetItem* item, const QModelIndex& index) {
                            ++measures;
                            // The index comes from the row number the item
                            // came with, which a later insertion moves.
                            EXPECT_EQ(index.data().toString(), item->text(0));
                            const QTreeWidgetItem* parent = item->parent() != nullptr
                                                                ? item->parent()
                                                                : view.invisibleRootItem();
                            // The index row must match the item's current place under its parent.
                            // An insertion in front of a waiting row, as in the "front" case, must
                            // be reflected in the index that is handed over.
                            EXPECT_EQ(index.row(), parent->indexOfChild(item));
                            measured.append(item->text(0));
                            return 100 * depth(item) + 10 * static_cast<int>(item->text(0).size());
                        }};
};

TEST_F(WidestLabelTest, EachBatchCostsItsOwnRowsWhateverTheTreeHolds) {
    QTreeWidgetItem* root = add(view.invisibleRootItem(), QStringLiteral("World View"));
    root->setExpanded(true);
    QTreeWidgetItem* big = add(root, QStringLiteral("big"));
    big->setExpanded(true);
    QTreeWidgetItem* closed = add(root, QStringLiteral("closed"));
    // The root, "big" and "closed" are shown, and so are the 10000 rows under the open "big",
    // which gives 3 + 10000; "closed" has no rows yet.
    ASSERT_EQ(measuresOf([&] { addRows(big, 10000); }), 3 + 10000);

    struct Case {
        const char* what;
        std::function<void()> step;
        int measures;
    };
    const Case cases[] = {
        {"nothing new", [] {}, 0},
        {"a batch of 50 under an open folder", [&] { addRows(big, 50); }, 50},
        {"one row after another",
         [&] {
             for (int i = 0; i < 3; ++i)
                 add(big, QStringLiteral("x"));
         },
         3},
        {"rows put behind a row that comes before them",
         [&] {
             addRows(big, 2);
             // Inserting at row 0 moves the two rows just added down by one before they are
             // measured; the count is still the three new rows.
             big->insertChild(0, new QTreeWidgetItem(QStringList{QStringLiteral("front")}));
         },
         3},
        {"rows under a closed folder", [&] { addRows(closed, 20); }, 0},
        {"the folder opened: it and its 20 rows", [&] { closed->setExpanded(true); }, 21},
        {"a closed folder with 5000 rows inserted whole",
         [&] {
             auto* folder = new QTreeWidgetItem(QStringList{QStringLiteral("folder")});
             for (int row = 0; row < 5000; ++row) {
                 folder->addChild(new QTreeWidgetItem(QStringList{QStringLiteral("s")}));
             }
             // The new folder is not expanded, so only the folder itself is shown: one measure,
             // not 5001.
             root->addChild(folder);
         },
         1},
        {"a label changed", [&] { big->child(7)->setText(0, QStringLiteral("renamed")); }, 1},
        {"a row inserted and removed before the ask", [&] { delete add(big, QStringLiteral("y")); },
         0},
        {"a folder closed", [&] { big->setExpanded(false); }, 0},
    };
    // Every case runs on the same tree after the cases before it, so each expected count depends
    // on this order.
    for (const Case& c : cases) {
        EXPECT_EQ(measuresOf(c.step), c.measures) << c.what;
    }
}

TEST_F(WidestLabelTest, TheWidestLabelShownSoFarIsKept) {
    QTreeWidgetItem* root = add(view.invisibleRootItem(), QStringLiteral("World View"));
    root->setExpanded(true);
    QTreeWidgetItem* lab = add(root, QStringLiteral("Lab"));
    // The first Right measures "World View" at 100 and "Lab" at 130, so the widest label is 130.
    measuresOf([] {});
    EXPECT_EQ(right, 130);  // "Lab"

    const QString longLabel = QStringLiteral("Reports by kind and by place");
    QTreeWidgetItem* closedRow = nullptr;
    measuresOf([&] { closedRow = add(lab, longLabel); });
    EXPECT_EQ(right, 130) << "a row under a closed folder is not shown";
    measuresOf([&] { lab->setExpanded(true); });
    // The long label sits two levels down, so its width is 200 plus 10 per character.
    EXPECT_EQ(right, 200 + 10 * longLabel.size()) << "shown once its folder opens";
    measuresOf([&] { lab->setExpanded(false); });
    EXPECT_EQ(right, 200 + 10 * longLabel.size()) << "a closed folder does not narrow it";
    measuresOf([&] {
        // Hiding the long row and adding "more" (100 + 40 = 140) still leaves the long label as
        // the widest.
        closedRow->setHidden(true);
        add(root, QStringLiteral("more"));
    });
    EXPECT_EQ(right, 200 + 10 * longLabel.size());

    measuresOf([&] { view.clear(); });
    EXPECT_EQ(right, 0) << "a view cleared starts again";
}

TEST_F(WidestLabelTest, AfterAStopOrARestartEveryShownRowIsMeasuredAgainOnce) {
    QTreeWidgetItem* root = add(view.invisibleRootItem(), QStringLiteral("World View"));
    root->setExpanded(true);
    addRows(root, 100);
    QTreeWidgetItem* hidden = add(root, QStringLiteral("a hidden row with a long label"));
    hidden->setHidden(true);
    addRows(add(root, QStringLiteral("closed")), 100);
    // The 102 measures are the root, its 100 rows and the "closed" folder. The hidden row and the
    // 100 rows under the closed folder are not shown, so they are not counted.
    ASSERT_EQ(measuresOf([] {}), 102);
    const int shownRight = right;

    EXPECT_EQ(measuresOf([&] { widest.Restart(); }), 102);
    EXPECT_EQ(right, shownRight);
    widest.Stop();
    // After Stop, the next Right measures the 102 shown rows again plus the 10 added ones: 112.
    EXPECT_EQ(measuresOf([&] { addRows(root, 10); }), 112)
        << "rows that came while stopped are measured with the rest";
}

TEST_F(WidestLabelTest, ABatchIsMeasuredAShareAtATimeInTheOrderRowsAreShown) {
    QTreeWidgetItem* root = add(view.invisibleRootItem(), QStringLiteral("World View"));
    root->setExpanded(true);
    QTreeWidgetItem* folder = add(root, QStringLiteral("folder"));
    addRows(folder, 5);
    // Measures the root and the still closed folder, so nothing is pending before the folder
    // opens.
    widest.Right();
    ASSERT_FALSE(widest.HasPending());

    measured.clear();
    folder->setExpanded(true);
    add(root, QStringLiteral("after"));
    // With a budget of three, the opened folder is measured again first, then its first two rows.
    // "server 2" to "server 4" and "after" stay pending.
    widest.Right(3);
    EXPECT_EQ(measured, QStringList({u"folder"_qs, u"server 0"_qs, u"server 1"_qs}))
        << "a folder's rows come right after it, before rows added later";
    EXPECT_TRUE(widest.HasPending());

    // A row removed while it waits is not measured, nor touched; one
    // removed before it leaves the rest their places.
    delete folder->takeChild(2);
    // Row 0 was already measured, and removing it shifts "server 3" and "server 4" up by one. The
    // callback's row check requires them to be measured at their new places.
    delete folder->takeChild(0);
    measured.clear();
    right = widest.Right(3);
    EXPECT_EQ(measured, QStringList({u"server 3"_qs, u"server 4"_qs, u"after"_qs}));
    EXPECT_FALSE(widest.HasPending());
    // Every "server" row is at depth 2: 200 + 10 * 8 = 280, which is wider than "after" at 150 and
    // "folder" at 160.
    EXPECT_EQ(right, 200 + 10 * static_cast<int>(QStringLiteral("server 4").size()));
}

}  // namespace
