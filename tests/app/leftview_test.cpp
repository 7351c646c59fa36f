/*
 * Exercises the left tree pane end to end through the LeftViewTest fixture. Clicks, keys and
 * commands drive the pane, and the tests check the tree, the selection, the preferences, message
 * boxes and the requests the fake server records. Tree fetches run against scripted replies, and
 * the serveHeld helpers hold back a reply or its second chunk so a test can act while a fetch is
 * still open, then let it go with ReleaseChunks. NameAnswer answers the modal name dialog from a
 * timer that fires while the dialog is up. Several tests loop over a table of cases and reset the
 * tree, the selection and the recorded requests at the top of each pass, so cases do not leak into
 * one another.
 */
#include "app/actionwindows.h"
#include "app/leftviewfixture.h"
#include "frame/folderproperties.h"
#include "frame/mainframe.h"
#include "framework/kformat.h"
#include "resources/menus.h"
#include "server/mysystem.h"
#include "support/eventloopwait.h"
#include "support/fakeloginreplies.h"
#include "support/fakevelnixserver.h"
#include "support/recordingtabviewsite.h"
#include "tree/contextmenuhost.h"
#include "tree/contextmenuitem.h"
#include "tree/debugtreeitem.h"
#include "tree/leftviewhost.h"
#include "tree/mytree.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// A reply of the fake server, or a login, on a loaded machine: the web
// engine of a test before may still be busy with its pages.
constexpr int kReplyMs = 30000;

// Answers the next name dialog with a text (or cancels it with none).
class NameAnswer {
public:
    // Polls every 10 ms for an active modal CFolderProperties. The first one found has its prompt
    // and caption recorded, then it is filled and accepted, or rejected when no name was given.
    // The timer stops at that first dialog, so one NameAnswer answers one dialog only. It must be
    // built before the command that opens the dialog and must outlive it.
    explicit NameAnswer(std::optional<QString> name) : m_name(std::move(name)) {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // qobject_cast yields null when there is no modal widget or the modal widget is of
            // another type; the tick then just waits for the next one.
            auto* dialog = qobject_cast<CFolderProperties*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                return;
            }
            // Stopping before accept or reject keeps any later tick from answering a dialog that
            // opens afterwards.
            m_timer.stop();
            prompt = dialog->GetPrompt();
            caption = dialog->windowTitle();
            if (m_name.has_value()) {
                // The first QLineEdit under the dialog takes the name, and it is set before accept
                // so the dialog reads it on closing.
                dialog->findChild<QLineEdit*>()->setText(*m_name);
                dialog->accept();
            } else {
                dialog->reject();
            }
        });
        m_timer.start();
    }
    // Filled only when a dialog was found; both stay empty if none opened.
    QString prompt;
    QString caption;

private:
    std::optional<QString> m_name;
    QTimer m_timer;
};

TEST_F(LeftViewTest, PointerAndKeysSelectAndOpenAsAUserExpects) {
    // Each case holds a label for failure messages, the input to send, the item that must be
    // selected afterwards, and whether the input must fetch the tree of nodes.
    struct Case {
        const char* what;
        std::function<void()> input;
        std::function<QTreeWidgetItem*()> selected;
        bool requestsTree;
    };
    const Case cases[] = {
        {"another label", [&] { click(labelPoint(other)); }, [&] { return other; }, false},
        {"the expand button of an item with a tree URL", [&] { click(buttonPoint(nodes)); },
         [&] { return serverItem; }, true},
        {"the blank right of a label",
         [&] {
             // Three pixels inside the viewport's right edge, on other's row: a point on no label,
             // so the selection stays on serverItem and nothing is fetched.
             click({pane->viewport()->width() - 3, labelPoint(other).y()});
         },
         [&] { return serverItem; }, false},
        {"the selected label", [&] { click(labelPoint(serverItem)); }, [&] { return serverItem; },
         false},
        {"Down (the item shown fetches its children)", [&] { QTest::keyClick(pane, Qt::Key_Down); },
         [&] { return nodes; }, true},
        {"End", [&] { QTest::keyClick(pane, Qt::Key_End); }, [&] { return other; }, false},
        {"a right click then Escape",
         [&] {
             // Escape is scheduled before the event is sent, so it reaches the popup the right
             // click opens even while the pane waits on it. Closing the popup must leave the
             // selection on serverItem.
             QTimer::singleShot(50, [] {
                 if (QWidget* popup = QApplication::activePopupWidget()) {
                     QTest::keyClick(popup, Qt::Key_Escape);
                 }
             });
             const QPoint at = labelPoint(other);
             QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                                     pane->viewport()->mapToGlobal(at));
             QApplication::sendEvent(pane->viewport(), &event);
         },
         [&] { return serverItem; }, false},
    };
    for (const Case& c : cases) {
        // Reset for each case: nodes loses its children but keeps its expand marker, so opening or
        // showing it fetches again. The selection goes back to serverItem, and the server's
        // request log is emptied.
        tree().DeleteChildren(nodes);
        tree().SetHasChildren(nodes, true);
        tree().SelectItem(serverItem, true);
        server.ClearRequests();
        c.input();
        if (c.requestsTree) {
            // A reply's items may go in a turn before the item opens, which
            // it does when they show or the reply ends: the item is looked
            // at once the reply has ended with its items in.
            EXPECT_TRUE(waitInEventLoop(
                [&] {
                    return tree().GetChildCount(nodes) == 2 && !frame->IsTreeReplyAwaited() &&
                           !tree().IsReading();
                },
                kReplyMs))
                << c.what;
            EXPECT_TRUE(requested("/n")) << c.what;
            EXPECT_TRUE(nodes->isExpanded()) << c.what;
        } else {
            // qWait(0) lets queued events run once, so a request the input would post is seen
            // before the check that none went out.
            QTest::qWait(0);
            EXPECT_TRUE(server.Requests().empty()) << c.what;
        }
        // Both the tree's selection and the last selection shown must match, which ties the
        // right-hand side to the pane.
        EXPECT_EQ(label(tree().GetSelectedItem()), label(c.selected())) << c.what;
        EXPECT_EQ(label(tree().GetLastSelection()), label(c.selected()))
            << c.what << ": the right-hand side shows the selection";
    }
}

