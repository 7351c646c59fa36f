#include "app/appfixture.h"
#include "app/theappservices.h"
#include "frame/cmdui.h"
#include "frame/mainframe.h"
#include "resources/menus.h"
#include "support/eventloopwait.h"
#include "support/fakeloginreplies.h"
#include "tree/leftview.h"
#include "tree/mytree.h"
#include "tree/treenode.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <chrono>

#include <unistd.h>

namespace {

const QByteArray kWorldView =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<tree>\n"
    "  <root label='World View'>\n"
    "    <folder label='Lab'>\n"
    "      <system label='Alpha' server-type='.' hostname='alpha' web-port='8080' "
    "protocol='http'>\n"
    "      </system>\n"
    "    </folder>\n"
    "  </root>\n"
    "</tree>\n";

// The application with its own World View model behind start-up and exit,
// not the recording stand-ins.
class WorldViewStartupTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        useProgramServices();
        worldView = writeFile(QStringLiteral("views/lab.zwv"), kWorldView);
        writeFile(QStringLiteral(".config/Zorvic/QVX/Quillex.ini"),
                  "ZWV=" + worldView.toUtf8() + '\n');
    }

    QStringList labelsBelow(const QTreeWidgetItem* item) const {
        QStringList labels;
        for (int i = 0; i < item->childCount(); ++i) {
            labels << item->child(i)->text(0);
        }
        return labels;
    }

    // Starts, changes the World View, closes the window and answers the
    // save question.
    void exitAfterAddingAFolder(int answer) {
        ASSERT_TRUE(app->InitInstance({}));
        CMyTree& tree = app->Tree();
        tree.AddFolderItem(tree.GetRootItem(), QStringLiteral("Added"));
        tree.SetModified();
        boxAnswer = answer;
        app->MainFrame()->close();
        ASSERT_EQ(boxes.size(), 1U);
        EXPECT_EQ(boxes[0].type, kPopupYesNo);
    }

    QString worldView;
};

TEST_F(WorldViewStartupTest, StartRestoresTheRememberedWorldViewIntoThePane) {
    ASSERT_TRUE(app->InitInstance({}));
    EXPECT_TRUE(boxes.empty()) << "no first-run introduction";
    const QTreeWidget* pane = app->MainFrame()->GetLeftView();
    ASSERT_EQ(pane->topLevelItemCount(), 1);
    const QTreeWidgetItem* root = pane->topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("World View"));
    ASSERT_EQ(labelsBelow(root), QStringList{QStringLiteral("Lab")});
    EXPECT_EQ(labelsBelow(root->child(0)), QStringList{QStringLiteral("Alpha")});
}

// The locator shown when the program last ended comes back, although
// selecting the restored server or root shows a locator of its own first.
TEST_F(WorldViewStartupTest, StartShowsTheLocatorOfTheLastSession) {
    writeFile(QStringLiteral(".config/Zorvic/QVX/Quillex.ini"),
              "ZWV=" + worldView.toUtf8() + "\nCurrentCurl=||World View|Lab\n");
    ASSERT_TRUE(app->InitInstance({}));
    CMyTree& tree = app->Tree();
    QTreeWidgetItem* lab = tree.GetRootItem()->child(0);
    EXPECT_TRUE(waitInEventLoop([&] { return tree.GetSelectedItem() == lab; }, 10000));
    EXPECT_EQ(app->Prefs().GetString(QStringLiteral("CurrentCurl")), tree.GetFullCurl(lab));
}

