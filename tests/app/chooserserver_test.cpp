/*
 * Checks the element and job choosers against the fake server from end to end. Each test logs in
 * with the filter lists it wants, scripts grid replies for the query prefixes it expects, and
 * renders a chooser by its curl. It then drives the chooser's controls and Go, and checks the load
 * queries the server saw, the rows the grid ended with, which controls are on or shown, and the
 * per-item choices kept in the preferences. The free helpers shape replies with extra elements,
 * paging data or held pieces. LargeReplyTest starts a held ten-thousand-row load in its own
 * set-up, so its tests begin mid-read.
 */
#include "app/choosersfixture.h"
#include "dialogs/elemchooser.h"
#include "dialogs/jobchooser.h"
#include "frame/mainframe.h"
#include "frame/myview.h"
#include "grid/gridnavigator.h"
#include "grid/mygrid.h"
#include "server/mysystem.h"
#include "settings/langpack.h"
#include "settings/preferences.h"
#include "support/eventloopwait.h"
#include "support/fakeloginreplies.h"
#include "support/fakevelnixserver.h"
#include "support/gridreplies.h"
#include "tree/myitem.h"
#include "tree/mytree.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Reply = FakeVelnixServer::Reply;

// Curls that ShowCurl renders as the element chooser and the job chooser, both loading from
// /cmi/Services with their own action.
const QString kElements = u"ElemChooser:/cmi/Services?Action=GetElements"_qs;
const QString kJobs = u"JobChooser:/cmi/Services?Action=Jobs"_qs;
// The server's filter lists; an element type's value holds a character a
// query must encode.
const QByteArray kFilterLists =
    "<element_type id='Router' value='a&amp;b'/><element_type id='Switch' value='sw'/>"
    "<nms_state id='Active' value='act'/><protocol id='SNMP' value='snmp'/>";

// A grid reply of `rows` rows with further elements in front of its data.
QByteArray gridReply(int rows, const QByteArray& beforeData = {}) {
    // The extra elements land just before "<data>": beforeData "<x/>" turns "...<data>..." into
    // "...<x/><data>...".
    QByteArray reply = MakeTextCellGridReply(rows);
    reply.replace("<data>", beforeData + "<data>");
    return reply;
}

// A grid reply that names `chunks` pages of 500 rows, this the first.
QByteArray pagedReply(int rows, int chunks) {
    QByteArray reply = MakeTextCellGridReply(rows);
    // Only `rows` rows are really sent; the chunks element claims more. For example, chunks 2
    // claims 1000 entries in 2 chunks of 500, the first selected, which is what lets the navigator
    // offer a second page.
    reply.replace("</data>", "</data><chunks numberofentries=\"" +
                                 QByteArray::number(chunks * 500) + "\" numberofchunks=\"" +
                                 QByteArray::number(chunks) +
                                 "\" selectedchunk=\"1\" numberofentriesperchunk=\"500\"/>");
    return reply;
}

// The reply cut into pieces at row starts, every piece after the first held
// until the test releases it.
Reply heldReply(const QByteArray& reply, int pieces) {
    Reply held;
    // With holdChunks set, the fake server sends only the first piece and keeps the others until
    // ReleaseChunks.
    held.holdChunks = true;
    held.header("Content-Type", "text/xml");
    qsizetype from = 0;
    for (int piece = 1; piece < pieces; ++piece) {
        // Each cut is the first row start at or after that piece's share of the bytes, so no row
        // is split across pieces. With 4 pieces of a 40000-byte reply, the searches begin at
        // 10000, 20000 and 30000.
        const qsizetype to = reply.indexOf("<r>", reply.size() * piece / pieces);
        held.chunks.push_back(reply.mid(from, to - from));
        from = to;
    }
    // The last piece runs from the final cut to the end, closing tags included.
    held.chunks.push_back(reply.mid(from));
    return held;
}