// The fetch targets nodes while other is selected. The two items must land under nodes, other must
// keep no children, and the selection must not move.
TEST_F(LeftViewTest, AFetchOfAnotherItemGoesUnderThatItem) {
    tree().SelectItem(other, true);
    app->ActionWindows().FetchAndExpand(nodes);
    EXPECT_TRUE(waitInEventLoop([&] { return tree().GetChildCount(nodes) == 2; }, kReplyMs));
    EXPECT_EQ(tree().GetChildCount(other), 0) << "the target keeps its own children";
    EXPECT_EQ(tree().GetSelectedItem(), other);
}

// An item selected while a large reply's items still go into the tree, a
// slice a turn, is shown once they are in: the pane has moved to it, and
// the right-hand side must not stay on the item before.
TEST_F(LeftViewTest, AnItemSelectedWhileAReplysItemsGoInIsShownOnceTheyAreIn) {
    // The selection changes while the items are still going in. Afterwards all kReplyItems
    // children must be in, and CurrentCurl in the preferences must name other's full curl.
    ASSERT_TRUE(actWhileAReplysItemsGoIn([&] { tree().SelectItem(other, false); }));
    EXPECT_EQ(tree().GetChildCount(nodes), kReplyItems);
    EXPECT_EQ(tree().GetSelectedItem(), other);
    EXPECT_EQ(app->Prefs().GetString(u"CurrentCurl"_qs), tree().GetFullCurl(other))
        << "the right-hand side stayed on "
        << app->Prefs().GetString(u"CurrentCurl"_qs).toStdString();
}

// Serves a held tree reply for the path, which the test lets go with
// ReleaseChunks(1); the session's probe of the path is answered at once.
void serveHeld(FakeVelnixServer& server, const QByteArray& path,
               const FakeVelnixServer::Reply& reply) {
    // Rescript sets the tree reply for the path. The second Script answers the checkconnection=1
    // probe at once with empty XML, so only the tree reply waits.
    server.Rescript(path, reply);
    server.Script(path, "checkconnection=1", FakeVelnixServer::Reply::Xml({}));
}

// A reply whose first piece comes at once and whose rest is held: it streams.
void serveHeldTree(FakeVelnixServer& server, const QByteArray& path, const QByteArray& firstItems,
                   const QByteArray& lastItems) {
    FakeVelnixServer::Reply reply = FakeVelnixServer::Reply::Xml({});
    // The opening tag and first items are sent at once; the rest and the closing tag wait for
    // ReleaseChunks(1), so the client holds a partial tree meanwhile.
    reply.chunks = {"<tree>" + firstItems, lastItems + "</tree>"};
    reply.holdChunks = true;
    serveHeld(server, path, reply);
}

// A reply held whole, its status too: the request stays open until then,
// however long the test takes to look.
void serveHeldReply(FakeVelnixServer& server, const QByteArray& path, const QByteArray& items) {
    FakeVelnixServer::Reply reply = FakeVelnixServer::Reply::Xml("<tree>" + items + "</tree>");
    // holdReply keeps back even the status, unlike holdChunks, which sends the first chunk.
    reply.holdReply = true;
    serveHeld(server, path, reply);
}

