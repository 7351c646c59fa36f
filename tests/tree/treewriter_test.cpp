#include "treefixture.h"

#include "support/eventloopwait.h"
#include "support/recordingtreehost.h"
#include "support/sanitizedbuild.h"
#include "tree/asidework.h"
#include "tree/treeimages.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

namespace {

class TreeWriterTest : public TreeTest {};

TEST_F(TreeWriterTest, EmptyControlWritesAnEmptyTree) {
    EXPECT_EQ(written(), u"<tree/>\n");
}

TEST_F(TreeWriterTest, RootFolderAndServerAreWrittenLineByLine) {
    QTreeWidgetItem* root = tree.AddRootItem(u"World View"_qs);
    QTreeWidgetItem* lab = tree.AddFolderItem(root, u"Lab"_qs);
    CServerConnection session;
    session.Host = u"alpha"_qs;
    session.WebPort = 8080;
    tree.AddSystemItem(lab, u"Alpha's box"_qs, session);
    ASSERT_TRUE(tree.IsModified());
    EXPECT_EQ(written(),
              u"<tree>\n"
              u"  <root label='World View'>\n"
              u"    <folder label='Lab'>\n"
              u"      <system label='Alpha&apos;s box' server-type='.' hostname='alpha' "
              u"web-port='8080' protocol='http'>\n"
              u"      </system>\n"
              u"    </folder>\n"
              u"  </root>\n"
              u"</tree>\n");
}

TEST_F(TreeWriterTest, WrittenWorldViewReadsBackTheSame) {
    const QString original =
        u"<tree>\n"
        u"  <root label='Mine &amp; &quot;yours&quot; &lt;3&gt;'>\n"
        u"    <folder label='Empty'>\n"
        u"    </folder>\n"
        u"    <folder label='Lab'>\n"
        u"      <system label='s1' server-type='Q' hostname='h1' web-port='443' "
        u"protocol='https'>\n"
        u"      </system>\n"
        u"      <folder label='Nested'>\n"
        u"        <system label='s2' server-type='.' hostname='h2' web-port='80' "
        u"protocol='http'>\n"
        u"        </system>\n"
        u"      </folder>\n"
        u"    </folder>\n"
        u"  </root>\n"
        u"</tree>\n"_qs;
    ASSERT_EQ(load(original), 1);
    EXPECT_EQ(record(at({}))->GetLabel(), u"Mine & \"yours\" <3>");
    EXPECT_EQ(written(), original);
}

// A World View with more than one top-level element is written back whole.
TEST_F(TreeWriterTest, EveryTopLevelItemIsWrittenBack) {
    const QString original =
        u"<tree>\n"
        u"  <root label='World View'>\n"
        u"    <folder label='Lab'>\n"
        u"    </folder>\n"
        u"  </root>\n"
        u"  <root label='Second'>\n"
        u"    <folder label='Kept'>\n"
        u"      <system label='srv' server-type='.' hostname='h' web-port='80' "
        u"protocol='http'>\n"
        u"      </system>\n"
        u"    </folder>\n"
        u"  </root>\n"
        u"</tree>\n"_qs;
    ASSERT_EQ(tree.ReplaceFromXML(original), 1);
    EXPECT_EQ(written(), original);
}

// What a save would leave out cannot be loaded as a World View: the
// current one stays, and the error names the item.
TEST_F(TreeWriterTest, AWorldViewWithAComponentAtTheTopIsRefused) {
    ASSERT_EQ(tree.ReplaceFromXML(u"<tree><root label='Kept'/></tree>"_qs), 1);
    EXPECT_EQ(
        tree.ReplaceFromXML(u"<tree><component label='Part'/><root label='World View'/></tree>"_qs),
        0);
    EXPECT_EQ(record(at({}))->GetLabel(), u"Kept");
    EXPECT_EQ(control.topLevelItemCount(), 1);
    EXPECT_TRUE(tree.GetParseError().contains(u"\"Part\""_qs))
        << tree.GetParseError().toStdString();
}

// The program's own tree keeps the window alive while it reads a World
// View, and refuses to read another text into itself meanwhile.
TEST_F(TreeWriterTest, TheMainTreeLetsEventsRunWhileAWorldViewIsRead) {
    tree.SetMainTree(true);
    int nested = -1;
    services.onPump = [&] {
        if (nested < 0) {
            nested = tree.ReplaceFromXML(u"<tree><root label='Other'/></tree>"_qs);
        }
    };
    ASSERT_EQ(tree.ReplaceFromXML(u"<tree><root label='W'><folder label='a'/><folder label='b'/>"
                                  u"</root></tree>"_qs),
              1);
    EXPECT_GT(services.pumps.load(), 0);
    EXPECT_EQ(nested, 0);
    EXPECT_EQ(record(at({}))->GetLabel(), u"W");
}

// A shown pane that adds up the rows it lays out: all it shows at every
// whole layout, and at every opening the rows from the opened item down,
// which the opening lays out or moves. It notes the most of them in one
// turn of the event loop too.
class RowCountingPane : public QTreeWidget {
public:
    RowCountingPane() {
        connect(this, &QTreeWidget::itemExpanded, this,
                [this](const QTreeWidgetItem* item) { count(shownRowsFrom(item)); });
    }
    void doItemsLayout() override {
        QTreeWidget::doItemsLayout();
        count(shownRowsFrom(topLevelItem(0)));
    }
    int shownRows() const { return shownRowsFrom(topLevelItem(0)); }
    // A turn ends here.
    void endTurn() {
        mostRowsInATurn = std::max(mostRowsInATurn, rowsThisTurn);
        rowsThisTurn = 0;
    }
    int rowsLaidOut = 0;
    int mostRowsInATurn = 0;

private:
    void count(int rows) {
        rowsLaidOut += rows;
        rowsThisTurn += rows;
    }
    // The rows from the item to the end; none when the item is not shown.
    int shownRowsFrom(const QTreeWidgetItem* item) const {
        for (const QTreeWidgetItem* above = item != nullptr ? item->parent() : nullptr;
             above != nullptr; above = above->parent()) {
            if (!above->isExpanded()) {
                return 0;
            }
        }
        int rows = 0;
        for (const QTreeWidgetItem* row = item; row != nullptr; row = itemBelow(row)) {
            ++rows;
        }
        return rows;
    }
    int rowsThisTurn = 0;
};

// The program's own tree, in a shown pane, every slice of a World View's
// move a turn of its own.
class MainTreeReadTest : public TreeTest {
protected:
    static constexpr int kFolders = 30;
    static constexpr int kServers = 60;