// The started program with a server entry for the fake server, selected,
// whose choosers load from it; the test logs in with the filter lists it
// wants. Each test scripts its own replies: replies scripted for the same
// query are used in turn, the connection probes before each load too.
class ServerChoosersTest : public ChoosersFixture {
protected:
    void SetUp() override {
        ChoosersFixture::SetUp();
        // The log and cancel replies are scripted once for every test; the login itself is
        // scripted later by logIn with the test's own filter lists.
        fakelogin::ScriptCmiLogAndCancel(server);
        system = dynamic_cast<CMySystem*>(app->Tree().GetSystem(item));
        ASSERT_NE(system, nullptr);
    }

    // Login returns non-zero on success and fills `error` otherwise; the message is printed when
    // the assertion fails.
    void logIn(const QByteArray& filterLists) {
        FakeLoginReply login;
        login.additionalFilter = filterLists;
        fakelogin::ScriptLogin(server, login);
        QString error;
        ASSERT_NE(system->Login(error, &app->Tree(), item, false), 0) << error.toStdString();
        app->Tree().SelectItem(item, true);
    }

    // An item of the server with the ID, selected.
    QTreeWidgetItem* selectNewItem(const QString& id) {
        // The copy gets the ID as both label and ID and is inserted under the server item.
        // Selecting it moves the chooser state to a new key prefix.
        CMyItem record;
        record.SetLabel(id);
        record.ID = id;
        QTreeWidgetItem* added = app->Tree().InsertItemCopy(item, nullptr, record);
        app->Tree().SelectItem(added, true);
        return added;
    }
    // "<host>-<id>" of the selected item, the chooser state's key prefix.
    QString statePrefix() const {
        return u"127.0.0.1-"_qs + app->Tree().GetMyItem(app->Tree().GetSelectedItem())->ID;
    }

    // Waits until one of the action's load queries equals `query` exactly, so every parameter and
    // its order counts.
    bool queried(const QByteArray& action, const QString& query) const {
        return waitInEventLoop([&] { return queries(action).contains(query); });
    }

    bool loadEnded() const {
        // Unlike loaded(), this ignores the row count, so it also ends after a failed load.
        return waitInEventLoop([&] { return !grid()->IsLoadRunning() && !grid()->IsReading(); });
    }

