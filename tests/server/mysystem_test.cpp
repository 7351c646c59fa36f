/*
 * Tests CMySystem, the client's connection to one server. It builds base URLs, logs in against a
 * local fake server and keeps what the reply holds: facts, context menus, drop rules and filter
 * options. It also covers failure texts, status letters, logout, data fetches, and how logins,
 * logouts and 401 replies act on a tree of server entries. MySystemTest gives each test a temp
 * home, recording services and site, preferences, a listening fake server and a CMySystem pointed
 * at it. MySystemTreeTest adds a tree widget with a root and one entry, alpha. Each test scripts
 * the server's reply before it calls Login or a fetch, then checks the return code, the error text
 * and what the site and services recorded.
 */
#include "server/mysystem.h"
#include "net/netdispatcher.h"
#include "resources/strings.h"
#include "settings/buildstamp.h"
#include "settings/preferences.h"
#include "settings/urlcoding.h"
#include "support/eventloopwait.h"
#include "support/fakeloginreplies.h"
#include "support/recordedpopups.h"
#include "support/recordingmysystemsite.h"
#include "support/recordingwireservices.h"
#include "support/temphome.h"
#include "tree/itemdisposer.h"
#include "tree/mytree.h"
#include "tree/treeimages.h"
#include "ui/menucommandids.h"

#include <QTest>
#include <QTreeWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Reply = FakeVelnixServer::Reply;

// One menu with the id node.menu and three entries, the separator included, which is why Count()
// is expected to be 3. The alt-enter attribute on the third entry is what
// FindContextMenuItemId(node, alt-enter) is expected to match.
const QByteArray kMenus =
    "<menu id='node.menu'><menu-item label='Ping' action1='ping'/>"
    "<separator/><menu-item label='Trace' alt-enter='1'/></menu>";
// The rule is written for drag type Node and target group, but the tests look it up as node and
// ask about Group, so both lookups are expected to ignore case.
const QByteArray kRules =
    "<drag-info drag-type='Node'><drop-target drag-type='group' "
    "action1='move'/></drag-info>";
// Exactly one element type and one protocol, matching the size-1 checks after a first login and
// after a second one.
const QByteArray kFilters = "<element_type id='r' value='Router'/><protocol id='s' value='SNMP'/>";
// The component line gives the entry its own panel, which is read back as grid:/g. The two items
// become the entry's children. The first label contains HTTP-401, yet the login must still succeed
// and list it as a child.
const QByteArray kTree =
    "<component label='Home' panel-type='grid' main-grid-url='/g'/>"
    "<item label='HTTP-401 alarms' tree-url='/a'/>"
    "<item label='Reports' tree-url='/r'/>";

// A login reply with every section filled in. Tests take a copy and change the one field they are
// about.
FakeLoginReply fullReply() {
    FakeLoginReply reply;
    reply.helpUrl = "/help";
    reply.tree = kTree;
    reply.contextMenus = kMenus;
    reply.dragInfoList = kRules;
    reply.additionalFilter = kFilters;
    return reply;
}

class MySystemTest : public TempHomeTest {
protected:
    // The base SetUp runs first so that the temp home exists before the preferences are used. The
    // server also gets answers for the CMI log and cancel queries, which tests such as
    // CmiLogEncodesItsMessage rely on without scripting them again.
    void SetUp() override {
        TempHomeTest::SetUp();
        site.prefs = &prefs;
        ASSERT_TRUE(server.IsListening());
        fakelogin::ScriptCmiLogAndCancel(server);
        system = std::make_unique<CMySystem>();
        pointAt(*system, server);
    }
    // The connection is dropped before the build-number override is cleared and the temp home
    // goes. Clearing the override keeps one test's build number from reaching the next test.
    void TearDown() override {
        system.reset();
        SetBuildNumOverride(QString());
        TempHomeTest::TearDown();
    }
    // Points a connection at the fake server on the loopback address. The credentials are the ones
    // that RequireBasicAuth demands in the login test.
    static void pointAt(CMySystem& target, const FakeVelnixServer& at) {
        target.Host = u"127.0.0.1"_qs;
        target.WebPort = at.Port();
        target.User = u"ops"_qs;
        target.Password = u"secret"_qs;
    }
    // Logs in with no tree and no item, and with the XML view off.
    int login(QString& error) { return system->Login(error, nullptr, nullptr, false); }

    // Members are destroyed in reverse order, so system goes before the server, site, preferences
    // and services it uses. TearDown resets it earlier still.
    RecordingWireServices services;
    CPreferences prefs;
    RecordingMySystemSite site;
    FakeVelnixServer server;
    std::unique_ptr<CMySystem> system;
};

TEST_F(MySystemTest, BaseUrl) {
    struct Case {
        const char16_t* protocol;
        int port;
        const char16_t* user;
        const char16_t* password;
        bool withCredentials;
        const char16_t* expected;
    };
    // Credentials appear only when they are asked for and the user is non-empty. http on 80 drops
    // its port, while https keeps 443. The user and password are percent-encoded: a b becomes
    // a%20b, and p@ss:/ becomes p%40ss%3A%2F.
    const Case cases[] = {
        {u"http", 80, u"ops", u"pw", false, u"http://h"},
        {u"http", 80, u"ops", u"pw", true, u"http://ops:pw@h"},
        {u"http", 80, u"", u"pw", true, u"http://h"},
        {u"https", 443, u"ops", u"pw", false, u"https://h:443"},
        {u"http", 8080, u"a b", u"p@ss:/", true, u"http://a%20b:p%40ss%3A%2F@h:8080"},
    };
    for (const Case& c : cases) {
        CMySystem connection;
        connection.Host = u"h"_qs;
        connection.Protocol = QString::fromUtf16(c.protocol);
        connection.WebPort = c.port;
        connection.User = QString::fromUtf16(c.user);
        connection.Password = QString::fromUtf16(c.password);
        EXPECT_EQ(connection.GetBaseURL(c.withCredentials), QString::fromUtf16(c.expected));
    }
}