TEST_F(LeftViewTest, AHeldReplyOfAnActionFetchLandsOnlyWhereItWasAskedFor) {
    // T, the pane's target, keeps a child of its own throughout.
    tree().AddFolderItem(other, u"Own"_qs);
    // True when no item anywhere in the tree carries the label; used to show that a dropped reply
    // put nothing in.
    const auto nobodyHas = [&](const QString& label) {
        return tree().FindItemByName(label, nullptr) == nullptr;
    };
    struct Case {
        const char* what;
        // What happens while the reply is held; false when P is gone.
        std::function<bool()> meanwhile;
    };
    const Case cases[] = {
        {"the reply comes late", [] { return true; }},
        {"a press on another item",
         [&] {
             // A press and release on serverItem's label. The fetch must be cancelled by the time
             // the release has been handled.
             QTest::mousePress(pane->viewport(), Qt::LeftButton, {}, labelPoint(serverItem));
             QTest::mouseRelease(pane->viewport(), Qt::LeftButton, {}, labelPoint(serverItem));
             EXPECT_FALSE(frame->IsTreeReplyAwaited()) << "the press cancels the fetch";
             return true;
         }},
        {"P is deleted",
         [&] {
             // nodes is removed while its fetch is open. The pointer is nulled so the end of the
             // pass skips nodes' checks and cleanup.
             tree().RemoveItem(nodes);
             nodes = nullptr;
             return false;
         }},
    };
    for (const Case& c : cases) {
        // Each pass scripts a fresh held reply of two items and starts the fetch with other
        // selected. This makes other the T of the comment above, and nodes the P that the cases
        // name.
        serveHeldReply(server, "/n", "<item label='Late1'/><item label='Late2'/>");
        tree().SelectItem(other, true);
        server.ClearRequests();
        app->ActionWindows().FetchAndExpand(nodes);
        // meanwhile runs only once downloaded("/n") holds, so it acts while the reply is still
        // outstanding.
        ASSERT_TRUE(waitInEventLoop([&] { return downloaded("/n"); }, kReplyMs)) << c.what;
        const bool pStays = c.meanwhile();
        // Read before the release, because whether the frame still awaits the reply decides which
        // wait follows.
        const bool cancelled = !frame->IsTreeReplyAwaited();
        server.ReleaseChunks(1);
        if (cancelled) {
            // A later fetch's reply comes after anything the cancelled one
            // still sent.
            QTreeWidgetItem* probe = tree().AddFolderItem(serverItem, u"Probe"_qs);
            tree().GetMyItem(probe)->TreeURL = u"/p"_qs;
            server.Script("/p", FakeVelnixServer::Reply::Xml("<tree><item label='P1'/></tree>"));
            app->ActionWindows().FetchAndExpand(probe);
            EXPECT_TRUE(waitInEventLoop([&] { return tree().GetChildCount(probe) == 1; }, kReplyMs))
                << c.what;
            tree().RemoveItem(probe);
        } else {
            EXPECT_TRUE(waitInEventLoop([&] { return !frame->IsTreeReplyAwaited(); }, kReplyMs))
                << c.what;
        }
        // Traced through the cases. Late reply: P stays and nothing is cancelled, so the reply
        // lands with 2 children and nodes expanded. Press: the fetch is cancelled, so nodes stays
        // empty and closed. Deletion: P is gone, so only the absence of Late1 is checked.
        const bool landed = pStays && !cancelled;
        if (pStays) {
            EXPECT_EQ(tree().GetChildCount(nodes), landed ? 2 : 0) << c.what;
            EXPECT_EQ(nodes->isExpanded(), landed) << c.what;
        }
        if (!landed) {
            EXPECT_TRUE(nobodyHas(u"Late1"_qs)) << c.what << ": the reply is dropped";
        }
        // other got its one child, Own, before the loop, and each pass must leave exactly that.
        ASSERT_EQ(tree().GetChildCount(other), 1) << c.what << ": T keeps its own";
        EXPECT_EQ(other->child(0)->text(0), u"Own"_qs) << c.what;
        // nodes is emptied for the next pass when it still exists.
        if (nodes != nullptr) {
            tree().DeleteChildren(nodes);
        }
    }
}

// A half-sent tree reply, with only its first chunk in, is cut by logging out the server.
// Releasing the second chunk afterwards must add nothing.
TEST_F(LeftViewTest, LogOutStopsATreeReplyStillStreaming) {
    CServerConnection& system = session(serverItem);
    system.LoggedIn = true;
    serveHeldTree(server, "/n", "<item label='Half1'/>", "<item label='Half2'/>");
    server.ClearRequests();
    tree().FetchAndExpand(nodes);
    ASSERT_TRUE(waitInEventLoop([&] { return downloaded("/n"); }, kReplyMs));
    // Log Out acts on the pane's target, so serverItem is made the target first.
    pane->SetTargetItem(serverItem);
    ASSERT_TRUE(pane->OnCommand(CLeftView::kLogOut));
    EXPECT_FALSE(system.LoggedIn);
    EXPECT_FALSE(frame->IsTreeReplyAwaited());
    server.ReleaseChunks(1);
    // Logging out empties serverItem, so nodes itself is gone as well.
    EXPECT_EQ(tree().GetChildCount(serverItem), 0) << "the logged-out server holds nothing";
    // A later fetch's reply comes after anything the cancelled one still sent.
    QTreeWidgetItem* probe = tree().AddFolderItem(serverItem, u"Probe"_qs);
    tree().GetMyItem(probe)->TreeURL = u"/p"_qs;
    server.Script("/p", FakeVelnixServer::Reply::Xml("<tree><item label='P1'/></tree>"));
    tree().FetchAndExpand(probe);
    EXPECT_TRUE(waitInEventLoop([&] { return tree().GetChildCount(probe) == 1; }, kReplyMs));
    EXPECT_EQ(tree().GetChildCount(serverItem), 1) << "nothing but the probe";
    EXPECT_EQ(tree().FindItemByName(u"Half1"_qs, nullptr), nullptr);
}