    template <typename Chooser>
    Chooser* render(const QString& curl) {
        // EXPECT rather than ASSERT, since gtest's fatal assertions only work in functions
        // returning void. The cast gives nullptr when the panel is not of that chooser type, which
        // callers assert.
        EXPECT_EQ(frame->ShowCurl(curl), 1);
        return qobject_cast<Chooser*>(frame->GetMyView()->Panel());
    }
    template <typename Widget = QWidget>
    static Widget* control(const CElemChooser* chooser, int id) {
        return qobject_cast<Widget*>(chooser->Control(id));
    }
    // The old text is cleared by select-all and Delete; the new text is then typed key by key, so
    // the edit handles it as typed input.
    static void retype(QLineEdit* edit, const QString& text) {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    static void go(CChooserPanel* chooser) {
        QTest::mouseClick(chooser->GoButton(), Qt::LeftButton);
    }

    CMySystem* system = nullptr;
};

TEST_F(ServerChoosersTest, AdvancedFiltersGoToTheServerAndComeBackOnTheNextRender) {
    logIn(kFilterLists);
    QTreeWidgetItem* elements = selectNewItem(u"el 1"_qs);
    server.Script("/cmi/Services", "Action=GetElements", Reply::Xml(gridReply(3)));
    auto* chooser = render<CElemChooser>(kElements);
    ASSERT_NE(chooser, nullptr);
    // The login's filter lists make the advanced filters available for this chooser.
    ASSERT_TRUE(chooser->AdvancedAvailable());
    ASSERT_TRUE(loaded(3));

    // The chosen type's value "a&b" travels encoded as a%26b with the negation flag. The unset
    // system and interface filters go as "*", the address as typed, and the navigator's
    // first-chunk paging is appended.
    const QString advanced =
        u"Action=GetElements&Name=core*&Children=notspecified"
        u"&addFilterType_value=a%26b&addFilterType_not=1"
        u"&addFilterSystem_value=*&addFilterInerface_value=*&IPAddress=10.1.*"_qs +
        kPaging;
    // Scripted for the core* prefix, so this 5-row reply answers only the load after the name
    // change.
    server.Script("/cmi/Services", "Action=GetElements&Name=core*", Reply::Xml(gridReply(5)));
    retype(control<QLineEdit>(chooser, 5236), u"core*"_qs);
    QTest::mouseClick(control(chooser, 5618), Qt::LeftButton);
    QTest::mouseClick(control(chooser, 5607), Qt::LeftButton);
    EXPECT_TRUE(control(chooser, 5638)->isVisible()) << "Show opens the advanced filters";
    auto* type = control<QComboBox>(chooser, 5594);
    // The combo holds All plus the server's two types, so one Down key moves from All (index 0) to
    // Router (index 1).
    ASSERT_EQ(type->count(), 3) << "All and the server's two types";
    QTest::keyClick(type, Qt::Key_Down);
    EXPECT_EQ(type->currentText(), u"Router");
    auto* typeNot = control<QCheckBox>(chooser, 5065);
    ASSERT_TRUE(typeNot->isEnabled()) << "a chosen type can be negated";
    // Ticking the negation box is what adds addFilterType_not=1 to the query.
    QTest::mouseClick(typeNot, Qt::LeftButton);
    retype(control<QLineEdit>(chooser, 5237), u"10.1.*"_qs);
    go(chooser);
    ASSERT_TRUE(queried("GetElements", advanced))
        << queries("GetElements").join(u'\n').toStdString();
    ASSERT_TRUE(loaded(5));
    EXPECT_TRUE(chooser->GoButton()->isEnabled());

    const QString prefix = statePrefix();
    EXPECT_EQ(prefix, u"127.0.0.1-el 1");
    CPreferences& prefs = app->Prefs();
    // The choices are stored under the item's prefix: name, address, the advanced use flag and the
    // type's text.
    EXPECT_EQ(prefs.GetString(prefix + u"-Name"_qs), u"core*");
    EXPECT_EQ(prefs.GetString(prefix + u"-IP"_qs), u"10.1.*");
    EXPECT_EQ(prefs.GetString(prefix + u"-AFilter_use"_qs), u"1");
    EXPECT_EQ(prefs.GetString(prefix + u"-AFilter_type"_qs), u"Router");

    // The next render finds the same choices and, going at once, asks for
    // the same rows again.
    server.ClearRequests();
    chooser = render<CElemChooser>(kElements);
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(control<QLineEdit>(chooser, 5236)->text(), u"core*");
    EXPECT_TRUE(control<QCheckBox>(chooser, 5618)->isChecked());
    EXPECT_EQ(control<QPushButton>(chooser, 5607)->text(), u"Hide");
    EXPECT_TRUE(control(chooser, 5638)->isVisible());
    // The stored type text "Router" is mapped back to its entry, whose data is the server value
    // "a&b".
    EXPECT_EQ(control<QComboBox>(chooser, 5594)->currentData().toString(), u"a&b");
    EXPECT_TRUE(control<QCheckBox>(chooser, 5065)->isChecked());
    EXPECT_TRUE(queried("GetElements", advanced))
        << queries("GetElements").join(u'\n').toStdString();
    EXPECT_TRUE(loaded(5));

    // Another item of the server keeps choices of its own.
    selectNewItem(u"el 2"_qs);
    chooser = render<CElemChooser>(kElements);
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(control<QLineEdit>(chooser, 5236)->text(), u"*");
    EXPECT_FALSE(control<QCheckBox>(chooser, 5618)->isChecked());
    // Selecting the first item again brings back its stored name, so each item keeps its own
    // choices.
    app->Tree().SelectItem(elements, true);
    chooser = render<CElemChooser>(kElements);
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(control<QLineEdit>(chooser, 5236)->text(), u"core*");
}

TEST_F(ServerChoosersTest, TheGridReplySwitchesAndUnhidesAdvancedFilters) {
    logIn(kFilterLists);
    // The prefs are set before the render so that it starts with the advanced filters in use and
    // shown.
    app->Prefs().SetString(statePrefix() + u"-AFilter_use"_qs, u"1"_qs);
    app->Prefs().SetString(statePrefix() + u"-AFilter_show"_qs, u"1"_qs);
    // "description" holds "ip": the address filter goes off with it.
    server.Script(
        "/cmi/Services", "Action=GetElements",
        Reply::Xml(gridReply(
            1,
            "<disable_advanced_filters>Speed Protocol description</disable_advanced_filters>"
            "<unhide_advanced_filters>protocol</unhide_advanced_filters>")));
    auto* chooser = render<CElemChooser>(kElements);
    ASSERT_NE(chooser, nullptr);
    // Taken before the reply is read, so the growth from unhiding the protocol row can be compared
    // after the load.
    const int collapsedHeight = chooser->sizeHint().height();
    ASSERT_TRUE(loaded(1));
    for (const int id : {5616, 5602, 5599, 5620, 5237}) {
        EXPECT_FALSE(control(chooser, id)->isEnabled()) << id;
    }
    // Controls the disable list did not name stay enabled.
    for (const int id : {5594, 5593, 5596, 5595, 5598, 5024, 5025, 5586}) {
        EXPECT_TRUE(control(chooser, id)->isEnabled()) << id;
    }
    EXPECT_TRUE(control(chooser, 5620)->isVisible()) << "the Protocol row shows";
    EXPECT_TRUE(control(chooser, 5621)->isVisible());
    EXPECT_GT(chooser->sizeHint().height(), collapsedHeight) << "the panel grows to hold it";
    EXPECT_GE(chooser->height(), chooser->sizeHint().height());

    // The second reply's enable list differs in case from the first's "Speed", and the four
    // controls come back on. Protocol (5620) is not named, so it stays off.
    server.Script(
        "/cmi/Services", "Action=GetElements",
        Reply::Xml(gridReply(2, "<enable_advanced_filters>SPEED ip</enable_advanced_filters>")));
    go(chooser);
    ASSERT_TRUE(loaded(2));
    for (const int id : {5616, 5602, 5599, 5237}) {
        EXPECT_TRUE(control(chooser, id)->isEnabled()) << id;
    }
    EXPECT_FALSE(control(chooser, 5620)->isEnabled()) << "not named again";
    // Unhiding from the first reply persists even though this reply does not repeat it.
    EXPECT_TRUE(control(chooser, 5620)->isVisible());
}

TEST_F(ServerChoosersTest, AnElementTypeInTheBaseURLKeepsTheTypeControlsOff) {
    const struct {
        const char* what;
        QByteArray filterLists;
    } cases[] = {{"advanced filters", kFilterLists}, {"no advanced filters", {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        logIn(c.filterLists);
        // A reply that would switch the type controls back on.
        server.Script("/cmi/Services", "Action=GetElements",
                      Reply::Xml(gridReply(
                          1, "<enable_advanced_filters>type children</enable_advanced_filters>")));
        // The element type fixed in the base URL should win over any reply that enables the type
        // controls.
        auto* chooser = render<CElemChooser>(kElements + u"&ElementType=router"_qs);
        ASSERT_NE(chooser, nullptr);
        // Checked after the render's load and again after a Go, so the enabling reply gets its
        // chance to act.
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(loaded(1));
            for (const int id : {5594, 5065, 5586, 5588}) {
                const QWidget* widget = control(chooser, id);
                // With advanced filters the type controls are disabled. Without them, only 5586
                // and 5588 are checked, and they must be hidden.
                if (chooser->AdvancedAvailable()) {
                    EXPECT_FALSE(widget->isEnabled()) << id << " after Go " << round;
                } else if (id == 5586 || id == 5588) {
                    EXPECT_TRUE(widget->isHidden()) << id << " after Go " << round;
                }
            }
            server.ClearRequests();
            go(chooser);
            // The next round's loaded() must follow this Go's query, not the earlier load.
            ASSERT_TRUE(waitInEventLoop([&] { return !queries("GetElements").isEmpty(); }));
        }
        EXPECT_EQ(chooser->AdvancedAvailable(), !c.filterLists.isEmpty());
        // Logging out between cases lets the next logIn start with the other filter lists.
        system->Logout(&app->Tree(), item);
        app->Tree().SelectItem(item, true);
    }
}

TEST_F(ServerChoosersTest, TheNavigatorsNextPageRunsGoAgain) {
    const struct {
        const QString& curl;
        QByteArray action;
        // The expected second-page query: elements page with numberOfElementsPerChunk, jobs with
        // chunkSize, both asking for chunk 2.
        const char16_t* secondPage;
    } cases[] = {
        {kElements, "GetElements",
         u"Action=GetElements&Name=*&Children=notspecified"
         u"&chunk=2&numberOfElementsPerChunk=500&sort=&reverse=no"},
        {kJobs, "Jobs",
         u"Action=Jobs&sun=y&mon=y&tue=y&wed=y&thu=y&fri=y&sat=y&monthly=y"
         u"&enabled=all&subject=*&chunk=2&chunkSize=500&sort=&reverse=no"},
    };
    logIn(kFilterLists);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action.constData());
        // Three rows whose reply claims two chunks of 500, so the navigator shows with a chunk
        // count of 2.
        server.Script("/cmi/Services", "Action=" + c.action, Reply::Xml(pagedReply(3, 2)));
        ASSERT_EQ(frame->ShowCurl(c.curl), 1);
        ASSERT_TRUE(loaded(3));
        CMyView* view = frame->GetMyView();
        EXPECT_TRUE(view->IsNavigatorShown());
        CGridNavigator* navigator = view->Navigator();
        ASSERT_NE(navigator, nullptr);
        EXPECT_TRUE(navigator->isVisible());
        EXPECT_EQ(navigator->GetChunkCount(), 2);
        server.ClearRequests();
        QTest::mouseClick(navigator->Link(CGridNavigator::kIdNext), Qt::LeftButton);
        EXPECT_TRUE(queried(c.action, QString::fromUtf16(c.secondPage)))
            << queries(c.action).join(u'\n').toStdString();
        EXPECT_TRUE(loaded(3));
    }
}