    MainTreeReadTest() {
        pane.resize(300, 200);
        pane.show();
        mainTree.AttachTreeCtrl(&pane);
        mainTree.SetMainTree(true);
        mainTree.SetTurnTime(std::chrono::milliseconds(0));
        services.onPump = [this] {
            pane.endTurn();
            QCoreApplication::processEvents();
            pane.endTurn();
            if (onEvents) {
                onEvents();
            }
        };
    }
    // Folders of servers under the root, open as the root's folders are,
    // the first with a closed folder of its own.
    static QString worldView() {
        QString text = u"<tree><root label='W'>"_qs;
        for (int folder = 0; folder < kFolders; ++folder) {
            text += u"<folder label='f%1'>"_qs.arg(folder);
            if (folder == 0) {
                text += u"<folder label='closed'><system label='hidden'/></folder>"_qs;
            }
            for (int server = 0; server < kServers; ++server) {
                text += u"<system label='s%1' hostname='h%1'/>"_qs.arg(folder * kServers + server);
            }
            text += u"</folder>"_qs;
        }
        return text + u"</root></tree>"_qs;
    }

    // The moments of the move into the pane, by what the World View's root
    // (a new one) shows then: its folders going in, all in under it still
    // closed, opening, all open.
    struct Moment {
        const char* name;
        std::function<bool(const QTreeWidgetItem*)> reached;
    };
    static std::vector<Moment> moments() {
        const auto opened = [](const QTreeWidgetItem* root, int folder) {
            return root->childCount() == kFolders && root->isExpanded() &&
                   root->child(folder)->isExpanded();
        };
        return {
            {"going in",
             [](const QTreeWidgetItem* root) {
                 return root->childCount() > 0 && root->childCount() < kFolders;
             }},
            {"in, root still closed",
             [](const QTreeWidgetItem* root) {
                 return root->childCount() == kFolders && !root->isExpanded();
             }},
            {"opening",
             [opened](const QTreeWidgetItem* root) {
                 return opened(root, 0) && !opened(root, kFolders - 1);
             }},
            {"open", [opened](const QTreeWidgetItem* root) { return opened(root, kFolders - 1); }},
        };
    }
    // The World View's root while it moves into the pane.
    QTreeWidgetItem* movingRoot() const {
        QTreeWidgetItem* root = pane.topLevelItem(0);
        const CTreeNode* node = CTreeNode::NodeOf(root);
        return node != nullptr && node->label() == u"W" && mainTree.IsBuilding() ? root : nullptr;
    }