// A second server B runs on its own fake server that demands basic auth, and B is given a wrong
// password. Opening B's BNodes gets refused, which must log B out and mark its login expired while
// the selected server stays logged in.
TEST_F(LeftViewTest, A401WhileOpeningAnItemLogsOutThatItemsServer) {
    FakeVelnixServer guarded;
    guarded.RequireBasicAuth("ops", "secret");
    CMySystem connection;
    connection.Host = u"127.0.0.1"_qs;
    connection.WebPort = guarded.Port();
    connection.User = u"ops"_qs;
    connection.Password = u"wrong"_qs;
    QTreeWidgetItem* b = tree().AddSystemItem(tree().GetRootItem(), u"B"_qs, connection);
    // BNodes carries tree-url /n, so FetchAndExpand on it asks B's server for /n.
    ASSERT_EQ(tree().AddItemsFromXML(
                  u"<tree><item label='panel'/><item label='BNodes' tree-url='/n'/></tree>"_qs, b),
              1);
    QTreeWidgetItem* bNodes = tree().FindChildByLabel(u"BNodes"_qs, b);
    // Both sessions are marked logged in by hand, so B's flag can be seen to drop alone.
    session(serverItem).LoggedIn = true;
    session(b).LoggedIn = true;
    tree().SelectItem(serverItem, true);
    tree().FetchAndExpand(bNodes);
    // The fetch's probe is answered after the hand-over.
    EXPECT_TRUE(waitInEventLoop([&] { return !session(b).LoggedIn; }, kReplyMs));
    EXPECT_TRUE(session(b).LoginExpired);
    EXPECT_TRUE(session(serverItem).LoggedIn) << "the selected server keeps its login";
}

// Log Out with Ctrl or Shift held must log out and log back in with the stored credentials. With
// no modifier it only logs out.
TEST_F(LeftViewTest, LogOutWithCtrlOrShiftHeldLogsInAgain) {
    // The fake server is scripted for the login exchange, and the preferences set which login flow
    // runs and what the login panel keeps.
    fakelogin::ScriptLoggingIn(server);
    app->Prefs().SetInt(u"SCAuthentication"_qs, 0);
    app->Prefs().SetInt(u"AskStorePass"_qs, 0);
    // The login panel keeps the credentials only when they are stored.
    app->Prefs().SetInt(u"StoreUsernames"_qs, 1);
    app->Prefs().SetInt(u"StorePasswords"_qs, 1);
    CServerConnection& system = session(serverItem);
    system.User = u"ops"_qs;
    system.Password = u"secret"_qs;
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers held;
        bool loginAgain;
    };
    const Case cases[] = {
        {Qt::Key_Control, Qt::ControlModifier, true},
        {Qt::Key_Shift, Qt::ShiftModifier, true},
        {Qt::Key_unknown, Qt::NoModifier, false},
    };
    for (const Case& c : cases) {
        system.LoggedIn = true;
        tree().SelectItem(serverItem, true);
        server.ClearRequests();
        pane->SetTargetItem(serverItem);
        // Key_unknown marks the case with no key pressed. The assertion that follows checks that
        // the press really set the modifier state the command reads.
        if (c.key != Qt::Key_unknown) {
            QTest::keyPress(pane, c.key, c.held);
        }
        ASSERT_EQ(QApplication::keyboardModifiers(), c.held);
        // The key stays down while the command runs and is released only after it.
        EXPECT_TRUE(pane->OnCommand(CLeftView::kLogOut));
        if (c.key != Qt::Key_unknown) {
            QTest::keyRelease(pane, c.key, {});
        }
        const auto logins = [&] { return fakelogin::RequestsOf(server, fakelogin::kLoginQuery); };
        if (c.loginAgain) {
            EXPECT_TRUE(waitInEventLoop([&] { return system.LoggedIn; }, kReplyMs)) << c.held;
            // Exactly one login request per pass, since the server's log is cleared at the top of
            // each pass.
            ASSERT_EQ(logins().size(), 1U) << c.held;
        } else {
            EXPECT_FALSE(system.LoggedIn);
            EXPECT_TRUE(logins().empty());
        }
    }
}

// Popups are built for items of each kind. ids lists each entry's command id in order, with 0 for
// a separator, and enabled reads whether an entry can be chosen.
TEST_F(LeftViewTest, PopupsOfferWhatTheItemAllows) {
    auto& system = dynamic_cast<CMySystem&>(session(serverItem));
    // ping is the command id loadNodeMenu returns; it must head nodes' popup once nodes names that
    // menu.
    const int ping = loadNodeMenu(system);
    tree().GetMyItem(nodes)->SetMenuName(u"node.menu"_qs);
    tree().GetMyItem(other)->SetHelpURL(u"/help.htm"_qs);
    CMyItem component;
    component.ItemType = kKindComponent;
    component.SetLabel(u"Plain"_qs);
    // plain is a component with no menu, no help and no tree URL, so it gives the barest popup.
    QTreeWidgetItem* plain = tree().InsertItemCopy(serverItem, nullptr, component);

    QMenu root;
    // The same root popup is built before and after SetModified, so Save World View shows whether
    // it follows the modified flag.
    tree().ClearModified();
    ASSERT_TRUE(pane->BuildPopupMenu(root, tree().GetRootItem()));
    EXPECT_FALSE(enabled(root, CLeftView::kSaveWorldView)) << "nothing to save";
    tree().SetModified();
    QMenu modified;
    pane->BuildPopupMenu(modified, tree().GetRootItem());
    EXPECT_TRUE(enabled(modified, CLeftView::kSaveWorldView));

    // On a server item exactly one of Log In and Log Out is offered, chosen by LoggedIn.
    QMenu loggedOut;
    pane->BuildPopupMenu(loggedOut, serverItem);
    EXPECT_NE(FindMenuCommand(&loggedOut, CLeftView::kLogIn), nullptr);
    EXPECT_EQ(FindMenuCommand(&loggedOut, CLeftView::kLogOut), nullptr);
    system.LoggedIn = true;
    QMenu loggedIn;
    pane->BuildPopupMenu(loggedIn, serverItem);
    EXPECT_EQ(FindMenuCommand(&loggedIn, CLeftView::kLogIn), nullptr);
    EXPECT_NE(FindMenuCommand(&loggedIn, CLeftView::kLogOut), nullptr);

    QMenu withXml;
    pane->BuildPopupMenu(withXml, nodes);
    // Worked: the server's menu gives ping, a separator follows, then the last entry; an item with
    // a tree URL has Refresh enabled.
    EXPECT_EQ(ids(withXml), (std::vector<unsigned>{static_cast<unsigned>(ping), 0, 32769}))
        << "server entries first, then Refresh after a separator";
    EXPECT_TRUE(enabled(withXml, CLeftView::kRefreshPopup));

    QMenu helped;
    pane->BuildPopupMenu(helped, other);
    ASSERT_GE(ids(helped).size(), 2U);
    EXPECT_EQ(ids(helped).back(), 57670U) << "help comes last, after a separator";
    EXPECT_EQ(ids(helped).at(ids(helped).size() - 2), 0U);

    QMenu bare;
    pane->BuildPopupMenu(bare, plain);
    EXPECT_EQ(ids(bare), (std::vector<unsigned>{32769})) << "no separator on an empty popup";
    EXPECT_FALSE(enabled(bare, CLeftView::kRefreshPopup)) << "nothing to refresh it from";

    // With ContextDebugging on, the bare popup gains one more entry after its only one, with no
    // separator before it.
    app->Prefs().SetInt(u"ContextDebugging"_qs, 1);
    QMenu debugging;
    pane->BuildPopupMenu(debugging, plain);
    EXPECT_EQ(ids(debugging), (std::vector<unsigned>{32769, 472}));
}