// A World View named on the command line that cannot be read is said so in
// a box, which tells where a damaged one breaks off; the program goes on
// with the World View it restored.
TEST_F(WorldViewStartupTest, AnUnreadableCommandLineWorldViewIsShownAsSuch) {
    const struct {
        const char* name;
        QByteArray content;
        QString detail;
    } cases[] = {
        {"garbage", QByteArray("\xda\x12\xe8\x05\xd8\x94\xd2*\x00\x01", 10), QString()},
        {"cut short", kWorldView.left(kWorldView.indexOf("</system>")),
         QStringLiteral("no element found at line 6, column 6")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        newApp();
        useProgramServices();
        boxes.clear();
        const QString named = writeFile(QStringLiteral("views/named.zwv"), c.content);
        ASSERT_TRUE(app->InitInstance({named}));
        ASSERT_EQ(boxes.size(), 1U);
        EXPECT_EQ(boxes[0].type, kPopupWarning);
        EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Not a World View: ") + named))
            << boxes[0].text.toStdString();
        EXPECT_TRUE(boxes[0].text.contains(c.detail)) << boxes[0].text.toStdString();
        EXPECT_EQ(app->Prefs().GetString(QStringLiteral("ZWV")), worldView);
        EXPECT_EQ(app->Tree().GetMyItem(app->Tree().RootLevel())->GetLabel(), u"World View");
    }
}

TEST_F(WorldViewStartupTest, ACommandLineWorldViewBecomesTheCurrentOne) {
    const QString other = writeFile(QStringLiteral("views/other.zwv"),
                                    "<tree>\n  <root label='Other'>\n  </root>\n</tree>\n");
    ASSERT_TRUE(app->InitInstance({other}));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(app->Prefs().GetString(QStringLiteral("ZWV")), other);
    EXPECT_EQ(app->Tree().GetMyItem(app->Tree().RootLevel())->GetLabel(), u"Other");
}

// A pipe named on the command line (a shell's "<(...)"), whose bytes are
// gone once read: its bytes are read once, tell a World View from a script,
// and are the ones taken. A World View so read is never made the current
// one, nor a recent one: the next start would read the pipe again.
class CommandLinePipeTest : public WorldViewStartupTest {
protected:
    // A pipe holding the bytes, its writer closed; its path names the read
    // end, as a shell's does.
    QString pipeHolding(const QByteArray& bytes) {
        int ends[2] = {-1, -1};
        EXPECT_EQ(::pipe(ends), 0);
        EXPECT_EQ(::write(ends[1], bytes.constData(), static_cast<size_t>(bytes.size())),
                  bytes.size());
        ::close(ends[1]);
        readEnd = ends[0];
        return QStringLiteral("/proc/self/fd/%1").arg(readEnd);
    }
    void TearDown() override {
        ::close(readEnd);
        WorldViewStartupTest::TearDown();
    }
    int readEnd = -1;
};

TEST_F(CommandLinePipeTest, AWorldViewThroughAPipeOfAnyNameIsShownButNotKept) {
    const QString pipe = pipeHolding(
        "<tree>\n  <root label='Piped'>\n    <folder label='Lab'>\n    </folder>\n"
        "  </root>\n</tree>\n");
    ASSERT_TRUE(app->InitInstance({pipe}));
    EXPECT_TRUE(boxes.empty()) << boxes[0].text.toStdString();
    const QTreeWidgetItem* root = app->MainFrame()->GetLeftView()->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(CTreeNode::NodeOf(root)->label(), u"Piped");
    EXPECT_EQ(labelsBelow(root), QStringList{QStringLiteral("Lab")});
    EXPECT_EQ(app->Prefs().GetString(QStringLiteral("ZWV")), worldView);
    EXPECT_TRUE(app->Prefs().GetString(QStringLiteral("ZWV:") + pipe).isEmpty());
    // It has no file: saving it must not write over the World View current
    // before.
    EXPECT_TRUE(app->MainFrame()->NewWorldViewUnsaved());
}

TEST_F(CommandLinePipeTest, AScriptThroughAPipeRunsItsLines) {
    const QString pipe = pipeHolding("# set through a pipe\nsetpreference:Piped=yes\n");
    EXPECT_FALSE(app->InitInstance({pipe}));
    EXPECT_TRUE(boxes.empty()) << boxes[0].text.toStdString();
    EXPECT_EQ(app->Prefs().GetString(QStringLiteral("Piped")), u"yes");
}

// The actions a start dispatches carry no list of their own, and the log
// says nothing of one missing.
TEST_F(WorldViewStartupTest, AStartLogsNoMissingListWarning) {
    ASSERT_TRUE(app->InitInstance({}));
    const QByteArray log = readFile(settingsFolder() + QStringLiteral("/Quillex.log"));
    EXPECT_FALSE(log.contains("NULL pProps")) << log.toStdString();
}

// A World View of `servers` servers in folders of a hundred.
QByteArray largeWorldView(int servers) {
    QByteArray text = "<tree>\n  <root label='World View'>\n";
    constexpr int kServersPerFolder = 100;
    for (int server = 0; server < servers; ++server) {
        if (server % kServersPerFolder == 0) {
            text += server == 0 ? "" : "    </folder>\n";
            text += "    <folder label='Site " + QByteArray::number(server / kServersPerFolder) +
                    "'>\n";
        }
        const QByteArray number = QByteArray::number(server);
        text += "      <system label='node-" + number + "' server-type='Q' hostname='h" + number +
                "' web-port='8080' protocol='http'>\n      </system>\n";
    }
    return text + "    </folder>\n  </root>\n</tree>\n";
}

// How a large World View comes into the pane.
enum class LargeLoad { AtStartUp, ByFileOpen };

constexpr int kLargeServers = 20000;
// Its items: the root, a folder a hundred servers and the servers.
constexpr int kLargeItems = 1 + kLargeServers / 100 + kLargeServers;

// A World View of 20,000 servers, and a turn of the event loop counted
// whenever it comes while the pane's tree is being read, and while its
// folders open in the pane.
class LargeWorldViewTest : public WorldViewStartupTest {
protected:
    void SetUp() override {
        WorldViewStartupTest::SetUp();
        large = writeFile(QStringLiteral("views/large.zwv"), largeWorldView(kLargeServers));
        turn.setInterval(0);
        QObject::connect(&turn, &QTimer::timeout, [this] {
            if (app->Tree().IsBuilding()) {
                ++turnsWhileLoading;
                shownWhileLoading = shownWhileLoading || app->MainFrame()->isVisible();
                turnsWhileOpening += partlyOpenInThePane() ? 1 : 0;
                if (closeWhileLoading) {
                    app->MainFrame()->close();
                }
            }
        });
    }

    // Start-up restores the large World View.
    void rememberLarge() {
        writeFile(QStringLiteral(".config/Zorvic/QVX/Quillex.ini"), "ZWV=" + large.toUtf8() + '\n');
    }

    // Whether the pane shows the large World View's folders, the first of
    // them open, not all of them yet.
    bool partlyOpenInThePane() const {
        const QTreeWidgetItem* top = app->MainFrame()->GetLeftView()->topLevelItem(0);
        const int folders = top != nullptr ? top->childCount() : 0;
        return folders == kLargeServers / 100 && top->isExpanded() &&
               top->child(0)->text(0) == u"Site 0" && top->child(0)->isExpanded() &&
               !top->child(folders - 1)->isExpanded();
    }

    QString large;
    QTimer turn;
    int turnsWhileLoading = 0;
    int turnsWhileOpening = 0;
    bool shownWhileLoading = false;
    bool closeWhileLoading = false;
};

class LargeWorldViewLoadTest : public LargeWorldViewTest,
                               public testing::WithParamInterface<LargeLoad> {};

// Reading a large World View takes seconds; the window shows and its events
// run after every slice of the read, at start-up as for a file opened later,
// not now and then.
TEST_P(LargeWorldViewLoadTest, TheWindowRunsWhileItLoads) {
    // Every slice a turn of its own: the events must run between each two.
    app->Tree().SetTurnTime(std::chrono::milliseconds(0));
    if (GetParam() == LargeLoad::AtStartUp) {
        rememberLarge();
        turn.start();
        ASSERT_TRUE(app->InitInstance({}));
    } else {
        ASSERT_TRUE(app->InitInstance({}));
        turn.start();
        ASSERT_EQ(app->WorldViewFile().OpenWorldView(large), 1);
    }
    turn.stop();
    EXPECT_GE(turnsWhileLoading, kLargeItems / CMyTree::kSliceItems);
    // The folders open in the pane in slices too.
    EXPECT_GT(turnsWhileOpening, 0);
    EXPECT_TRUE(shownWhileLoading);
    EXPECT_EQ(app->MainFrame()->GetLeftView()->topLevelItem(0)->childCount(), 200);
}

INSTANTIATE_TEST_SUITE_P(Loads, LargeWorldViewLoadTest,
                         testing::Values(LargeLoad::AtStartUp, LargeLoad::ByFileOpen),
                         [](const testing::TestParamInfo<LargeLoad>& info) {
                             return info.param == LargeLoad::AtStartUp ? "AtStartUp" : "ByFileOpen";
                         });

// The folders that open as a World View goes into the pane keep their
// items lean: the pane made each one's record as it opened, which held a
// large World View's open folders twice over.
TEST_F(LargeWorldViewTest, FoldersOpenedAsTheWorldViewGoesInMakeNoRecords) {
    // A server selected at start-up: the root's list of folders, which
    // shows their records, is not shown.
    writeFile(QStringLiteral(".config/Zorvic/QVX/Quillex.ini"),
              "ZWV=" + large.toUtf8() + "\nCurrentServer=h150:8080\n");
    ASSERT_TRUE(app->InitInstance({}));
    const QTreeWidgetItem* top = app->MainFrame()->GetLeftView()->topLevelItem(0);
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->childCount(), kLargeServers / 100);
    int made = 0;
    for (int i = 0; i < top->childCount(); ++i) {
        ASSERT_TRUE(top->child(i)->isExpanded()) << i;
        made += CTreeNode::NodeOf(top->child(i))->madeRecord() != nullptr ? 1 : 0;
    }
    // The selected server's folder may have its record: the selection asks it.
    EXPECT_LE(made, 1);
}