    RowCountingPane pane;
    CMyTree mainTree;
    std::function<void()> onEvents;
};

// Each slice opened as it came laid the view out whole again, every row
// of a large World View for every slice; the root's selection afterwards
// did once more. Opened last, over its open folders, the root laid out
// every row in one turn, a million for a large World View. The folders
// open as they were, their servers shown; the pane lays its rows out about
// once, and a turn lays out or moves the rows of one folder and the closed
// folders below it.
TEST_F(MainTreeReadTest, AWorldViewsFoldersOpenWithoutLayingTheWholePaneOutAgain) {
    ASSERT_EQ(mainTree.ReplaceFromXML(worldView()), 1);
    ASSERT_EQ(mainTree.SelectItem(pane.topLevelItem(0), true), 1);
    QCoreApplication::processEvents();
    pane.endTurn();

    EXPECT_LE(pane.rowsLaidOut, 2 * pane.shownRows());
    EXPECT_LE(pane.mostRowsInATurn, 1 + kServers + kFolders);
    const QTreeWidgetItem* root = pane.topLevelItem(0);
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(root->isExpanded());
    ASSERT_EQ(root->childCount(), kFolders);
    for (int folder = 0; folder < kFolders; ++folder) {
        QTreeWidgetItem* item = root->child(folder);
        EXPECT_TRUE(item->isExpanded()) << folder;
        QTreeWidgetItem* last = item->child(item->childCount() - 1);
        EXPECT_EQ(last->text(0), u"s%1"_qs.arg(folder * kServers + kServers - 1));
        EXPECT_FALSE(pane.visualItemRect(last).isEmpty()) << folder;
    }
    QTreeWidgetItem* closed = root->child(0)->child(0);
    EXPECT_FALSE(closed->isExpanded());
    EXPECT_TRUE(pane.visualItemRect(closed->child(0)).isEmpty());
}

// A flat list of folders at one level, each holding a server: opened one
// by one, each opening moved every row below it, a flat million folders
// for hours. They open before their root, which lays out their rows once.
TEST_F(MainTreeReadTest, AFlatListOfFoldersOpensWithoutMovingTheRowsBelowEach) {
    constexpr int kFlat = 3000;
    QString text = u"<tree><root label='W'>"_qs;
    for (int folder = 0; folder < kFlat; ++folder) {
        text += u"<folder label='f%1'><system label='s%1'/></folder>"_qs.arg(folder);
    }
    ASSERT_EQ(mainTree.ReplaceFromXML(text + u"</root></tree>"_qs), 1);
    QCoreApplication::processEvents();
    pane.endTurn();

    const QTreeWidgetItem* root = pane.topLevelItem(0);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->childCount(), kFlat);
    EXPECT_TRUE(root->isExpanded());
    for (int folder = 0; folder < kFlat; ++folder) {
        ASSERT_TRUE(root->child(folder)->isExpanded()) << folder;
    }
    EXPECT_EQ(pane.shownRows(), 1 + 2 * kFlat);
    EXPECT_LE(pane.rowsLaidOut, 3 * pane.shownRows());
}