// other is only the pane's target, not the selection, when its server entry is chosen.
TEST_F(LeftViewTest, AServerEntryChosenOnAnotherItemShowsThatItemFirst) {
    auto& system = dynamic_cast<CMySystem&>(session(serverItem));
    const int ping = loadNodeMenu(system);
    tree().GetMyItem(other)->SetMenuName(u"node"_qs);
    RecordingContextMenuHost entries;
    pane->SetTargetItem(other);
    // The frame routes the id. The item must be shown first, then the entry goes once to the
    // context-menu host with the pane as owner.
    EXPECT_TRUE(frame->OnCommand(ping));
    EXPECT_EQ(tree().GetLastSelection(), other) << "the item is shown before its entry runs";
    ASSERT_EQ(entries.invoked.size(), 1U);
    EXPECT_EQ(entries.invoked[0], ping);
    EXPECT_EQ(entries.owners[0], pane);
}

// Worked from the cases: the label is the first slash-separated part, trimmed, so "A / https / h1"
// gives A, https and port 443, while "C/http/h3/8080/u/p" gives port 8080. A target of root puts
// the entry first; a target of serverItem, or of its child nodes, puts it just after serverItem
// under root.
TEST_F(LeftViewTest, NewServersTakeTheirDescriptorAndPlace) {
    struct Case {
        QString descriptor;
        std::function<QTreeWidgetItem*()> target;
        QString protocol;
        int port;
        // Where the new entry lands: its parent and its index there.
        std::function<QTreeWidgetItem*()> parent;
        std::function<int()> index;
    };
    QTreeWidgetItem* root = tree().GetRootItem();
    // index is evaluated after NewServer runs, so it reads serverItem's place as it stands then.
    const Case cases[] = {
        {u"A / https / h1"_qs, [&] { return root; }, u"https"_qs, 443, [&] { return root; },
         [] { return 0; }},
        {u"B/HTTPS/h2"_qs, [&] { return root; }, u"HTTPS"_qs, 80, [&] { return root; },
         [] { return 0; }},
        {u"C/http/h3/8080/u/p"_qs, [&] { return serverItem; }, u"http"_qs, 8080,
         [&] { return root; }, [&] { return root->indexOfChild(serverItem) + 1; }},
        {u"D/http/h4"_qs, [&] { return nodes; }, u"http"_qs, 80, [&] { return root; },
         [&] { return root->indexOfChild(serverItem) + 1; }},
    };
    for (const Case& c : cases) {
        pane->NewServer(c.target(), c.descriptor);
        // The child is read at the expected place; a null there means the entry landed elsewhere.
        QTreeWidgetItem* added = c.parent()->child(c.index());
        ASSERT_NE(added, nullptr) << c.descriptor.toStdString();
        const CServerConnection* system = tree().GetSystem(added);
        ASSERT_NE(system, nullptr) << c.descriptor.toStdString();
        EXPECT_EQ(added->text(0), c.descriptor.section(u'/', 0, 0).trimmed());
        EXPECT_EQ(system->Protocol, c.protocol);
        EXPECT_EQ(system->WebPort, c.port);
        EXPECT_EQ(tree().GetSelectedItem(), added);
    }
    EXPECT_TRUE(tree().IsModified());
    // An empty descriptor adds New Server at the top of root and opens an editor for its name,
    // found as any visible QLineEdit in the pane.
    pane->NewServer(root, QString());
    EXPECT_EQ(root->child(0)->text(0), u"New Server"_qs);
    bool editing = false;
    for (const QLineEdit* open : pane->findChildren<QLineEdit*>()) {
        editing = editing || open->isVisible();
    }
    EXPECT_TRUE(editing) << "no host: its name is asked";
}