// A window closed while start-up reads its World View ends the program: the
// rest of the file is not read, no first-run box or new World View follows,
// and the remembered World View stays the current one.
TEST_F(LargeWorldViewTest, ACloseWhileStartUpLoadsItEndsStartUp) {
    rememberLarge();
    closeWhileLoading = true;
    turn.start();
    EXPECT_FALSE(app->InitInstance({}));
    turn.stop();
    EXPECT_FALSE(app->IsUp());
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(app->MainFrame()->GetLeftView()->topLevelItem(0)->childCount(), 0);
    EXPECT_EQ(app->Prefs().GetString(QStringLiteral("ZWV")), large);
    EXPECT_TRUE(
        readFile(settingsFolder() + QStringLiteral("/Quillex.ini")).contains(large.toUtf8()));
}

// The moments of a World View's fill that anything else may come at: while
// its document is read, the World View shown before still in the pane, and
// while its items move in, the one shown before set aside.
struct FillMoment {
    const char* name;
    bool itemsMoveIn;
};
constexpr FillMoment kFillMoments[] = {{"being read", false}, {"moving in", true}};

// An exit that comes while another World View goes in acts on the World
// View shown before, which the file and the changes belong to: the World
// View half moved in was written over that file on Yes.
TEST_F(LargeWorldViewTest, AnExitWhileAnotherWorldViewGoesInSavesTheOneShownBefore) {
    for (const FillMoment& moment : kFillMoments) {
        SCOPED_TRACE(moment.name);
        newApp();
        useProgramServices();
        writeFile(QStringLiteral("views/lab.zwv"), kWorldView);
        ASSERT_TRUE(app->InitInstance({}));
        CMyTree& tree = app->Tree();
        tree.SetTurnTime(std::chrono::milliseconds(0));
        const QTreeWidgetItem* shown = tree.GetRootItem();
        tree.AddFolderItem(tree.GetRootItem(), QStringLiteral("Added"));
        tree.SetModified();
        boxAnswer = kAnswerYes;
        boxes.clear();
        bool closed = false;
        QTimer closer;
        closer.setInterval(0);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            const bool moving = tree.GetRootItem() != shown;
            if (!closed && tree.IsBuilding() && moving == moment.itemsMoveIn) {
                closed = true;
                app->MainFrame()->close();
            }
        });
        closer.start();
        EXPECT_FALSE(app->MainFrame()->OpenWorldViewFile(large));
        closer.stop();
        ASSERT_TRUE(closed);
        const QByteArray saved = readFile(worldView);
        EXPECT_TRUE(saved.contains("label='Added'")) << saved.toStdString();
        EXPECT_FALSE(saved.contains("Site 0")) << "the World View half moved in was saved";
        ASSERT_EQ(boxes.size(), 1U) << "only the save question";
        EXPECT_EQ(boxes[0].type, kPopupYesNo);
        EXPECT_EQ(tree.GetRootItem(), shown);
    }
}