TEST_F(MySystemTest, LoginKeepsTheServersFactsAndSections) {
    // The server refuses any other credentials, so a result of 1 proves that the login sent the
    // user and password from pointAt.
    server.RequireBasicAuth("ops", "secret");
    fakelogin::ScriptLogin(server, fullReply());
    QString error;
    ASSERT_EQ(login(error), 1);
    EXPECT_EQ(error, QString());
    EXPECT_TRUE(system->LoggedIn);
    EXPECT_NE(system->GetLoginTime(), 0);
    EXPECT_EQ(system->GetCmiVersion(), u"9.1"_qs);
    EXPECT_EQ(system->GetServerTypeText(), u"Velnix PM"_qs);
    EXPECT_EQ(system->GetServerVersion(), u"5.2"_qs);
    EXPECT_EQ(system->GetServerInfo(), u"linux"_qs);
    EXPECT_EQ(system->GetHelpURL(), u"/help"_qs);
    EXPECT_EQ(system->ServerType, QChar(u'Q'));
    EXPECT_EQ(system->GetServerStatus(), 'G');
    EXPECT_EQ(system->GetServerMessage(), u"You are logged in."_qs);
    // The stored tree is the reply's tree text wrapped again in a tree element.
    EXPECT_EQ(system->GetTreeXML(), u"<tree>"_qs + QString::fromUtf8(kTree) + u"</tree>"_qs);

    EXPECT_EQ(system->GetContextMenu(u"node.menu"_qs).Count(), 3);
    // The short id node finds the same menu as node.menu, and its third item is the one marked
    // alt-enter.
    EXPECT_EQ(system->FindContextMenuItemId(u"node"_qs, u"alt-enter"_qs),
              system->GetContextMenu(u"node"_qs).ItemAt(2).GetCommandId());
    // Command ids handed out for menu items are recorded in the site's table as owned by this
    // server's id.
    EXPECT_EQ(site.commandIds.Owner(system->GetContextMenu(u"node"_qs).ItemAt(0).GetCommandId()),
              system->GetServerId());
    EXPECT_TRUE(system->GetDropRules().Find(u"node"_qs).CanDrop(u"Group"_qs));
    EXPECT_TRUE(system->GetFilterOptions().IsLoaded());
    EXPECT_EQ(system->GetFilterOptions().ElementTypes().size(), 1U);
    EXPECT_THAT(PopupTexts(services), IsEmpty());
    EXPECT_THAT(site.browsers, IsEmpty());
}

// A World View may hold hundreds of thousands of server entries, most never
// used: an entry makes its parsers and its read buffer only when it reads.
TEST_F(MySystemTest, AServerEntryIsCheapUntilItIsUsed) {
    EXPECT_FALSE(system->HasParser());
    EXPECT_FALSE(system->GetDropRules().HasParser());
    EXPECT_FALSE(system->GetFilterOptions().HasParser());
    // The connection object must be smaller than one read buffer, so the buffer cannot be held
    // inside it.
    EXPECT_LT(sizeof(CMySystem), static_cast<size_t>(CMyWire::kBufferSize));
    fakelogin::ScriptLogin(server, fullReply());
    QString error;
    ASSERT_EQ(login(error), 1) << error.toStdString();
    EXPECT_EQ(system->GetContextMenu(u"node.menu"_qs).Count(), 3);
    EXPECT_TRUE(system->GetDropRules().Find(u"node"_qs).CanDrop(u"Group"_qs));
    EXPECT_TRUE(system->GetFilterOptions().IsLoaded());
}

// The World View makes its server entries on the floor below the sessions:
// each way an entry comes about must still give one that can log in.
TEST(ServerEntryTest, EveryServerEntryOfTheWorldViewIsAFullSession) {
    RecordingMySystemSite site;
    QTreeWidget control;
    CMyTree tree;
    tree.AttachTreeCtrl(&control);
    ASSERT_EQ(tree.ReplaceFromXML(u"<tree><root label='World View'><system label='alpha' "
                                  u"hostname='alpha.example' web-port='8080'/></root></tree>"_qs),
              1);
    QTreeWidgetItem* read = control.topLevelItem(0)->child(0);
    ASSERT_NE(read, nullptr);
    // The clone is not in any widget, so the unique_ptr owns it and frees it at the end of the
    // test.
    const std::unique_ptr<QTreeWidgetItem> copied(read->clone());
    const struct {
        const char* how;
        QTreeWidgetItem* item;
    } cases[] = {{"read from a World View", read}, {"copied", copied.get()}};
    for (const auto& c : cases) {
        // Both the parsed item and its clone must map to a CMySystem carrying the XML's host and
        // port.
        const auto* session = dynamic_cast<const CMySystem*>(tree.GetSystem(c.item));
        ASSERT_NE(session, nullptr) << c.how;
        EXPECT_EQ(session->Host, u"alpha.example") << c.how;
        EXPECT_EQ(session->WebPort, 8080) << c.how;
    }
}

