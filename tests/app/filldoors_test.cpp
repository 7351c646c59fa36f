// Every door a command comes through, tried while a World View goes in: the
// program's own window with its own services, File > Open of a World View,
// and, once a phase of its fill is under way, a nested loop of one kind held
// open while every command of the menus, bars and keys, the World View
// pane's keys and label editor, a drop, the About box's login to all servers
// and a script are started inside it, one after the other. Boxes are
// answered only once the fill has ended and the disposer has had its turns.
// No door may show a box or a label editor while the fill runs; the World
// View that went in must be whole, with nothing of the one shown before in
// it, and neither World View file may have been written.

#include "app/actionrunner.h"
#include "app/appaboutsite.h"
#include "app/appfixture.h"
#include "dialogs/progressbar.h"
#include "frame/menubar.h"
#include "frame/qvxtoolbar.h"
#include "frame/searchtoolbar.h"
#include "frame/statusbar.h"
#include "framework/kprops.h"
#include "resources/menus.h"
#include "support/eventloopwait.h"
#include "support/fakeloginreplies.h"
#include "support/fakevelnixserver.h"
#include "support/urlcatcher.h"
#include "tree/itemdisposer.h"
#include "tree/treedragdrop.h"
#include "tree/treenode.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <utility>

#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The folders of the World View that goes in: as many turns of its fill
// open them, and as many more find them again, for the doors to come in.
constexpr int kSites = 200;
// How many turns of the event loop the disposer has once the fill ended,
// before the boxes are answered: it needs one.
constexpr int kDisposerTurns = 50;
// The bound of a wait for all to settle: the table runs under valgrind's
// memcheck too, some forty times slower.
constexpr int kSettleMs = 600000;

// The phase of the fill the doors come in.
enum class Phase {
    // The World View is read; the one shown before is still in the pane.
    Read,
    // Its items move into the pane; the one shown before is set aside.
    MoveIn,
};

// The nested loop held open while they come.
enum class Loop { Box, ProgressBarStart, ScriptSleep, LoginWait };

struct FillCase {
    Phase phase;
    Loop loop;
    const char* name;
};

void PrintTo(const FillCase& fillCase, std::ostream* out) {
    *out << fillCase.name;
}

QByteArray sitesHead() {
    QByteArray text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tree>\n"
        "  <root label='World View'>\n";
    for (int site = 0; site < kSites; ++site) {
        const QByteArray number = QByteArray::number(site);
        text += "    <folder label='Site " + number + "'>\n      <system label='node-" + number +
                "' server-type='Q' hostname='h" + number +
                "' web-port='8080' protocol='http'>\n      </system>\n    </folder>\n";
    }
    return text;
}

// The box that holds a loop open while the doors come in.
const QString kHeldBox = QStringLiteral("A World View goes in.");
// Help goes on while a World View goes in; with no server selected, as
// while its items move in, it says it has none to ask.
const QString kNoServerHelp =
    QStringLiteral("Quillet is unable to find an associated server help file.");

const QByteArray kSitesTail = "  </root>\n</tree>\n";

// The pane's items below the item, one line each, indented by depth.
QString describe(const QTreeWidgetItem* item, int depth = 0) {
    QString text = QString(depth, u' ') + item->text(0) + u'\n';
    for (int i = 0; i < item->childCount(); ++i) {
        text += describe(item->child(i), depth + 1);
    }
    return text;
}