TEST_F(LeftViewTest, RenamingKeepsALabelThatIsOnlyBlanks) {
    QTreeWidgetItem* folder = tree().AddFolderItem(tree().GetRootItem(), u"Lab"_qs);
    // Opens the editor, types the text and commits with Return. It returns false when no visible
    // editor opened.
    const auto rename = [&](QTreeWidgetItem* item, const QString& text) {
        pane->RenameItem(item);
        QLineEdit* editor = nullptr;
        for (QLineEdit* open : pane->findChildren<QLineEdit*>()) {
            editor = open->isVisible() ? open : editor;
        }
        // No editor means RenameItem refused the item; that is the case for nodes below.
        if (editor == nullptr) {
            return false;
        }
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        return true;
    };
    tree().ClearModified();
    // Spaces and a tab alone leave the old label and the modified flag untouched.
    ASSERT_TRUE(rename(folder, u" \t "_qs));
    EXPECT_EQ(folder->text(0), u"Lab"_qs);
    EXPECT_FALSE(tree().IsModified());
    ASSERT_TRUE(rename(folder, u"East"_qs));
    EXPECT_EQ(folder->text(0), u"East"_qs);
    EXPECT_EQ(tree().GetMyItem(folder)->GetLabel(), u"East"_qs);
    EXPECT_TRUE(tree().IsModified());
    // nodes is the server's own item, so it gets no editor.
    EXPECT_FALSE(rename(nodes, u"X"_qs)) << "server items are the server's to name";
}

// Prompt wording depends on kind: a folder with contents, an empty folder and a server each read
// differently.
TEST_F(LeftViewTest, DeletingAsksByKindAndTheDeleteKeyDoesTheSame) {
    QTreeWidgetItem* full = tree().AddFolderItem(tree().GetRootItem(), u"Full"_qs);
    tree().AddFolderItem(full, u"Inner"_qs);
    QTreeWidgetItem* empty = tree().AddFolderItem(tree().GetRootItem(), u"Empty"_qs);
    // boxAnswer is what each recorded box returns. Answered No, all three deletions are kept, and
    // root still has its three children.
    boxAnswer = kAnswerNo;
    pane->DeleteFolder(full);
    pane->DeleteFolder(empty);
    pane->DeleteServer(serverItem);
    ASSERT_EQ(boxes.size(), 3U);
    EXPECT_EQ(boxes[0].text,
              u"Are you sure you want to delete folder 'Full'\nand its contents?"_qs);
    EXPECT_EQ(boxes[1].text, u"Are you sure you want to delete folder 'Empty'?"_qs);
    EXPECT_EQ(boxes[2].text, u"Are you sure you want to delete server 'Srv' ?"_qs);
    EXPECT_EQ(tree().GetChildCount(tree().GetRootItem()), 3) << "No keeps them";

    boxAnswer = kAnswerYes;
    boxes.clear();
    tree().SelectItem(empty, true);
    pane->setFocus();
    // Delete on the selected folder asks once and, answered Yes, removes it.
    QTest::keyClick(pane, Qt::Key_Delete);
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(tree().FindChildByLabel(u"Empty"_qs, tree().GetRootItem()), nullptr);
    tree().SelectItem(nodes, true);
    boxes.clear();
    // Delete on nodes shows no prompt and removes nothing.
    QTest::keyClick(pane, Qt::Key_Delete);
    EXPECT_TRUE(boxes.empty()) << "a server's item is deleted by its own menu only";
    EXPECT_NE(tree().FindChildByLabel(u"Nodes"_qs, serverItem), nullptr);
}

// Each command sends at most one POST to /cmi/Services. Its body names the directory's path and
// the name typed into the dialog.
TEST_F(LeftViewTest, FileObjectRequestsCarryTheirNamesEscaped) {
    server.Script("/cmi/Services", FakeVelnixServer::Reply::Xml("<ok/>"));
    QTreeWidgetItem* directory = addDirectory(u"/home/a b"_qs);
    pane->SetTargetItem(directory);
    struct Case {
        int command;
        std::optional<QString> name;
        QByteArray body;  // empty: nothing is sent
    };
    // Worked: txt becomes txt.txt while n.txt is kept; a&Action=X goes out as a%26Action%3DX, and
    // c+d as c%2Bd, so the name cannot add a field. A cancelled dialog, or a name with a line
    // break, sends nothing.
    const Case cases[] = {
        {CLeftView::kCreateFileObject, u"txt"_qs,
         "Action=CreateFile&Target=/home/a%20b/txt.txt&Permissions=-rw-rw-r--&Type=text}"
         "&Encoding={{??}}&Content=Test%20message%0ATest%20message%21"},
        {CLeftView::kCreateFileObject, u"n.txt"_qs,
         "Action=CreateFile&Target=/home/a%20b/n.txt&Permissions=-rw-rw-r--&Type=text}"
         "&Encoding={{??}}&Content=Test%20message%0ATest%20message%21"},
        {CLeftView::kCreateFolderObject, u"a&Action=X"_qs,
         "Action=CreateFolder&Target=/home/a%20b/a%26Action%3DX&Permissions=srwxrwxrwx"},
        {CLeftView::kCreateFolderObject, std::nullopt, ""},
        {CLeftView::kCreateFolderObject, u"bad\nname"_qs, ""},
        {CLeftView::kCopyObject, u"c+d"_qs,
         "Action=CopyObject&Object=/home/a%20b&Target=/home/a%20b/c%2Bd"},
        {CLeftView::kDeleteObjects, std::nullopt, "Action=DeleteObjects&ObjectList=|/home/a%20b/"},
    };
    for (const Case& c : cases) {
        server.ClearRequests();
        boxes.clear();
        // The answer is set up before OnCommand, so the dialog is answered while the command runs.
        NameAnswer answer(c.name);
        EXPECT_TRUE(pane->OnCommand(c.command));
        const auto requests = server.Requests();
        if (c.body.isEmpty()) {
            EXPECT_TRUE(requests.empty()) << c.command;
            continue;
        }
        ASSERT_EQ(requests.size(), 1U) << c.command;
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(requests[0].path, "/cmi/Services");
        EXPECT_EQ(requests[0].body, c.body);
    }
    // boxes is cleared on each pass, so this checks that the last case showed no box and that the
    // count below is the bad name's alone.
    ASSERT_EQ(boxes.size(), 0U);
    NameAnswer bad(u"x\x01y"_qs);
    pane->OnCommand(CLeftView::kCreateFolderObject);
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].text, u"Folder name contains not allowed characters."_qs);
}