TEST_F(MySystemTest, LoginRequestNamesTheBuild) {
    fakelogin::ScriptLogin(server, fullReply());
    struct Case {
        const char16_t* buildNum;
        const char* protocolVersion;
        const char* clientBuildNum;
    };
    // The test expects build 99033112 to send protocol version 9999, while 0 and 1234x send 2009.
    // 1234x sends only its leading digits, 1234, as the build number.
    const Case cases[] = {
        {u"99033112", "9999", "99033112"},
        {u"0", "2009", "0"},
        {u"1234x", "2009", "1234"},
    };
    for (const Case& c : cases) {
        // Clearing the recorded requests lets each case count only its own login.
        server.ClearRequests();
        SetBuildNumOverride(QString::fromUtf16(c.buildNum));
        QString error;
        ASSERT_EQ(login(error), 1) << error.toStdString();
        const auto requests = fakelogin::RequestsOf(server, fakelogin::kLoginQuery);
        ASSERT_EQ(requests.size(), 1U);
        EXPECT_EQ(requests[0].path, FakeVelnixServer::kServicesPath);
        EXPECT_EQ(requests[0].query,
                  "Action=Login&ProtocolVersion=" + QByteArray(c.protocolVersion) +
                      "&ClientBuildNum=" + c.clientBuildNum +
                      "&ClientBuildNote=" + EncodeForURL(GetBuildNote()).toUtf8());
    }
}

TEST_F(MySystemTest, ShowXmlOpensTheLoginUrlInABrowserWindow) {
    fakelogin::ScriptLogin(server, fullReply());
    QString error;
    // The last argument, true, asks for the XML view. The login URL is then expected in the site's
    // browser list, followed by a separator and a title.
    ASSERT_EQ(system->Login(error, nullptr, nullptr, true), 1);
    ASSERT_EQ(site.browsers.size(), 1);
    EXPECT_TRUE(site.browsers[0].startsWith(server.BaseUrl() + u"/cmi/Services?Action=Login&"_qs));
    EXPECT_TRUE(site.browsers[0].endsWith(u" | Quillet for Velnix by Zorvic"_qs));
}

TEST_F(MySystemTest, PortZeroLogsInOnPort80) {
    system->WebPort = 0;
    // Port 0 is kept as written until a login runs. The login sets it to 80, after which the base
    // URL drops the port. The login's own result is not checked here.
    EXPECT_EQ(system->GetBaseURL(false), u"http://127.0.0.1:0"_qs);
    QString error;
    login(error);
    EXPECT_EQ(system->WebPort, 80);
    EXPECT_EQ(system->GetBaseURL(false), u"http://127.0.0.1"_qs);
}

TEST_F(MySystemTest, MessageInTheReplyFailsTheLogin) {
    FakeLoginReply reply = fullReply();
    // The padded message is expected back trimmed, as the error and as the single popup, and no
    // menus are kept.
    reply.message = "  Licence expired.  ";
    fakelogin::ScriptLogin(server, reply);
    QString error;
    EXPECT_EQ(login(error), 0);
    EXPECT_EQ(error, u"Licence expired."_qs);
    EXPECT_FALSE(system->LoggedIn);
    EXPECT_TRUE(system->GetMenuSet().IsEmpty());
    EXPECT_THAT(PopupTexts(services), ElementsAre(u"Licence expired."_qs));
}

TEST_F(MySystemTest, MalformedReplyFailsWithItsParseError) {
    // The reply stops inside an open tree element, so parsing fails and the error starts with the
    // parser's prefix.
    server.Script(FakeVelnixServer::kServicesPath, fakelogin::kLoginQuery,
                  Reply::Xml("<cmi><cmi-version>1</cmi-version><tree>"));
    QString error;
    EXPECT_EQ(login(error), 0);
    EXPECT_TRUE(error.startsWith(u"XML Error: "_qs)) << error.toStdString();
    EXPECT_FALSE(system->LoggedIn);
}

TEST_F(MySystemTest, FailedStatusesGiveTheirTexts) {
    const QString broken =
        u"\n\rThe server portion of Quillex (the \"CMI\") seems to be broken."_qs;
    struct Case {
        int status;
        QString expected;
    };
    // 400 adds a hint about HTTP or HTTPS. 401 and 404 use resource strings. 403, 405, 406 and 500
    // add the broken-server line. 407 and 502 give the bare HTTP code. The same connection is
    // reused for every case and must stay logged out after each one.
    const Case cases[] = {
        {400, u"HTTP-400\n\r__________\n\rIs the HTTP/HTTPS radio button correct?"_qs},
        {401, LoadResourceString(553)},
        {403, u"HTTP-403"_qs + broken},
        {404, LoadResourceString(554)},
        {405, u"HTTP-405"_qs + broken},
        {406, u"HTTP-406"_qs + broken},
        {500, u"HTTP-500"_qs + broken},
        {407, u"HTTP-407"_qs},
        {502, u"HTTP-502"_qs},
    };
    for (const Case& c : cases) {
        fakelogin::ScriptLoginStatus(server, c.status);
        QString error;
        EXPECT_EQ(login(error), 0) << c.status;
        EXPECT_EQ(error, c.expected) << c.status;
        EXPECT_FALSE(system->LoggedIn);
    }
}