// While a World View goes in, the commands that would change or write the
// World View half moved in are not offered, nor carried out from a key;
// once it is in they are again.
TEST_F(LargeWorldViewTest, CommandsThatChangeOrWriteTheWorldViewWaitWhileOneGoesIn) {
    const int waiting[] = {kNewWorldViewCommand,     kSaveWorldViewCommand,
                           kSaveWorldViewAsCommand,  kOpenWorldViewCommand,
                           CLeftView::kNewServer,    CLeftView::kNewFolder,
                           CLeftView::kDeleteFolder, CLeftView::kRenameFolder};
    ASSERT_TRUE(app->InitInstance({}));
    CMainFrame& frame = *app->MainFrame();
    CMyTree& tree = app->Tree();
    tree.SetTurnTime(std::chrono::milliseconds(0));
    const QTreeWidgetItem* shown = tree.GetRootItem();
    tree.SetModified();
    const auto offered = [&frame](int command) {
        CCmdUI state;
        frame.UpdateCommandUI(command, state, false);
        return state.enabled;
    };
    QStringList offeredWhileMoving;
    int itemsWhileMoving = -1;
    bool looked = false;
    QTimer look;
    look.setInterval(0);
    QObject::connect(&look, &QTimer::timeout, [&] {
        QTreeWidgetItem* root = tree.GetRootItem();
        if (looked || !tree.IsBuilding() || root == shown || root == nullptr ||
            root->childCount() == 0) {
            return;
        }
        looked = true;
        for (const int command : waiting) {
            if (offered(command)) {
                offeredWhileMoving << QString::number(command);
            }
        }
        tree.SelectItem(root->child(0), false);
        itemsWhileMoving = root->childCount();
        frame.OnCommand(kSaveWorldViewCommand);
        frame.OnCommand(CLeftView::kDeleteFolder);
        EXPECT_EQ(root->childCount(), itemsWhileMoving);
    });
    look.start();
    ASSERT_TRUE(frame.OpenWorldViewFile(large));
    look.stop();
    ASSERT_TRUE(looked);
    EXPECT_TRUE(offeredWhileMoving.isEmpty()) << offeredWhileMoving.join(u' ').toStdString();
    EXPECT_EQ(readFile(worldView), kWorldView) << "saved while it went in";
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(tree.GetRootItem()->childCount(), kLargeServers / 100);
    for (const int command :
         {int{kNewWorldViewCommand}, int{kOpenWorldViewCommand}, int{kSaveWorldViewAsCommand},
          int{CLeftView::kNewServer}, int{CLeftView::kNewFolder}}) {
        EXPECT_TRUE(offered(command)) << command << " once the World View is in";
    }
}