// The window's events may delete the World View while its folders go in,
// while they open, and once they are open: the move stops there.
TEST_F(MainTreeReadTest, AWorldViewDeletedWhileItsFoldersOpenStopsTheMove) {
    for (const Moment& moment : moments()) {
        SCOPED_TRACE(moment.name);
        bool deleted = false;
        onEvents = [&] {
            if (const QTreeWidgetItem* root = movingRoot();
                root != nullptr && moment.reached(root)) {
                delete pane.takeTopLevelItem(0);
                deleted = true;
            }
        };
        EXPECT_EQ(mainTree.ReplaceFromXML(worldView()), 1);
        EXPECT_TRUE(deleted);
        EXPECT_EQ(pane.topLevelItemCount(), 0);
    }
}

// A stop (Stop, the program's exit) or the end of the fill asked for (a
// save, the exit) between two turns of the move ends it there: the World
// View shown before comes back, with its selection, and the read says it
// stopped. The move went on to its end, a large World View's for minutes
// after the program was told to end, and the selection was lost. The same
// read made again afterwards brings the whole World View in, its folders
// open.
TEST_F(MainTreeReadTest, AStopWhileTheFoldersGoInPutsTheWorldViewShownBack) {
    const struct {
        const char* how;
        std::function<void()> stop;
    } ways[] = {
        {"the cancel flag", [this] { services.cancelFlag = 1; }},
        {"the fill ended", [this] { mainTree.EndFill(CancelStopReason()); }},
    };
    for (const auto& way : ways) {
        for (const Moment& moment : moments()) {
            SCOPED_TRACE(std::string(way.how) + ", " + moment.name);
            pane.clear();
            QTreeWidgetItem* before = mainTree.AddRootItem(u"Before"_qs);
            QTreeWidgetItem* selected = mainTree.AddFolderItem(before, u"Selected"_qs);
            ASSERT_EQ(mainTree.SelectItem(selected, true), 1);
            bool stopped = false;
            onEvents = [&] {
                if (const QTreeWidgetItem* root = movingRoot();
                    !stopped && root != nullptr && moment.reached(root)) {
                    way.stop();
                    stopped = true;
                }
            };
            EXPECT_EQ(mainTree.ReplaceFromXML(worldView()), 0);
            services.cancelFlag = 0;
            EXPECT_TRUE(stopped);
            EXPECT_FALSE(mainTree.IsFilling());
            EXPECT_TRUE(mainTree.GetParseError().startsWith(u"stopped"))
                << mainTree.GetParseError().toStdString();
            ASSERT_EQ(pane.topLevelItemCount(), 1);
            EXPECT_EQ(pane.topLevelItem(0), before);
            EXPECT_TRUE(before->isExpanded());
            EXPECT_EQ(mainTree.GetLastSelection(), selected);
            EXPECT_EQ(pane.currentItem(), selected);

            onEvents = nullptr;
            ASSERT_EQ(mainTree.ReplaceFromXML(worldView()), 1) << "the read after the stop";
            EXPECT_FALSE(mainTree.IsBuilding());
            ASSERT_EQ(pane.topLevelItemCount(), 1);
            const QTreeWidgetItem* root = pane.topLevelItem(0);
            EXPECT_EQ(CTreeNode::NodeOf(root)->label(), u"W");
            ASSERT_EQ(root->childCount(), kFolders);
            EXPECT_TRUE(root->isExpanded());
            const QTreeWidgetItem* last = root->child(kFolders - 1);
            EXPECT_TRUE(last->isExpanded());
            EXPECT_EQ(last->childCount(), kServers);
        }
    }
}