// A login that reaches no server says so in the system's own words, then
// why, then what to check, with the address it tried: no server on the
// port, a host name that does not resolve, HTTPS spoken to an HTTP server.
TEST_F(MySystemTest, UnreachableServerSaysWhyAndWhatToCheck) {
    // The inner block lets its server be destroyed, which frees its port, so the first case has a
    // port on which nothing listens.
    int gonePort = 0;
    {
        const FakeVelnixServer gone;
        gonePort = gone.Port();
    }
    struct Case {
        const char* name;
        QString host;
        int port;
        QString protocol;
        QString cause;
    };
    // The second line must name the cause: the address tried when nothing listens, a resource
    // string when the host is unknown, and SSL when HTTPS is spoken to the plain server. The
    // .invalid top-level name never resolves.
    const Case cases[] = {
        {"nothing listens", u"127.0.0.1"_qs, gonePort, u"http"_qs, u"127.0.0.1"_qs},
        {"unknown host", u"no-such-host.invalid"_qs, server.Port(), u"http"_qs,
         LoadResourceString(103)},
        {"HTTPS to an HTTP server", u"127.0.0.1"_qs, server.Port(), u"https"_qs, u"SSL"_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        system->Host = c.host;
        system->WebPort = c.port;
        system->Protocol = c.protocol;
        QString error;
        EXPECT_EQ(login(error), 0);
        // The error is split on newlines into at least four lines. The first is fixed, the second
        // gives the cause, some line gives the hint, and the last is the base URL without
        // credentials.
        const QStringList lines = error.split(u'\n');
        ASSERT_GE(lines.size(), 4) << error.toStdString();
        EXPECT_EQ(lines[0], u"A connection with the server could not be established"_qs);
        EXPECT_TRUE(lines[1].contains(c.cause)) << error.toStdString();
        EXPECT_TRUE(error.contains(u"host name, the port and HTTP or HTTPS"_qs))
            << error.toStdString();
        EXPECT_EQ(lines.last(), system->GetBaseURL(false));
        EXPECT_FALSE(system->LoggedIn);
    }
}

// Only whole element names count, and a text that mentions a 401 is no 401.
TEST_F(MySystemTest, SimilarElementNamesAndTextsDoNotFailTheLogin) {
    FakeLoginReply reply = fullReply();
    // Text that mentions a 401 and an element whose name only starts with a section name must both
    // be ignored. The old menu is never read, and the login succeeds.
    reply.extraXml =
        "<messages>HTTP-401 seen yesterday</messages>"
        "<context-menus-old><menu id='old'/></context-menus-old>";
    fakelogin::ScriptLogin(server, reply);
    QString error;
    EXPECT_EQ(login(error), 1) << error.toStdString();
    EXPECT_EQ(error, QString());
    EXPECT_EQ(system->GetMenuSet().Find(u"old"_qs), nullptr);
    EXPECT_NE(system->GetMenuSet().Find(u"node"_qs), nullptr);
}

TEST_F(MySystemTest, ReplyWithoutCmiVersionStillLogsIn) {
    FakeLoginReply reply = fullReply();
    reply.cmiVersion.reset();
    fakelogin::ScriptLogin(server, reply);
    QString error;
    EXPECT_EQ(login(error), 1);
    EXPECT_TRUE(system->LoggedIn);
    // A missing cmi-version still logs in with result 1. The error then holds MALFORMED XML and
    // the whole reply, so a non-empty error here does not mean the login failed.
    EXPECT_TRUE(error.startsWith(u"MALFORMED XML\n<?xml"_qs)) << error.toStdString();
    EXPECT_TRUE(error.endsWith(u"</cmi>\n\n"_qs));
}

TEST_F(MySystemTest, ServerStatusAndMessage) {
    struct Case {
        std::optional<QByteArray> status;
        std::optional<QByteArray> pollers;
        std::optional<QByteArray> message;
        int expectedStatus;
        const char16_t* expectedMessage;
    };
    // Without a status, the poller count decides: 0 or no count gives R and the unknown-state
    // text, while 3 gives G and the logged-in text. A given status wins over the pollers: 82 with
    // 3 pollers still gives R, 71 with 0 gives G, and 5 is kept as 5. A server message replaces
    // the default text.
    const Case cases[] = {
        {std::nullopt, "0", std::nullopt, 'R', u"Server state is unknown."},
        {std::nullopt, std::nullopt, std::nullopt, 'R', u"Server state is unknown."},
        {std::nullopt, "3", std::nullopt, 'G', u"You are logged in."},
        {"82", "3", std::nullopt, 'R', u"Server state is unknown."},
        {"71", "0", std::nullopt, 'G', u"You are logged in."},
        {"5", "0", std::nullopt, 5, u"Server state is unknown."},
        {std::nullopt, "0", "Pollers are starting", 'R', u"Pollers are starting"},
    };
    for (const Case& c : cases) {
        FakeLoginReply reply = fullReply();
        reply.serverStatus = c.status;
        reply.pollerCount = c.pollers;
        reply.serverMessage = c.message;
        fakelogin::ScriptLogin(server, reply);
        QString error;
        ASSERT_EQ(login(error), 1);
        EXPECT_EQ(system->GetServerStatus(), c.expectedStatus);
        EXPECT_EQ(system->GetServerMessage(), QString::fromUtf16(c.expectedMessage));
    }
}

TEST_F(MySystemTest, ServerTypeLetter) {
    FakeLoginReply reply = fullReply();
    // A server type text the client does not know gives the letter dot.
    reply.serverType = "Other PM";
    fakelogin::ScriptLogin(server, reply);
    QString error;
    ASSERT_EQ(login(error), 1);
    EXPECT_EQ(system->ServerType, QChar(u'.'));
}

TEST_F(MySystemTest, HideRememberLoginClearsStoredLogins) {
    prefs.SetString(u"AskStorePass"_qs, u"1"_qs);
    prefs.SetString(u"AutoLogin"_qs, u"1"_qs);
    prefs.SetCredentials(u"127.0.0.1:80"_qs, u"ops"_qs, u"secret"_qs);
    FakeLoginReply reply = fullReply();
    fakelogin::ScriptLogin(server, reply);
    QString error;
    ASSERT_EQ(login(error), 1);
    EXPECT_EQ(prefs.GetString(u"AskStorePass"_qs), u"1"_qs);
    EXPECT_EQ(prefs.Credentials().Count(), 1);

    // The second login's options include HIDE_REMEMBER_LOGIN. After it, HideRememberLogin reads 1,
    // AskStorePass and AutoLogin read empty, and the stored credentials are gone. After the first
    // login, without the option, all of them were kept.
    reply.serverOptions = "[CHARTS][HIDE_REMEMBER_LOGIN]";
    fakelogin::ScriptLogin(server, reply);
    ASSERT_EQ(login(error), 1);
    EXPECT_EQ(prefs.GetString(u"HideRememberLogin"_qs), u"1"_qs);
    EXPECT_EQ(prefs.GetString(u"AskStorePass"_qs, u"absent"_qs), QString());
    EXPECT_EQ(prefs.GetString(u"AutoLogin"_qs, u"absent"_qs), QString());
    EXPECT_EQ(prefs.Credentials().Count(), 0);
}

TEST_F(MySystemTest, EarlierSessionCookieIsNotSentWithTheLogin) {
    // The earlier fetch receives a session cookie and a theme cookie. The login that follows must
    // send the theme cookie but not the old session cookie.
    server.Script("/cmi/Start", Reply::Xml("<cmi/>")
                                    .header("Set-Cookie", "VelnixSession=old; Path=/")
                                    .header("Set-Cookie", "Theme=dark; Path=/"));
    fakelogin::ScriptLogin(server, fullReply());
    QString reply;
    QString error;
    ASSERT_TRUE(system->FetchDocument(u"/cmi/Start"_qs, reply, error)) << error.toStdString();
    ASSERT_EQ(login(error), 1);
    const auto logins = fakelogin::RequestsOf(server, fakelogin::kLoginQuery);
    ASSERT_EQ(logins.size(), 1U);
    EXPECT_THAT(logins[0].header("cookie").toStdString(),
                ::testing::Not(HasSubstr("VelnixSession")));
    EXPECT_THAT(logins[0].header("cookie").toStdString(), HasSubstr("Theme=dark"));
}

TEST_F(MySystemTest, LogoutSendsNothingAndForgetsTheLogin) {
    fakelogin::ScriptLogin(server, fullReply());
    QString error;
    ASSERT_EQ(login(error), 1);
    // Ids owned by a different server id show that logout gives back only this server's own ids.
    const int otherServersId = site.commandIds.Alloc(system->GetServerId() + 1);
    const int ownId = system->GetContextMenu(u"node"_qs).ItemAt(0).GetCommandId();
    server.ClearRequests();

    // Logout sends no request at all. It clears the facts, times, menus, rules and filters, and
    // frees the ids this server owned.
    EXPECT_EQ(system->Logout(nullptr, nullptr), 1);
    EXPECT_THAT(server.Requests(), IsEmpty());
    EXPECT_FALSE(system->LoggedIn);
    EXPECT_EQ(system->ServerType, QChar(u'.'));
    EXPECT_EQ(system->GetCmiVersion(), QString());
    EXPECT_EQ(system->GetServerInfo(), QString());
    EXPECT_EQ(system->GetLoginTime(), 0);
    EXPECT_EQ(system->GetLoginAttemptTime(), 0);
    EXPECT_TRUE(system->GetMenuSet().IsEmpty());
    EXPECT_EQ(system->GetContextMenu(u"node"_qs).Count(), 0);
    EXPECT_EQ(system->GetDropRules().Count(), 0);
    EXPECT_FALSE(system->GetFilterOptions().IsLoaded());
    EXPECT_EQ(site.commandIds.Owner(ownId), 0U);
    EXPECT_NE(site.commandIds.Owner(otherServersId), 0U);
}

TEST_F(MySystemTest, LogoutOfAServerNeverLoggedInDoesNothing) {
    QTreeWidget control;
    CMyTree tree;
    tree.AttachTreeCtrl(&control);
    QTreeWidgetItem* item = tree.AddSystemItem(tree.AddRootItem(u"W"_qs), u"alpha"_qs, *system);
    // A logout of an entry that never logged in still returns 1, but shows no status text and
    // hides no grid.
    EXPECT_EQ(system->Logout(&tree, item), 1);
    EXPECT_THAT(site.statusTexts, IsEmpty());
    EXPECT_EQ(site.gridHidden, 0);
}

TEST_F(MySystemTest, ReloginReplacesRulesAndFilters) {
    fakelogin::ScriptLogin(server, fullReply());
    QString error;
    ASSERT_EQ(login(error), 1);
    // Counts are still 1 after the second login, so a relogin replaces the rules and filters
    // instead of adding to them.
    ASSERT_EQ(login(error), 1);
    EXPECT_EQ(system->GetDropRules().Count(), 1);
    EXPECT_EQ(system->GetFilterOptions().ElementTypes().size(), 1U);
    EXPECT_EQ(system->GetFilterOptions().Protocols().size(), 1U);
}

TEST_F(MySystemTest, CmiLogEncodesItsMessage) {
    system->CmiLog(u"user & admin = 100%"_qs);
    const auto logs = fakelogin::RequestsOf(server, fakelogin::kCmiLogQuery);
    ASSERT_EQ(logs.size(), 1U);
    // The message is form-encoded: spaces become plus signs, and &, = and % are percent-encoded.
    EXPECT_EQ(logs[0].query, "Action=CmiLog&Msg=user+%26+admin+%3D+100%25");
}

TEST_F(MySystemTest, ContextMenuLookupsOfMissingMenusGiveNothing) {
    fakelogin::ScriptLogin(server, fullReply());
    QString error;
    ASSERT_EQ(login(error), 1);
    // An unknown menu, an empty item key or an empty menu id each give 0, and command id 0 invokes
    // nothing. The last check shows that the full id node.menu with key ping does find the item.
    EXPECT_EQ(system->GetContextMenu(u"absent"_qs).Count(), 0);
    EXPECT_EQ(system->FindContextMenuItemId(u"absent"_qs, u"Ping"_qs), 0);
    EXPECT_EQ(system->FindContextMenuItemId(u"node"_qs, QString()), 0);
    EXPECT_EQ(system->FindContextMenuItemId(QString(), u"Ping"_qs), 0);
    EXPECT_EQ(system->PickContextMenuItem(u"absent"_qs, u"Ping"_qs), 0);
    EXPECT_EQ(system->InvokeContextMenuItem(u"node"_qs, 0), 0);
    EXPECT_NE(system->FindContextMenuItemId(u"node.menu"_qs, u"ping"_qs), 0);
}

TEST_F(MySystemTest, FetchDataSendsThroughThisConnection) {
    server.Script(FakeVelnixServer::kServicesPath, "Action=Save", Reply::Xml("<cmi/>"));
    // The leading spaces, tab and newline are dropped, since the recorded query is exactly
    // Action=Save&X=1.
    EXPECT_TRUE(system->FetchData(u" \t\n/cmi/Services?Action=Save&X=1"_qs, QString(), false));
    // While the cancel flag is set, an unforced fetch returns false and never reaches the server,
    // so X=2 is absent from the recorded requests.
    services.cancelFlag = 1;
    EXPECT_FALSE(system->FetchData(u"/cmi/Services?Action=Save&X=2"_qs, QString(), false));
    // Forced, the request goes out; the cancel flag still stops reading the reply.
    system->FetchData(u"/cmi/Services?Action=Save&X=3"_qs, QString(), true);
    // Cleared so that later fetches in this test are not cancelled.
    services.cancelFlag = 0;
    const auto saves = fakelogin::RequestsOf(server, "Action=Save");
    ASSERT_EQ(saves.size(), 2U);
    EXPECT_EQ(saves[0].query, "Action=Save&X=1");
    EXPECT_EQ(saves[1].query, "Action=Save&X=3");
    EXPECT_NE(system->GetLastRequestTime(), 0);
}

// The World View: the login's tree goes under the server entry, a logout
// takes it away again.
class MySystemTreeTest : public MySystemTest {
protected:
    // alpha is built from its own CMySystem settings, so systemOf(alpha) is a separate connection
    // from the fixture's system.
    void SetUp() override {
        MySystemTest::SetUp();
        tree.AttachTreeCtrl(&control);
        site.tree = &tree;
        root = tree.AddRootItem(u"W"_qs);
        alpha = addServer(u"alpha"_qs, server);
    }
    QTreeWidgetItem* addServer(const QString& label, const FakeVelnixServer& at) {
        CMySystem settings;
        pointAt(settings, at);
        return tree.AddSystemItem(root, label, settings);
    }
    // The cast to a reference throws std::bad_cast if the entry's connection is not a CMySystem.
    CMySystem& systemOf(QTreeWidgetItem* item) {
        return dynamic_cast<CMySystem&>(*tree.GetSystem(item));
    }
    // Logs alpha in, and beta, a second entry for the server `other`.
    QTreeWidgetItem* loginAlphaAndBeta(FakeVelnixServer& other) {
        // beta is added and logged in after alpha, so beta ends up as the selected item.
        // UnauthorisedFetchLogsOutThisServerOnly asserts this.
        QTreeWidgetItem* beta = addServer(u"beta"_qs, other);
        fakelogin::ScriptLogin(server, fullReply());
        fakelogin::ScriptLogin(other, fullReply());
        QString error;
        EXPECT_EQ(systemOf(alpha).Login(error, &tree, alpha, false), 1) << error.toStdString();
        EXPECT_EQ(systemOf(beta).Login(error, &tree, beta, false), 1) << error.toStdString();
        return beta;
    }
    // Hands alpha's server a grid request and waits for its probe's 401.
    void sendARequestAlphaRefuses() {
        // Only the probe query with checkconnection=1 is answered with 401.
        server.Script(FakeVelnixServer::kServicesPath, "Action=Grid&checkconnection=1",
                      Reply::Xml("no", 401));
        quint16 requesterId = 0;
        site.dispatcher.SendRequest(kNetRequestGrid, requesterId,
                                    server.BaseUrl() + u"/cmi/Services?Action=Grid"_qs, u"ops"_qs,
                                    u"secret"_qs, QString());
        // The request's worker probes the server after the hand-over.
        ASSERT_TRUE(waitInEventLoop([&] { return systemOf(alpha).LastHttpStatus() == 401; }));
    }
    static QStringList childTexts(const QTreeWidgetItem* item) {
        QStringList texts;
        for (int i = 0; i < item->childCount(); ++i) {
            texts << item->child(i)->text(0);
        }
        return texts;
    }

    QTreeWidget control;
    CMyTree tree;
    QTreeWidgetItem* root = nullptr;
    QTreeWidgetItem* alpha = nullptr;
};

TEST_F(MySystemTreeTest, LoginMergesTheTreeUnderTheServerEntry) {
    fakelogin::ScriptLogin(server, fullReply());
    QString error;
    ASSERT_EQ(systemOf(alpha).Login(error, &tree, alpha, false), 1) << error.toStdString();
    // The reply's two items become alpha's children. The component line sets the entry's panel
    // parts, dialog and first part name instead of becoming a child.
    EXPECT_EQ(childTexts(alpha), (QStringList{u"HTTP-401 alarms"_qs, u"Reports"_qs}));
    const CMyItem* record = tree.GetMyItem(alpha);
    EXPECT_EQ(record->PanelParts, 0x1u | 0x10u);
    EXPECT_EQ(record->PanelDialog, 5386);
    EXPECT_EQ(record->Parts.GetNameAt(0), u"grid:/g"_qs);
    EXPECT_EQ(tree.GetSelectedItem(), alpha);
    EXPECT_TRUE(tree.IsItemExpanded(alpha));
    // Logging in selects and expands the entry, shows one status text, records the entry's full
    // URL in the history and starts the smart card once.
    EXPECT_THAT(site.statusTexts, ElementsAre(u"Logging in to: alpha ..."_qs));
    EXPECT_THAT(site.history, ElementsAre(tree.GetFullCurl(alpha)));
    EXPECT_EQ(site.smartCardStarts, 1);
}

// An entry deleted while its login waits is shown nothing once the login
// ends: the server's tree went under the entry that had left the World View.
TEST_F(MySystemTreeTest, AnEntryDeletedWhileItsLoginWaitsIsShownNothing) {
    fakelogin::ScriptLogin(server, fullReply());
    // The hook runs while the login waits and removes alpha from the tree on the first pump. The
    // item itself is freed later at the main loop's level, so alpha can still be read below.
    services.onPump = [&] {
        if (alpha->treeWidget() != nullptr) {
            tree.DeleteItem(alpha);
        }
    };
    CMySystem& alphaServer = systemOf(alpha);
    QString error;
    alphaServer.Login(error, &tree, alpha, false);
    services.onPump = {};
    // A non-null widget here would mean the wait pumped no events and the case was never
    // exercised.
    ASSERT_EQ(alpha->treeWidget(), nullptr) << "the login's wait ran no events";
    EXPECT_TRUE(childTexts(alpha).isEmpty()) << childTexts(alpha).join(u'|').toStdString();
    EXPECT_TRUE(site.history.isEmpty());
}

TEST_F(MySystemTreeTest, ServerWithoutAPanelOfItsOwnGetsTheLogoutPanel) {
    FakeLoginReply reply = fullReply();
    // Without a component line the entry gets only the 0x10 panel part. Zero pollers set the R
    // image, and SCAuthentication 0 starts no smart card.
    reply.tree = "<item label='Reports' tree-url='/r'/>";
    reply.pollerCount = "0";
    fakelogin::ScriptLogin(server, reply);
    prefs.SetInt(u"SCAuthentication"_qs, 0);
    QString error;
    ASSERT_EQ(systemOf(alpha).Login(error, &tree, alpha, false), 1);
    const CMyItem* record = tree.GetMyItem(alpha);
    EXPECT_EQ(record->PanelParts, 0x10u);
    EXPECT_EQ(record->PanelDialog, 5386);
    EXPECT_EQ(record->ImageIdx, kImageSystemR);
    EXPECT_EQ(site.smartCardStarts, 0);
}

TEST_F(MySystemTreeTest, LogoutResetsTheServerEntry) {
    fakelogin::ScriptLogin(server, fullReply());
    QString error;
    ASSERT_EQ(systemOf(alpha).Login(error, &tree, alpha, false), 1);
    site.statusTexts.clear();
    // Logout removes the children and parts, sets the entry's image and dialog back, keeps it
    // selected, shows one status text and hides the grid once.
    ASSERT_EQ(systemOf(alpha).Logout(&tree, alpha), 1);
    EXPECT_THAT(childTexts(alpha), IsEmpty());
    const CMyItem* record = tree.GetMyItem(alpha);
    EXPECT_EQ(record->PanelParts, 0x10u);
    EXPECT_EQ(record->PanelDialog, 257);
    EXPECT_EQ(record->ImageIdx, kImageSystem0);
    EXPECT_EQ(record->Parts.Count(), 0);
    EXPECT_EQ(tree.GetSelectedItem(), alpha);
    EXPECT_THAT(site.statusTexts, ElementsAre(u"Logging out of: alpha ..."_qs));
    EXPECT_EQ(site.gridHidden, 1);
}

// A 401 on one server's document logs that server out, whichever item is
// selected.
TEST_F(MySystemTreeTest, UnauthorisedFetchLogsOutThisServerOnly) {
    FakeVelnixServer other;
    ASSERT_TRUE(other.IsListening());
    QTreeWidgetItem* beta = loginAlphaAndBeta(other);
    ASSERT_EQ(tree.GetSelectedItem(), beta);
    // Logged in within the same second, the two still own their ids apart.
    EXPECT_NE(systemOf(alpha).GetServerId(), systemOf(beta).GetServerId());
    const int betaId = systemOf(beta).GetContextMenu(u"node"_qs).ItemAt(0).GetCommandId();
    server.Script("/cmi/Gone", Reply::Xml("<cmi/>", 401));

    QString reply;
    QString error;
    // The 401 logs out alpha, whose document it was, even though beta is selected. beta keeps its
    // children and its command ids.
    EXPECT_FALSE(systemOf(alpha).FetchDocument(u"/cmi/Gone"_qs, reply, error));
    EXPECT_EQ(error, u"HTTP-401"_qs);
    EXPECT_FALSE(systemOf(alpha).LoggedIn);
    EXPECT_THAT(childTexts(alpha), IsEmpty());
    EXPECT_TRUE(systemOf(beta).LoggedIn);
    EXPECT_EQ(childTexts(beta).size(), 2);
    EXPECT_EQ(site.commandIds.Owner(betaId), systemOf(beta).GetServerId());
}

TEST_F(MySystemTreeTest, UnauthorisedRequestLogsOutTheSelectedServer) {
    fakelogin::ScriptLogin(server, fullReply());
    QString error;
    ASSERT_EQ(systemOf(alpha).Login(error, &tree, alpha, false), 1);
    tree.SelectItem(alpha->child(1), false);
    // Nothing has been refused yet, so asking with alpha's child selected logs nothing out.
    EXPECT_EQ(LogoutIfUnauthorized(tree), 0);
    EXPECT_TRUE(systemOf(alpha).LoggedIn);

    sendARequestAlphaRefuses();
    // After the refusal the same question logs alpha out, removes its children and shows one popup
    // with the same resource string as a 401 login.
    EXPECT_EQ(LogoutIfUnauthorized(tree), 1);
    EXPECT_FALSE(systemOf(alpha).LoggedIn);
    EXPECT_THAT(childTexts(alpha), IsEmpty());
    EXPECT_THAT(PopupTexts(services), ElementsAre(LoadResourceString(553)));
}

// A 401 refused one account's request: neither another server's entry
// selected afterwards nor the same server logged in again is logged out by it.
TEST_F(MySystemTreeTest, AnUnauthorisedRequestLogsOutNeitherAnotherServerNorALaterLogin) {
    FakeVelnixServer other;
    ASSERT_TRUE(other.IsListening());
    QTreeWidgetItem* beta = loginAlphaAndBeta(other);
    sendARequestAlphaRefuses();

    // With beta's child selected, alpha's refusal must not log beta out.
    tree.SelectItem(beta->child(1), false);
    EXPECT_EQ(LogoutIfUnauthorized(tree), 0);
    EXPECT_TRUE(systemOf(beta).LoggedIn);

    // After a logout and a fresh login, the earlier refusal no longer applies to alpha.
    systemOf(alpha).Logout(&tree, alpha);
    QString error;
    ASSERT_EQ(systemOf(alpha).Login(error, &tree, alpha, false), 1);
    tree.SelectItem(alpha->child(1), false);
    EXPECT_EQ(LogoutIfUnauthorized(tree), 0);
    EXPECT_TRUE(systemOf(alpha).LoggedIn);
}

TEST_F(MySystemTreeTest, DeletedServerEntryGivesItsCommandIdsBack) {
    fakelogin::ScriptLogin(server, fullReply());
    QString error;
    ASSERT_EQ(systemOf(alpha).Login(error, &tree, alpha, false), 1);
    // Two logins happen before the delete. Once the entry is freed, Alloc(1) returns the first id,
    // so no id from either login is still held.
    ASSERT_EQ(systemOf(alpha).Login(error, &tree, alpha, false), 1);
    const int id = systemOf(alpha).GetContextMenu(u"node"_qs).ItemAt(0).GetCommandId();
    ASSERT_NE(site.commandIds.Owner(id), 0U);
    tree.DeleteItem(alpha);
    // The entry is freed at the main loop's level, and its ids with it.
    ASSERT_TRUE(waitInEventLoop([] { return !CItemDisposer::Instance().IsBusy(); }));
    EXPECT_EQ(site.commandIds.Owner(id), 0U);
    EXPECT_EQ(site.commandIds.Alloc(1), CMenuCommandIds::kFirstId);
}

TEST_F(MySystemTreeTest, CopiesOfServerEntriesCarryTheSettings) {
    fakelogin::ScriptLogin(server, fullReply());
    QString error;
    ASSERT_EQ(systemOf(alpha).Login(error, &tree, alpha, false), 1);
    // A clone carries the host, the type text and the logged-in flag, but its menu set is expected
    // to be empty.
    std::unique_ptr<CServerConnection> copy = systemOf(alpha).Clone();
    auto* copied = dynamic_cast<CMySystem*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->Host, u"127.0.0.1"_qs);
    EXPECT_EQ(copied->GetServerTypeText(), u"Velnix PM"_qs);
    EXPECT_TRUE(copied->LoggedIn);
    EXPECT_TRUE(copied->GetMenuSet().IsEmpty());
}

}  // namespace