// The mark after the root's text shows the user's changes only: a World
// View going in is none. The root read "World View  *" while one went in,
// and Tools > Options opened meanwhile asked whether to save changes the
// user never made.
TEST_F(LargeWorldViewTest, AWorldViewGoingInIsNoChangeOfTheUsers) {
    ASSERT_TRUE(app->InitInstance({}));
    CMainFrame& frame = *app->MainFrame();
    CMyTree& tree = app->Tree();
    tree.SetTurnTime(std::chrono::milliseconds(0));
    const QTreeWidgetItem* shown = tree.GetRootItem();
    QStringList marked;
    bool modified = false;
    bool optionsOpened = false;
    // The dialog runs its loop inside the look's turn, where only another
    // timer comes.
    QTimer closer;
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialog->reject();
        }
    });
    closer.start();
    QTimer look;
    look.setInterval(0);
    QObject::connect(&look, &QTimer::timeout, [&] {
        const QTreeWidgetItem* root = tree.GetRootItem();
        if (!tree.IsBuilding() || root == shown || root == nullptr) {
            return;
        }
        modified = modified || tree.IsModified();
        if (root->text(0).endsWith(CMyTree::kModifiedMark)) {
            marked << root->text(0);
        }
        if (!optionsOpened) {
            optionsOpened = true;
            frame.OnCommand(CTheAppServices::kOptionsCommand);
        }
    });
    look.start();
    ASSERT_TRUE(frame.OpenWorldViewFile(large));
    look.stop();
    ASSERT_TRUE(optionsOpened);
    EXPECT_TRUE(marked.isEmpty()) << marked.first().toStdString();
    EXPECT_FALSE(modified);
    EXPECT_TRUE(boxes.empty()) << boxes[0].text.toStdString();
    EXPECT_FALSE(tree.GetRootItem()->text(0).endsWith(CMyTree::kModifiedMark));
}