// Both dialogs are cancelled; only their caption and prompt are read, and they differ by what is
// created.
TEST_F(LeftViewTest, TheNameDialogSaysWhatItAsksFor) {
    QTreeWidgetItem* directory = addDirectory(u"/d"_qs);
    pane->SetTargetItem(directory);
    NameAnswer file(std::nullopt);
    pane->OnCommand(CLeftView::kCreateFileObject);
    EXPECT_EQ(file.caption, u"File Properties"_qs);
    EXPECT_EQ(file.prompt, u"Specify new file name:"_qs);
    NameAnswer folder(std::nullopt);
    pane->OnCommand(CLeftView::kCreateFolderObject);
    EXPECT_EQ(folder.caption, u"Folder Properties"_qs);
    EXPECT_EQ(folder.prompt, u"Specify new folder name:"_qs);
}

// The debugger's buttons by control id: whether each can be pressed, and
// whether it is there at all.
QStringList debuggerButtons(const CDebugTreeItem& debugger) {
    QStringList states;
    for (int id : {5476, 5477, 5478, 5498}) {
        for (const QPushButton* button : debugger.findChildren<QPushButton*>()) {
            if (button->property("controlId").toInt() == id) {
                states << kFormat(u"%d %s %s", id, button->isHidden() ? u"hidden"_qs : u"shown"_qs,
                                  button->isEnabled() ? u"enabled"_qs : u"disabled"_qs);
            }
        }
    }
    return states;
}

// A folder gives a debugger with no server part. A server with a menu and drop rules gives one
// whose drag checker judges each dragged and target pair.
TEST_F(LeftViewTest, TheDebuggerShowsAnItemAndChecksDropPairs) {
    app->Prefs().SetInt(u"ContextDebugging"_qs, 1);
    QTreeWidgetItem* folder = tree().AddFolderItem(tree().GetRootItem(), u"R&D"_qs);
    CDebugTreeItem folderDebugger(tree(), folder, *pane, app->LeftViewHost());
    EXPECT_EQ(folderDebugger.Value(u"IsDraggable:"_qs)->text(), u"FALSE"_qs);
    EXPECT_EQ(folderDebugger.Value(u"HelpURL:"_qs)->text(), u"(nil)"_qs);
    // The label R&D comes back with the & doubled.
    EXPECT_EQ(folderDebugger.Value(u".GetItemText():"_qs)->text(), u"R&&D"_qs);
    EXPECT_FALSE(folderDebugger.ShowsServerPart());
    EXPECT_EQ(debuggerButtons(folderDebugger),
              QStringList({u"5476 shown disabled"_qs, u"5477 shown disabled"_qs,
                           u"5478 shown disabled"_qs, u"5498 hidden enabled"_qs}));
    EXPECT_GT(folderDebugger.MenuLines().count(), 0);
    EXPECT_EQ(folderDebugger.MenuLines().item(0)->text(), u"CLeftView::BuildPopupMenu..."_qs);

    auto& system = dynamic_cast<CMySystem&>(session(serverItem));
    // The server gets a menu m with two entries. Its drop rules let node be dragged onto node with
    // three actions and mark fixed as not draggable.
    system.GetMenuSet().SetCommandIds({&app->MenuCommandIds(), 9});
    system.GetMenuSet().Load(
        u"<context-menus><menu id='m'><menu-item label='A'/><menu-item "
        u"label='B'/></menu></context-menus>"_qs,
        u"test"_qs);
    ASSERT_TRUE(system.GetDropRules().LoadFromXML(
        u"<drag-info-list><drag-info drag-type='node' draggable='1'>"
        u"<drop-target drag-type='node' action1='a1' action2='a2' action3='a3'/></drag-info>"
        u"<drag-info drag-type='fixed' draggable='0'/></drag-info-list>"_qs));
    CDebugTreeItem serverDebugger(tree(), serverItem, *pane, app->LeftViewHost());
    ASSERT_TRUE(serverDebugger.ShowsServerPart());
    EXPECT_EQ(debuggerButtons(serverDebugger).last(), u"5498 shown enabled"_qs);
    // One inventory row per menu: its id, then its entry count, here m and 2.
    ASSERT_EQ(serverDebugger.MenuInventory().rowCount(), 1);
    EXPECT_EQ(serverDebugger.MenuInventory().item(0, 0)->text(), u"m"_qs);
    EXPECT_EQ(serverDebugger.MenuInventory().item(0, 1)->text(), u"2"_qs);
    EXPECT_EQ(serverDebugger.CheckerText(), u"(pick a combo)"_qs);
    // Selects the exact dragged and target names in the two lists and returns the checker's
    // verdict for that pair.
    const auto pick = [&](const QString& dragged, const QString& target) {
        serverDebugger.DragObjects().setCurrentItem(
            serverDebugger.DragObjects().findItems(dragged, Qt::MatchExactly).value(0));
        serverDebugger.DropTargets().setCurrentItem(
            serverDebugger.DropTargets().findItems(target, Qt::MatchExactly).value(0));
        return serverDebugger.CheckerText();
    };
    EXPECT_EQ(pick(u"node"_qs, u"node"_qs), u"legal combo"_qs);
    // ActionText counts from zero, so 2 is the third action, a3.
    EXPECT_EQ(serverDebugger.ActionText(2), u"a3"_qs);
    // Verdict lines are joined with \n\r.
    EXPECT_EQ(pick(u"fixed"_qs, u"node"_qs), u"fixed\n\ris not draggable"_qs);
    EXPECT_EQ(pick(u"node"_qs, u"fixed"_qs), u"node\n\rcannot be dropped on\n\rfixed"_qs);
}