// The World View shown closes, a slice at a time, before it goes aside; a
// stop meanwhile brings it back open as it was: each folder that was open
// open again, the closed one closed, every row laid out, the selection
// kept.
TEST_F(MainTreeReadTest, AStopWhileTheWorldViewShownClosesOpensItAsItWas) {
    // Each row the pane shows, from the top down.
    const auto shownRows = [this] {
        int rows = 0;
        for (QTreeWidgetItem* row = pane.topLevelItem(0); row != nullptr;
             row = pane.itemBelow(row)) {
            ++rows;
        }
        return rows;
    };
    // The root, its folders, their servers and the closed folder's row.
    constexpr int kRowsShown = 1 + kFolders + kFolders * kServers + 1;
    for (const int stoppingTurn : {1, kFolders * kServers / 2}) {
        SCOPED_TRACE(testing::Message() << "stopped at turn " << stoppingTurn << " of the closing");
        onEvents = nullptr;
        ASSERT_EQ(mainTree.ReplaceFromXML(worldView()), 1);
        QTreeWidgetItem* before = pane.topLevelItem(0);
        QTreeWidgetItem* selected = before->child(kFolders - 1)->child(kServers - 1);
        ASSERT_EQ(mainTree.SelectItem(selected, true), 1);
        ASSERT_EQ(shownRows(), kRowsShown);
        int closingTurns = 0;
        onEvents = [&] {
            if (mainTree.IsFilling() && pane.topLevelItem(0) == before && !before->isExpanded() &&
                ++closingTurns == stoppingTurn) {
                mainTree.EndFill(CancelStopReason());
            }
        };
        EXPECT_EQ(
            mainTree.ReplaceFromXML(u"<tree><root label='X'><folder label='g'/></root></tree>"_qs),
            0);
        EXPECT_EQ(closingTurns, stoppingTurn);
        ASSERT_EQ(pane.topLevelItemCount(), 1);
        ASSERT_EQ(pane.topLevelItem(0), before);
        EXPECT_TRUE(before->isExpanded());
        for (int folder = 0; folder < kFolders; ++folder) {
            EXPECT_TRUE(before->child(folder)->isExpanded()) << folder;
        }
        EXPECT_FALSE(before->child(0)->child(0)->isExpanded()) << "the closed folder";
        EXPECT_EQ(shownRows(), kRowsShown);
        EXPECT_EQ(pane.currentItem(), selected);
    }
}

// The program's exit stops a fill while the World View shown closes or
// after it went aside: it comes back whole, with its selection, for the
// exit to log out of and save, but nothing of it opens again, and no row
// is laid out again but those on the way to the selection. Each folder
// keeps the image that says it was open. Reopened, a flat million folders
// held the exit for seconds.
TEST_F(MainTreeReadTest, AnExitWhileAWorldViewGoesInBringsTheOneShownBackClosed) {
    struct Stop {
        std::string when;
        std::function<bool(const QTreeWidgetItem* before, int closingTurns)> reached;
    };
    const auto closingTurn = [this](int turn) {
        return [this, turn](const QTreeWidgetItem* before, int closingTurns) {
            return pane.topLevelItem(0) == before && closingTurns == turn;
        };
    };
    std::vector<Stop> stops{{"at the closing's first turn", closingTurn(1)},
                            {"half-way through the closing", closingTurn(kFolders * kServers / 2)}};
    for (const Moment& moment : moments()) {
        stops.push_back({std::string("the new one ") + moment.name,
                         [this, reached = moment.reached](const QTreeWidgetItem*, int) {
                             const QTreeWidgetItem* root = movingRoot();
                             return root != nullptr && reached(root);
                         }});
    }
    for (const Stop& stop : stops) {
        SCOPED_TRACE(stop.when);
        onEvents = nullptr;
        ASSERT_EQ(mainTree.ReplaceFromXML(
                      worldView().replace(u"<root label='W'>"_qs, u"<root label='B'>"_qs)),
                  1);
        QTreeWidgetItem* before = pane.topLevelItem(0);
        QTreeWidgetItem* selected = before->child(kFolders - 1)->child(kServers - 1);
        ASSERT_EQ(mainTree.SelectItem(selected, true), 1);
        QString shownBefore;
        mainTree.WriteXML(shownBefore, 0, nullptr);
        int closingTurns = 0;
        bool stopped = false;
        onEvents = [&] {
            if (!mainTree.IsFilling() || stopped) {
                return;
            }
            if (pane.topLevelItem(0) == before && !before->isExpanded()) {
                ++closingTurns;
            }
            if (stop.reached(before, closingTurns)) {
                stopped = true;
                pane.rowsLaidOut = 0;
                mainTree.EndFillForExit();
            }
        };
        EXPECT_EQ(mainTree.ReplaceFromXML(worldView()), 0);
        ASSERT_TRUE(stopped);
        EXPECT_EQ(mainTree.GetParseError(), ExitStopReason());
        ASSERT_EQ(pane.topLevelItemCount(), 1);
        ASSERT_EQ(pane.topLevelItem(0), before);
        QString shownAfter;
        mainTree.WriteXML(shownAfter, 0, nullptr);
        EXPECT_EQ(shownAfter, shownBefore);
        EXPECT_EQ(pane.currentItem(), selected);
        QCoreApplication::processEvents();
        // The root's rows and those of the selection's folder, opened to
        // show it.
        EXPECT_LE(pane.rowsLaidOut, (1 + kFolders) + (1 + kServers));
        for (int folder = 0; folder < kFolders; ++folder) {
            EXPECT_EQ(CTreeNode::NodeOf(before->child(folder))->image(), kImageFolderOpen)
                << folder;
        }
        EXPECT_NE(CTreeNode::NodeOf(before->child(0)->child(0))->image(), kImageFolderOpen)
            << "the closed folder";
    }
}