TEST_F(ServerChoosersTest, AnUnauthorizedReplyLogsOutAndGoStaysOff) {
    logIn(kFilterLists);
    // AutoGo is set to 0 before the render, and the 401 reply is scripted only afterwards for the
    // Go below.
    app->Prefs().SetInt(u"AutoGo"_qs, 0);
    auto* chooser = render<CElemChooser>(kElements);
    ASSERT_NE(chooser, nullptr);
    server.Script("/cmi/Services", "Action=GetElements",
                  Reply::Xml("<html/>", 401).header("WWW-Authenticate", "Basic realm=\"Velnix\""));
    // The QPointer turns null once the chooser is deleted, so it can be checked after the logout.
    const QPointer<CElemChooser> alive(chooser);
    go(chooser);
    EXPECT_TRUE(waitInEventLoop([&] { return !system->LoggedIn; }));
    // The logout rebuilt the right-hand side during Go: the chooser went
    // with it, and no chooser offers Go for the logged-out server.
    EXPECT_EQ(alive, nullptr);
    const auto* shown = qobject_cast<CChooserPanel*>(frame->GetMyView()->Panel());
    EXPECT_TRUE(shown == nullptr || !shown->GoButton()->isEnabled());
    // At most one load query may reach the server: the refusal is not retried into further loads.
    EXPECT_TRUE(queries("GetElements").size() <= 1);
}