class FillDoorsTest : public AppFixture, public ::testing::WithParamInterface<FillCase> {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        ASSERT_TRUE(server.IsListening());
        fakelogin::ScriptCmiLogAndCancel(server);
        FakeVelnixServer::Reply login = FakeVelnixServer::Reply::Xml(FakeLoginReply{}.Xml());
        login.holdReply = true;
        login.holdLimit = std::chrono::seconds(600);
        server.Script(FakeVelnixServer::kServicesPath, fakelogin::kLoginQuery, login);
        const QByteArray port = QByteArray::number(server.Port());
        shownContent =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tree>\n"
            "  <root label='World View'>\n    <folder label='Lab'>\n"
            "      <system label='Alpha' server-type='.' hostname='127.0.0.1' "
            "web-port='" +
            port +
            "' protocol='http'>\n      </system>\n    </folder>\n"
            "    <folder label='Old'>\n    </folder>\n  </root>\n</tree>\n";
        shownFile = writeFile(QStringLiteral("views/lab.zwv"), shownContent);
        writeFile(QStringLiteral(".config/Zorvic/QVX/Quillex.ini"),
                  "ZWV=" + shownFile.toUtf8() + "\nAskStorePass=0\n");
        useProgramServices();
        // A new instance starts nothing.
        app->SetModulePath(writeFile(QStringLiteral("starter.sh"), "#!/bin/sh\n"));
        QFile::setPermissions(app->ModulePath(), QFile::ReadOwner | QFile::ExeOwner);
        app->Popups().SetPresenter([this](QWidget*, const QString&, const QString& text, int type) {
            boxes.push_back({text, type, QString()});
            if (app->Tree().IsFilling() && text != kHeldBox && !text.startsWith(kNoServerHelp)) {
                seen << doorOpening() + QStringLiteral(": a box, ") + text;
            }
            EXPECT_TRUE(waitInEventLoop([this] { return settled(); }, kSettleMs))
                << "a box waited for ever: " << text.toStdString();
            return type == kPopupYesNo || type == kPopupYesNoCancel ? int{kAnswerYes} : 1;
        });
        // Turns of the event loop since the fill ended.
        turns.setInterval(0);
        QObject::connect(&turns, &QTimer::timeout, [this] {
            turnsSinceFill = app->Tree().IsFilling() ? 0 : turnsSinceFill + 1;
        });
        turns.start();
        // Dialogs and menus close as soon as they show; they ran their loop.
        closer.setInterval(5);
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                dialog->reject();
            } else if (QWidget* popup = QApplication::activePopupWidget()) {
                popup->close();
            }
        });
        closer.start();
        ASSERT_TRUE(app->InitInstance({}));
        frame = app->MainFrame();
        app->Tree().SetTurnTime(std::chrono::milliseconds(0));
    }

    void TearDown() override {
        if (writer >= 0) {
            ::close(writer);
        }
        turns.stop();
        closer.stop();
        AppFixture::TearDown();
    }

    // The fill has ended, the disposer has had its turns, and every door
    // has been tried.
    bool settled() const {
        return next >= doors.size() && !app->Tree().IsFilling() && turnsSinceFill >= kDisposerTurns;
    }

    // The World View of the Lab shown, with its server "Alpha" selected,
    // as the user had it before opening another.
    void showLab() {
        app->SetContextHelpMode(false);
        ASSERT_TRUE(frame->OpenWorldViewFile(shownFile));
        CMyTree& tree = app->Tree();
        // Set aside while the other goes in, the server stays until the
        // fill's end.
        alpha = tree.FindItemByName(QStringLiteral("Alpha"), nullptr);
        ASSERT_NE(alpha, nullptr);
        ASSERT_EQ(tree.SelectItem(alpha, true), 1);
        shownRootId = CTreeNode::ItemIdOf(tree.GetRootItem());
        ASSERT_TRUE(waitInEventLoop([this] { return settled(); }, kSettleMs));
        boxes.clear();
        seen.clear();
    }

    QString doorOpening() const { return opening.isEmpty() ? QStringLiteral("no door") : opening; }

    // Whether the fill is in the phase.
    bool inPhase(Phase phase) const {
        CMyTree& tree = app->Tree();
        if (!tree.IsFilling()) {
            return false;
        }
        const bool shownThere = CTreeNode::ItemIdOf(tree.GetRootItem()) == shownRootId;
        return phase == Phase::Read ? shownThere : !shownThere && tree.GetRootItem() != nullptr;
    }

    // The commands of the main window a user reaches: its menus with their
    // submenus, each prepared as it opens, the Actions button's menu, the
    // bars' buttons, the keys and the World View pane's popup. Exit and
    // Stop are left out, each ending the fill as it should, and so is the
    // preferences panel, which fails for a server not logged in: its error
    // ends the work under way, the fill too, as Stop does.
    std::set<unsigned> reachableCommands() {
        std::set<unsigned> ids;
        const std::function<void(QMenu*)> walk = [&](QMenu* menu) {
            Q_EMIT menu->aboutToShow();
            for (QAction* action : menu->actions()) {
                if (action->menu() != nullptr) {
                    walk(action->menu());
                } else {
                    ids.insert(MenuCommandId(action));
                }
            }
        };
        for (QAction* title : frame->MenuBar().actions()) {
            walk(title->menu());
        }
        walk(frame->StandardBar().ActionsMenu());
        for (const QToolBar* bar : {static_cast<QToolBar*>(&frame->StandardBar()),
                                    static_cast<QToolBar*>(&frame->NavigationBar()),
                                    static_cast<QToolBar*>(&frame->FilterBar())}) {
            for (const QAction* action : bar->actions()) {
                ids.insert(MenuCommandId(action));
            }
        }
        for (const QAction* action : frame->actions()) {
            ids.insert(MenuCommandId(action));
        }
        QMenu popup;
        if (frame->GetLeftView()->BuildPopupMenu(popup, app->Tree().GetSelectedItem())) {
            walk(&popup);
        }
        for (const unsigned left : {0U, unsigned{kExitCommand}, unsigned{kStopCommand},
                                    unsigned{kPreferencesPanelCommand}}) {
            ids.erase(left);
        }
        return ids;
    }

    // A key pressed in the World View pane.
    void pressInPane(int key) {
        QWidget* pane = frame->GetLeftView();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(pane, &press);
        QApplication::sendEvent(pane, &release);
    }

    // Every door, each with its name.
    void prepareDoors() {
        doors.clear();
        // The pane's keys come first: a dialog a command opens would take
        // them, as it takes the user's.
        doors.push_back(
            {QStringLiteral("the pane's Delete"), [this] { pressInPane(Qt::Key_Delete); }});
        doors.push_back(
            {QStringLiteral("the pane's F2 and a new name"), [this] {
                 pressInPane(Qt::Key_F2);
                 for (QLineEdit* editor : frame->GetLeftView()->findChildren<QLineEdit*>()) {
                     if (editor->isVisible()) {
                         seen << doorOpening() + QStringLiteral(": an editor of ") + editor->text();
                         editor->setText(QStringLiteral("Renamed"));
                         QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                         QApplication::sendEvent(editor, &enter);
                     }
                 }
             }});
        for (const unsigned commandId : reachableCommands()) {
            doors.push_back({QStringLiteral("command %1").arg(commandId),
                             [this, commandId] { frame->OnCommand(static_cast<int>(commandId)); }});
        }
        // The folder "Old", dragged onto "Lab".
        CMyTree& tree = app->Tree();
        CLeftView& pane = *frame->GetLeftView();
        std::shared_ptr<QMimeData> dragged(
            pane.DragDrop().CreateDataSource(tree.FindItemByName(QStringLiteral("Old"), nullptr)));
        const QPoint onLab =
            pane.visualItemRect(tree.FindItemByName(QStringLiteral("Lab"), nullptr)).center();
        doors.push_back({QStringLiteral("a drop"), [&pane, dragged, onLab] {
                             pane.DragDrop().OnDrop(dragged.get(), Qt::MoveAction, onLab);
                         }});
        doors.push_back({QStringLiteral("the About box's login to all servers"),
                         [this] { CAppAboutSite(*app).LoginAllMatching(QString()); }});
        doors.push_back({QStringLiteral("a script"), [this] {
                             KPROPS steps;
                             steps.Add(QStringLiteral("a1"), QStringLiteral("//World View|Site 3"));
                             steps.Add(QStringLiteral("a2"), QStringLiteral("newfolder=Scripted"));
                             app->Runner().RunActions(steps, u'S');
                         }});
    }

    // Tries the doors left, one after the other. A door that runs a loop of
    // its own (a box, a dialog) has the ones after it tried inside it.
    void tryDoors(Phase phase) {
        while (next < doors.size()) {
            Door& door = doors[next++];
            const QObject carryOn;
            QTimer::singleShot(0, &carryOn, [this, phase] { tryDoors(phase); });
            door.inPhase = inPhase(phase);
            door.inLoop = loopHeld;
            const QString outer = std::exchange(opening, door.name);
            door.open();
            opening = outer;
        }
    }

    // Opens a nested loop of the kind and tries every door inside it.
    void holdLoop(Loop loop, Phase phase) {
        const QObject start;
        QTimer::singleShot(0, &start, [this, phase] { tryDoors(phase); });
        loopHeld = true;
        switch (loop) {
            case Loop::Box:
                app->Popups().PopupMessage(kHeldBox, kPopupInformation);
                break;
            case Loop::ProgressBarStart: {
                CProgressBar bar(app->ProgressSite(), frame);
                bar.SetStatusBar(&frame->StatusPanes(), CStatusBar::kProgressPane);
                bar.Start(QStringLiteral("Going in"), QString(), qint64{0}, false, nullptr);
                bar.Done();
                break;
            }
            case Loop::ScriptSleep: {
                KPROPS sleep;
                sleep.Add(QStringLiteral("s1"), QStringLiteral("sleep=1"));
                app->Runner().RunActions(sleep, u'S');
                break;
            }
            case Loop::LoginWait: {
                // The login's reply comes once every door was tried.
                QTimer release;
                release.setInterval(0);
                QObject::connect(&release, &QTimer::timeout, [&] {
                    if (next >= doors.size()) {
                        release.stop();
                        server.ReleaseChunks(1);
                    }
                });
                release.start();
                CMyTree& tree = app->Tree();
                auto* system =
                    alpha != nullptr ? dynamic_cast<CMySystem*>(tree.GetSystem(alpha)) : nullptr;
                QString error;
                EXPECT_TRUE(system != nullptr && system->Login(error, &tree, alpha, false) != 0)
                    << error.toStdString();
                break;
            }
        }
        loopHeld = false;
    }

    struct Door {
        QString name;
        std::function<void()> open;
        bool inPhase = false;
        bool inLoop = false;
    };

    FakeVelnixServer server;
    UrlCatcher urls;
    QByteArray shownContent;
    QString shownFile;
    CMainFrame* frame = nullptr;
    quint32 shownRootId = 0;
    QTreeWidgetItem* alpha = nullptr;
    QTimer turns;
    QTimer closer;
    int turnsSinceFill = 0;
    std::vector<Door> doors;
    size_t next = 0;
    // The door being opened, and what the user saw come from each.
    QString opening;
    QStringList seen;
    bool loopHeld = false;
    int writer = -1;
};