// A top item the user opens again while the World View shown closes closes
// again at the closing's next turn, its rows no longer shown: open, each
// folder the closing closed moved every row below it.
TEST_F(MainTreeReadTest, ATopItemOpenedWhileTheWorldViewShownClosesClosesAgain) {
    ASSERT_EQ(mainTree.ReplaceFromXML(worldView()), 1);
    QTreeWidgetItem* before = pane.topLevelItem(0);
    int closingTurns = 0;
    int turnsOpen = 0;
    onEvents = [&] {
        if (!mainTree.IsFilling() || pane.topLevelItem(0) != before) {
            return;
        }
        if (before->isExpanded()) {
            turnsOpen += closingTurns > 0 ? 1 : 0;
        } else if (++closingTurns == 2) {
            before->setExpanded(true);
        }
    };
    ASSERT_EQ(
        mainTree.ReplaceFromXML(u"<tree><root label='X'><folder label='g'/></root></tree>"_qs), 1);
    EXPECT_GT(closingTurns, 2);
    EXPECT_EQ(turnsOpen, 0) << "the top item stayed open over the closing's turns";
    EXPECT_EQ(CTreeNode::NodeOf(pane.topLevelItem(0))->label(), u"X");
}

// What runs between two turns of the closing (a server's reply) may delete
// an item of the World View shown that the closing is in or about to go
// into: the closing goes on past it, and the new World View comes in.
TEST_F(MainTreeReadTest, AnItemDeletedWhileTheWorldViewShownClosesIsPassedBy) {
    for (const int deletingTurn : {1, 2, 3}) {
        SCOPED_TRACE(testing::Message() << "deleted at turn " << deletingTurn << " of the closing");
        onEvents = nullptr;
        ASSERT_EQ(mainTree.ReplaceFromXML(worldView()), 1);
        const QTreeWidgetItem* before = pane.topLevelItem(0);
        int closingTurns = 0;
        onEvents = [&] {
            if (mainTree.IsFilling() && pane.topLevelItem(0) == before && !before->isExpanded() &&
                ++closingTurns == deletingTurn) {
                // The first folder, which holds a folder of its own.
                delete before->child(0);
            }
        };
        ASSERT_EQ(
            mainTree.ReplaceFromXML(u"<tree><root label='X'><folder label='g'/></root></tree>"_qs),
            1);
        EXPECT_GE(closingTurns, deletingTurn);
        ASSERT_EQ(pane.topLevelItemCount(), 1);
        EXPECT_EQ(CTreeNode::NodeOf(pane.topLevelItem(0))->label(), u"X");
    }
}