TEST_F(ServerChoosersTest, AFailedLoadShowsOneErrorAndGoWorksAgain) {
    const QByteArray body = gridReply(3);
    Reply serverError = Reply::Xml("<html><body>broken</body></html>", 500);
    Reply dropped = Reply::Xml(body);
    // The connection is cut halfway through the body: a 4000-byte reply stops after 2000 bytes.
    dropped.dropAfterBytes = body.size() / 2;
    const struct {
        const char* what;
        Reply reply;
    } cases[] = {{"server error", serverError}, {"dropped connection", dropped}};
    logIn(kFilterLists);
    app->Prefs().SetInt(u"AutoGo"_qs, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* chooser = render<CElemChooser>(kElements);
        ASSERT_NE(chooser, nullptr);
        server.Script("/cmi/Services", "Action=GetElements", c.reply);
        // Cleared so each case counts only the error boxes of its own Go: exactly one.
        boxes.clear();
        go(chooser);
        ASSERT_TRUE(waitInEventLoop([&] { return !queries("GetElements").isEmpty(); }));
        ASSERT_TRUE(loadEnded());
        EXPECT_TRUE(waitInEventLoop([&] { return !boxes.empty(); }));
        EXPECT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(chooser->GoButton()->isEnabled());
        EXPECT_TRUE(system->LoggedIn);
        server.ClearRequests();
    }
}