// "label|curl" of each row of the debugger's tabs list.
QStringList tabRows(const CDebugTreeItem& debugger) {
    // Column 0 holds the tab's label and column 1 its curl, joined with a bar.
    QStringList rows;
    for (int row = 0; row < debugger.Tabs().rowCount(); ++row) {
        rows << debugger.Tabs().item(row, 0)->text() + u'|' + debugger.Tabs().item(row, 1)->text();
    }
    return rows;
}

TEST_F(LeftViewTest, TheDebuggerListsTheTabsTheRightHandSideShowsForTheItem) {
    // Parts take the curl first and the label second, and each becomes one row shown as
    // label|curl.
    CMyItem& record = *tree().GetMyItem(other);
    record.Parts.Add(u"curl:first"_qs, u"One"_qs);
    record.Parts.Add(u"curl:second"_qs, u"Two & more"_qs);
    const auto rowsFor = [&](QTreeWidgetItem* item) {
        return tabRows(CDebugTreeItem(tree(), item, *pane, app->LeftViewHost()));
    };
    tree().SelectItem(other, true);
    ASSERT_EQ(record.SelectedTab, 1);
    EXPECT_EQ(rowsFor(other), QStringList({u"One|curl:first"_qs, u"Two & more|curl:second"_qs}));
    // Tabs are listed only for the item the right-hand side shows; serverItem, shown elsewhere,
    // gets none.
    EXPECT_EQ(rowsFor(serverItem), QStringList()) << "an item shown in another view";

    const CDebugTreeItem debugger(tree(), other, *pane, app->LeftViewHost());
    const QTableWidget& list = debugger.Tabs();
    EXPECT_EQ(list.property("controlId").toInt(), 5552);
    EXPECT_EQ(list.horizontalHeaderItem(0)->text(), u"Tab Name"_qs);
    EXPECT_EQ(list.horizontalHeaderItem(1)->text(), u"Tab CURL"_qs);
    // Fixed widths: 120 for the name column and 5000 for the curl column.
    EXPECT_EQ(list.columnWidth(0), 120);
    EXPECT_EQ(list.columnWidth(1), 5000);

    tree().SelectItem(serverItem, true);
    EXPECT_EQ(rowsFor(other), QStringList())
        << "the item keeps its tab, but the right-hand side shows another item";

    // With tabView as host, the rows come from its tabs list when it shows record.
    RecordingTabViewSite tabView;
    tabView.shownRecord = &record;
    tabView.tabs = {{u"One"_qs, u"curl:first"_qs}};
    EXPECT_EQ(tabRows(CDebugTreeItem(tree(), other, *pane, tabView)),
              QStringList{u"One|curl:first"_qs});
    // With SelectedTab set to 0, the same host yields no rows.
    record.SelectedTab = 0;
    EXPECT_EQ(tabRows(CDebugTreeItem(tree(), other, *pane, tabView)), QStringList())
        << "an item without a selected tab lists none";
}

// other gets a long hover text and a help URL before its tooltip is asked for.
TEST_F(LeftViewTest, TheViewShowsNoItemTipOfItsOwnBesideThePanesTip) {
    tree().GetMyItem(other)->SetHoverText(u"word "_qs.repeated(30));
    tree().GetMyItem(other)->SetHelpURL(u"/help.htm"_qs);
    const QPoint at = labelPoint(other);
    QHelpEvent ask(QEvent::ToolTip, at, pane->viewport()->mapToGlobal(at));
    // The ToolTip help event goes straight to the viewport, as a hover pause would send it. Qt's
    // tooltip must stay hidden.
    QApplication::sendEvent(pane->viewport(), &ask);
    EXPECT_FALSE(QToolTip::isVisible()) << "the hover text shows in the pane's own tip only";
}

// services records each call as text. The two URLs must reach one ReDiscover call unchanged, in
// the order given.
TEST_F(LeftViewTest, TheRediscoverEntryOpensTheRediscoverDialog) {
    services->calls.clear();
    ContextMenuHost().RunReDiscoverDialog(u"/r?A=1&Selected=k1"_qs, u"/res&Selected=k1"_qs);
    EXPECT_EQ(services->calls, QStringList{u"ReDiscover(/r?A=1&Selected=k1 /res&Selected=k1)"_qs});
}

}  // namespace