// Tried in each phase of a fill and each kind of nested loop, every door
// waits for the World View going in: the user sees no box and no editor
// from any of them, nothing of the World View shown before, nor the
// half-moved one, is changed or written, and nothing is freed under a
// caller. The pane's Delete asked about a folder of the World View shown
// before and, answered once the fill had ended, deleted it after the
// disposer had freed it.
TEST_P(FillDoorsTest, EveryDoorWaitsForTheWorldViewGoingIn) {
    const Phase phase = GetParam().phase;
    const Loop loop = GetParam().loop;
    ASSERT_NO_FATAL_FAILURE(showLab());
    prepareDoors();
    next = doors.size();
    // A World View read as it comes holds its read while the doors come in;
    // one from a file goes in at once, and they come while it moves in.
    QString opened;
    if (phase == Phase::Read) {
        opened = root() + QStringLiteral("/sites.zwv");
        const QByteArray path = QFile::encodeName(opened);
        ASSERT_EQ(::mkfifo(path.constData(), 0600), 0);
        writer = ::open(path.constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        const QByteArray head = sitesHead();
        ASSERT_EQ(::write(writer, head.constData(), static_cast<size_t>(head.size())), head.size());
        doors.push_back({QStringLiteral("the rest of the World View"), [this] {
                             ASSERT_EQ(::write(writer, kSitesTail.constData(),
                                               static_cast<size_t>(kSitesTail.size())),
                                       kSitesTail.size());
                             ::close(std::exchange(writer, -1));
                         }});
    } else {
        opened = writeFile(QStringLiteral("views/sites.zwv"), sitesHead() + kSitesTail);
    }
    const QByteArray openedContent = phase == Phase::Read ? QByteArray() : readFile(opened);
    bool held = false;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (held || !inPhase(phase)) {
            return;
        }
        held = true;
        watch.stop();
        next = 0;
        holdLoop(loop, phase);
    });
    watch.start();
    EXPECT_TRUE(frame->OpenWorldViewFile(opened)) << boxes.size();
    watch.stop();
    ASSERT_TRUE(held) << "the fill never reached its phase";
    // The script's steps run once the World View is in, and the disposer
    // frees what went, at the main loop's level.
    ASSERT_TRUE(waitInEventLoop(
        [this] { return settled() && !CItemDisposer::Instance().IsBusy() && !app->IsBusy(); },
        kSettleMs));

    for (const Door& door : doors) {
        EXPECT_TRUE(door.inPhase) << door.name.toStdString() << " came after the phase";
        EXPECT_TRUE(door.inLoop) << door.name.toStdString() << " came after the loop";
    }
    CMyTree& tree = app->Tree();
    ASSERT_NE(tree.GetRootItem(), nullptr);
    // What went in, whole, with the script's folder added once it was in.
    QString expected = QStringLiteral("World View\n");
    for (int site = 0; site < kSites; ++site) {
        expected += QStringLiteral(" Site %1\n").arg(site);
        if (site == 3) {
            expected += QStringLiteral("  Scripted\n");
        }
        expected += QStringLiteral("  node-%1\n").arg(site);
    }
    EXPECT_EQ(describe(tree.GetRootItem()).remove(CMyTree::kModifiedMark.toString()), expected);
    // A World View read as it comes never becomes the current one.
    EXPECT_EQ(app->Prefs().GetString(QStringLiteral("ZWV")),
              phase == Phase::Read ? shownFile : opened);
    EXPECT_EQ(readFile(shownFile), shownContent) << "the World View shown before was written";
    if (phase == Phase::MoveIn) {
        EXPECT_EQ(readFile(opened), openedContent) << "the World View going in was written";
    }
    EXPECT_TRUE(seen.isEmpty()) << "shown while the World View went in:\n"
                                << seen.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Doors, FillDoorsTest,
    ::testing::Values(FillCase{Phase::Read, Loop::Box, "ReadInABox"},
                      FillCase{Phase::Read, Loop::ProgressBarStart, "ReadInAProgressBarStart"},
                      FillCase{Phase::Read, Loop::ScriptSleep, "ReadInAScriptSleep"},
                      FillCase{Phase::Read, Loop::LoginWait, "ReadInALoginWait"},
                      FillCase{Phase::MoveIn, Loop::Box, "MovingInInABox"},
                      FillCase{Phase::MoveIn, Loop::ProgressBarStart,
                               "MovingInInAProgressBarStart"},
                      FillCase{Phase::MoveIn, Loop::ScriptSleep, "MovingInInAScriptSleep"},
                      FillCase{Phase::MoveIn, Loop::LoginWait, "MovingInInALoginWait"}),
    [](const ::testing::TestParamInfo<FillCase>& info) { return std::string(info.param.name); });

}  // namespace