TEST_F(WorldViewStartupTest, ExitKeepsTheFileWhenTheUserDeclinesToSave) {
    exitAfterAddingAFolder(kAnswerNo);
    EXPECT_EQ(readFile(worldView), kWorldView);
}

TEST_F(WorldViewStartupTest, ExitSavesUnsavedChangesOnYes) {
    exitAfterAddingAFolder(kAnswerYes);
    EXPECT_TRUE(readFile(worldView).contains("label='Added'"));
}

}  // namespace

// With "AutoLogin" set, start-up logs in to the remembered current server.
class AutoLoginStartupTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        ASSERT_TRUE(server.IsListening());
        fakelogin::ScriptLoggingIn(server);
        useProgramServices();
        const QByteArray port = QByteArray::number(server.Port());
        const QString worldView =
            writeFile(QStringLiteral("views/auto.zwv"),
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tree><root label='World View'>"
                      "<system label='Home' server-type='.' hostname='127.0.0.1' web-port='" +
                          port + "' protocol='http'></system></root></tree>\n");
        writeFile(QStringLiteral(".config/Zorvic/QVX/Quillex.ini"),
                  "ZWV=" + worldView.toUtf8() + "\nCurrentServer=127.0.0.1:" + port +
                      "\nAutoLogin=1\nSCAuthentication=0\n");
    }
    FakeVelnixServer server;
};

TEST_F(AutoLoginStartupTest, StartLogsInToTheCurrentServer) {
    ASSERT_TRUE(app->InitInstance({}));
    EXPECT_FALSE(fakelogin::RequestsOf(server, fakelogin::kLoginQuery).empty());
    CMyTree& tree = app->Tree();
    QTreeWidgetItem* home = tree.GetRootItem()->child(0);
    ASSERT_NE(home, nullptr);
    ASSERT_NE(tree.GetSystem(home), nullptr);
    EXPECT_TRUE(tree.GetSystem(home)->LoggedIn);
}