TEST_F(ServerChoosersTest, GoDuringALoadShowsOnlyTheSecondReplysRows) {
    logIn(kFilterLists);
    app->Prefs().SetInt(u"AutoGo"_qs, 0);
    // The first* load arrives in two pieces and the second piece is held, so that load is still
    // reading when Go is pressed again.
    server.Script("/cmi/Services", "Action=GetElements&Name=first*",
                  heldReply(MakeTextCellGridReply(300), 2));
    // The connection probe is answered at once: only the load waits.
    server.Script("/cmi/Services",
                  ("Action=GetElements&Name=first*&Children=notspecified" + kPaging +
                   u"&checkconnection=1"_qs)
                      .toUtf8(),
                  Reply::Xml({}));
    // The second Go's reply, complete, with 4 rows.
    server.Script("/cmi/Services", "Action=GetElements&Name=second*", Reply::Xml(gridReply(4)));
    auto* chooser = render<CElemChooser>(kElements);
    ASSERT_NE(chooser, nullptr);
    auto* name = control<QLineEdit>(chooser, 5236);
    retype(name, u"first*"_qs);
    go(chooser);
    // Go is pressed again only after the first piece's rows show and reading continues.
    ASSERT_TRUE(firstRowsShown());
    retype(name, u"second*"_qs);
    go(chooser);
    // The first reply's held rest is released after the second Go: none of its rows may join the
    // 4.
    server.ReleaseChunks(1);
    ASSERT_TRUE(loaded(4));
    // Gives any late rows of the first reply time to arrive before counting.
    QTest::qWait(100);
    EXPECT_EQ(rows(), 4) << "nothing of the first reply comes late";
}

// Ten thousand rows arrive in held pieces; between them the window answers
// the keyboard and Stop.
class LargeReplyTest : public ServerChoosersTest {
protected:
    static constexpr int kRows = 10000;
    static constexpr int kPieces = 4;