// A dialog opened while a World View goes in runs an event loop of its
// own until it closes: the fill goes on and ends meanwhile. It went on only
// once the dialog had closed, the pane empty until then.
TEST_F(MainTreeReadTest, AWorldViewGoesInWhileADialogOpenedMeanwhileRuns) {
    for (const Moment& moment : moments()) {
        SCOPED_TRACE(moment.name);
        bool dialogRan = false;
        bool inWhileItRan = false;
        onEvents = [&] {
            if (const QTreeWidgetItem* root = movingRoot();
                !dialogRan && root != nullptr && moment.reached(root)) {
                dialogRan = true;
                inWhileItRan = waitInEventLoop([&] { return !mainTree.IsBuilding(); });
            }
        };
        EXPECT_EQ(mainTree.ReplaceFromXML(worldView()), 1);
        EXPECT_TRUE(dialogRan);
        EXPECT_TRUE(inWhileItRan);
        const QTreeWidgetItem* root = pane.topLevelItem(0);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->childCount(), kFolders);
        EXPECT_TRUE(root->child(kFolders - 1)->isExpanded());
    }
}

// What the caller of a fill does once the World View is in is done where
// the fill ends, inside a dialog's loop opened meanwhile too, before that
// loop runs anything else; the windows hear of every end, the World View
// in or not. A loop that ran on after the fill had ended found the
// caller's work undone until it returned.
TEST_F(MainTreeReadTest, TheCallersWorkIsDoneWhereTheFillEnds) {
    RecordingTreeHost host;
    mainTree.SetHost(&host);
    const struct {
        const char* end;
        bool stop;
    } cases[] = {{"in", false}, {"stopped", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.end);
        host.fillsEnded = 0;
        int followUps = 0;
        bool inDialog = false;
        bool doneInDialog = false;
        onEvents = [&] {
            if (inDialog || !mainTree.IsFilling()) {
                return;
            }
            inDialog = true;
            // The dialog's loop: the fill ends in it, and what comes next
            // there finds the end seen to.
            doneInDialog = waitInEventLoop([&] {
                if (c.stop && mainTree.IsFilling()) {
                    mainTree.EndFill(CancelStopReason());
                }
                return !mainTree.IsFilling() && host.fillsEnded == 1 &&
                       followUps == (c.stop ? 0 : 1);
            });
        };
        const int in = mainTree.ReplaceFromXML(worldView(), [&] {
            EXPECT_FALSE(mainTree.IsFilling());
            EXPECT_EQ(host.fillsEnded, 0) << "the caller's work comes first";
            ++followUps;
        });
        EXPECT_EQ(in, c.stop ? 0 : 1);
        EXPECT_EQ(mainTree.FillWasStopped(), c.stop);
        EXPECT_TRUE(doneInDialog);
        EXPECT_EQ(followUps, c.stop ? 0 : 1);
        EXPECT_EQ(host.fillsEnded, 1);
    }
    mainTree.SetHost(nullptr);
}

// A thread that must find the World View whole (a script's) waits while
// one goes in, and goes on once it is in, or once it is told to stop.
TEST_F(MainTreeReadTest, AThreadWaitsWhileAWorldViewGoesIn) {
    std::atomic<bool> returned{false};
    std::atomic<bool> stop{false};
    std::thread waiter;
    // Whether the thread told to stop waited for the end.
    std::future<bool> waitedOn;
    int turnsWaited = 0;
    onEvents = [&] {
        if (!mainTree.IsFilling()) {
            return;
        }
        if (!waiter.joinable()) {
            waiter = std::thread([&] {
                mainTree.AwaitFillEnd({});
                returned = true;
            });
            waitedOn = std::async(std::launch::async, [&] {
                return mainTree.AwaitFillEnd([&] { return stop.load(); });
            });
            stop = true;
            // The World View goes on going in only once this turn ends: the
            // thread told to stop returns before, however late it starts.
            EXPECT_EQ(waitedOn.wait_for(scaledWait(std::chrono::seconds(10))),
                      std::future_status::ready)
                << "told to stop while the World View goes in";
        }
        EXPECT_FALSE(returned) << "while the World View goes in";
        ++turnsWaited;
    };
    ASSERT_EQ(mainTree.ReplaceFromXML(worldView()), 1);
    ASSERT_TRUE(waiter.joinable());
    waiter.join();
    EXPECT_TRUE(returned);
    EXPECT_GT(turnsWaited, 1);
    EXPECT_FALSE(waitedOn.get()) << "told to stop";
}