    void SetUp() override {
        ServerChoosersTest::SetUp();
        logIn(kFilterLists);
        app->Prefs().SetInt(u"AutoGo"_qs, 0);
        server.Script("/cmi/Services", "Action=GetElements",
                      heldReply(MakeTextCellGridReply(kRows), kPieces));
        // The probe for the Name=* load is answered at once, so only the load itself is held.
        server.Script(
            "/cmi/Services",
            ("Action=GetElements&Name=*&Children=notspecified" + kPaging + u"&checkconnection=1"_qs)
                .toUtf8(),
            Reply::Xml({}));
        chooser = render<CElemChooser>(kElements);
        ASSERT_NE(chooser, nullptr);
        go(chooser);
        ASSERT_TRUE(firstRowsShown());
    }

    CElemChooser* chooser = nullptr;
};

TEST_F(LargeReplyTest, AFullDeliveryGivesEveryRow) {
    // Releases the three held pieces, after which the grid must reach all ten thousand rows.
    server.ReleaseChunks(kPieces - 1);
    EXPECT_TRUE(loaded(kRows));
}

TEST_F(LargeReplyTest, TypingAndStopActBeforeTheRestArrives) {
    const int firstPiece = rows();
    auto* name = control<QLineEdit>(chooser, 5236);
    // The typed text comes back as "abc", showing the keys were handled while rows were still
    // pending.
    retype(name, u"ab c"_qs);
    EXPECT_EQ(name->text(), u"abc");
    // Command 32782 is the one the assertion below calls Stop.
    frame->OnCommand(32782);
    ASSERT_TRUE(loadEnded()) << "Stop ends the load while the server still holds rows";
    EXPECT_LT(rows(), kRows);
    // The count may fall at most one row below what the first piece had shown.
    EXPECT_GE(rows(), firstPiece - 1);
    server.ReleaseChunks(kPieces - 1);
    QTest::qWait(100);
    // The rest is released after the stop, and still fewer than all the rows may show.
    EXPECT_LT(rows(), kRows) << "the rest is not read once stopped";
    EXPECT_TRUE(chooser->GoButton()->isEnabled());
}

TEST_F(ServerChoosersTest, TheEnabledChoiceSurvivesAPackThatReordersItsWords) {
    // In this language All, Yes, No sort as "Alle", "Ja", "Nein".
    const QString pack = writeFile(u"de.lang"_qs, [] {
        // The pack's text is written as raw UTF-16 bytes, two per character, with its header line
        // first.
        const QString text = u"#! KPROPS: header\n\nNo=Nein\nYes=Ja\nAll=Alle\n"_qs;
        return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    }());
    // Load returns 1 when the pack has been taken in.
    ASSERT_EQ(app->LangPack().Load(pack), 1);
    logIn(kFilterLists);
    server.Script("/cmi/Services", "Action=Jobs", Reply::Xml(gridReply(2)));
    app->Prefs().SetInt(u"AutoGo"_qs, 0);
    const struct {
        const char16_t* word;
        const char16_t* term;
    } cases[] = {{u"Ja", u"&enabled=y"}, {u"Nein", u"&enabled=n"}, {u"Alle", u"&enabled=all"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.word).toStdString());
        auto* chooser = render<CJobChooser>(kJobs);
        ASSERT_NE(chooser, nullptr);
        QComboBox* enabled = chooser->Enabled();
        // The entry is found by its translated text, not by index, since the pack changes the
        // order.
        const int index = enabled->findText(QString::fromUtf16(c.word));
        ASSERT_GE(index, 0);
        enabled->setCurrentIndex(index);
        server.ClearRequests();
        go(chooser);
        ASSERT_TRUE(waitInEventLoop([&] { return !queries("Jobs").isEmpty(); }));
        EXPECT_TRUE(queries("Jobs").first().contains(QString::fromUtf16(c.term)))
            << queries("Jobs").first().toStdString();
        ASSERT_TRUE(loaded(2));
        // The next render shows the same word chosen.
        chooser = render<CJobChooser>(kJobs);
        // The chosen word comes back after a re-render, so the stored choice follows the word and
        // not its position.
        EXPECT_EQ(chooser->Enabled()->currentText(), QString::fromUtf16(c.word));
    }
}

}  // namespace