// Nesting is bounded when read, so a saved World View is written, read back
// and destroyed in time and stack space in proportion to its items.
TEST_F(TreeWriterTest, NestingIsBoundedWhenAWorldViewIsRead) {
    const auto nested = [](int depth) {
        return u"<tree><root label='W'>"_qs + u"<folder label='x'>"_qs.repeated(depth) +
               u"</folder>"_qs.repeated(depth) + u"</root></tree>"_qs;
    };
    const int deepest = static_cast<int>(CWireXmlReader::kMaxElementDepth) - 2;
    ASSERT_EQ(tree.ReplaceFromXML(nested(deepest)), 1);
    const QString saved = written();
    ASSERT_EQ(tree.ReplaceFromXML(saved), 1);
    EXPECT_EQ(written(), saved);

    EXPECT_EQ(tree.ReplaceFromXML(nested(100000)), 0);
    EXPECT_TRUE(tree.GetParseError().contains(u"nested more than"_qs))
        << tree.GetParseError().toStdString();
    EXPECT_EQ(written(), saved) << "the World View read before stays";
}

TEST_F(TreeWriterTest, LabelsWithLineBreaksAndControlCharactersStayReadable) {
    QTreeWidgetItem* root = tree.AddRootItem(u"W"_qs);
    tree.AddFolderItem(root,
                       u"two\nlines\tand\x01"
                       u"bell"_qs);
    const QString text = written();
    ASSERT_EQ(load(text), 1);
    EXPECT_EQ(record(at({0}))->GetLabel(), u"two\nlines\tandbell");
}

TEST_F(TreeWriterTest, ServerWithoutTypeIsWrittenAsNotLoggedIn) {
    ASSERT_EQ(load(u"<tree><root label='W'><system label='s'/></root></tree>"_qs), 1);
    EXPECT_TRUE(written().contains(u"server-type='.'"_qs));
    EXPECT_FALSE(written().contains(QChar(0)));
}

TEST_F(TreeWriterTest, ServerSubtreeAndModifiedMarkAreNeverWritten) {
    ASSERT_EQ(
        load(u"<tree><root label='World View'><system label='s' hostname='h'/></root></tree>"_qs),
        1);
    QTreeWidgetItem* server = at({0});
    connection(server)->User = u"admin"_qs;
    connection(server)->Password = u"secret"_qs;
    ASSERT_EQ(
        tree.AddItemsFromXML(
            u"<tree><item label='panel' panel-type='list'/><item label='Nodes' tree-url='/n'/>"
            u"</tree>"_qs,
            server),
        1);
    ASSERT_EQ(server->childCount(), 1);
    tree.SetModified();
    ASSERT_EQ(at({})->text(0), u"World View  *");
    EXPECT_EQ(written(),
              u"<tree>\n"
              u"  <root label='World View'>\n"
              u"    <system label='s' server-type='.' hostname='h' web-port='80' protocol='http'>\n"
              u"    </system>\n"
              u"  </root>\n"
              u"</tree>\n");
}

TEST_F(TreeWriterTest, OneItemIsWrittenAtTheGivenDepth) {
    QTreeWidgetItem* root = tree.AddRootItem(u"W"_qs);
    QTreeWidgetItem* folder = tree.AddFolderItem(root, u"F"_qs);
    QString out;
    tree.WriteXML(out, 0, folder);
    EXPECT_EQ(out, u"<folder label='F'>\n</folder>\n");
}

}  // namespace
