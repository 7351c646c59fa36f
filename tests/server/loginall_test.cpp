/*
 * Tests the login-to-all run. CLoginAll walks the tree's server entries whose label or host
 * matches a text and logs each one in through a CLoginSender that keeps at most kMostAtOnce logins
 * waiting. It reports steps and texts to a CLoginProgress and collects failures. Each test builds
 * entries with addServer or from XML, points their host names at local fake servers through
 * HttpSetConnectTo, and scripts those servers' login replies. Cases cover matching, skipping,
 * smart-card entries, the limit on waiting logins, cancelling, and entries or the whole World View
 * going away while the run pumps events.
 */
#include "server/loginall.h"

#include "framework/guardedptr.h"
#include "platform/http.h"
#include "settings/preferences.h"
#include "support/eventloopwait.h"
#include "support/fakeloginreplies.h"
#include "support/maderecords.h"
#include "support/recordingmysystemsite.h"
#include "support/recordingwireservices.h"
#include "support/sanitizedbuild.h"
#include "support/temphome.h"
#include "tree/mytree.h"

#include <QCoreApplication>
#include <QTimer>
#include <QTreeWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using Reply = FakeVelnixServer::Reply;

// Records what the run reports. IsCancelled turns true once steps reach cancelAfterSteps, and -1
// means never; e.g. 2 cancels as the second entry is stepped.
class RecordingLoginProgress : public CLoginProgress {
public:
    void Start(const QString& title, int estimate) override {
        this->title = title;
        this->estimate = estimate;
    }
    void Step() override { ++steps; }
    void SetActionText(const QString& text) override { texts << text; }
    bool IsCancelled() override { return cancelAfterSteps >= 0 && steps >= cancelAfterSteps; }
    void End() override { ended = true; }

    QString title;
    int estimate = -1;
    int steps = 0;
    int cancelAfterSteps = -1;
    QStringList texts;
    bool ended = false;
};

class LoginAllTest : public TempHomeTest {
protected:
    void SetUp() override {
        TempHomeTest::SetUp();
        // The control is attached before any item is added; rootItem is the parent addServer uses.
        tree.AttachTreeCtrl(&control);
        rootItem = tree.AddRootItem(QStringLiteral("W"));
    }
    void TearDown() override {
        // Clears the host redirects, so no later test reaches a server freed with this fixture.
        HttpSetConnectTo({});
        TempHomeTest::TearDown();
    }
    // A fake server that answers for `host` on port 80, or over HTTPS on 443.
    FakeVelnixServer& serverFor(const QString& host, bool https = false) {
        servers.push_back(std::make_unique<FakeVelnixServer>(
            https ? FakeVelnixServer::Transport::Https : FakeVelnixServer::Transport::Http));
        // Maps host and port to the fake server's own port on 127.0.0.1. The whole list is set
        // again, so the redirects of earlier servers stay in force.
        connectTo << QStringLiteral("%1:%2:127.0.0.1:%3")
                         .arg(host)
                         .arg(https ? 443 : 80)
                         .arg(servers.back()->Port());
        HttpSetConnectTo(connectTo);
        fakelogin::ScriptCmiLogAndCancel(*servers.back());
        // The reference stays valid after later push_backs because the vector holds each server
        // through a unique_ptr.
        return *servers.back();
    }
    QTreeWidgetItem* addServer(const QString& label, const QString& host, int port,
                               const QString& user = {}, const QString& password = {}) {
        CMySystem settings;
        settings.Host = host;
        settings.WebPort = port;
        settings.User = user;
        settings.Password = password;
        return tree.AddSystemItem(rootItem, label, settings);
    }
    CMySystem& systemOf(QTreeWidgetItem* item) {
        // A dynamic_cast to a reference throws if the item's connection is not a CMySystem, which
        // fails the test loudly.
        return dynamic_cast<CMySystem&>(*tree.GetSystem(item));
    }

    RecordingWireServices services;
    RecordingMySystemSite site;
    QTreeWidget control;
    CMyTree tree;
    QTreeWidgetItem* rootItem = nullptr;
    std::vector<std::unique_ptr<FakeVelnixServer>> servers;
    QStringList connectTo;
    RecordingLoginProgress progress;
};

// Matching is a case-sensitive substring test on label or host, so 'ALPHA' finds nothing. The root
// label 'W' is not an entry and matches none.
TEST_F(LoginAllTest, MatchingCountsLabelsAndHostsCaseSensitively) {
    addServer(QStringLiteral("Alpha"), QStringLiteral("alpha.example"), 80);
    addServer(QStringLiteral("Beta"), QStringLiteral("beta.example"), 8080);
    addServer(QStringLiteral("Lab"), QStringLiteral("10.0.0.1"), 80);
    const struct {
        const char16_t* text;
        int expected;
    } cases[] = {{u"", 3}, {u"lph", 1}, {u"example", 2}, {u"ALPHA", 0}, {u"10.0", 1}, {u"W", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(CLoginAll::CountMatchingSystems(tree, QString::fromUtf16(c.text), nullptr),
                  c.expected)
            << QString::fromUtf16(c.text).toStdString();
    }
}

// alpha and secure have no credentials yet log in, and alpha ends up with user admin. gamma, with
// no fake server behind port 8080, is skipped and keeps its empty user. epsilon, already logged
// in, is only reported.
TEST_F(LoginAllTest, EntriesAreLoggedInSkippedOrLeftAsTheyAre) {
    FakeVelnixServer& alpha = serverFor(QStringLiteral("alpha"));
    alpha.RequireBasicAuth("admin", "plovern");
    fakelogin::ScriptLogin(alpha, FakeLoginReply());
    FakeVelnixServer& delta = serverFor(QStringLiteral("delta"));
    delta.RequireBasicAuth("ops", "pw");
    fakelogin::ScriptLogin(delta, FakeLoginReply());
    QTreeWidgetItem* a = addServer(QStringLiteral("alpha"), QStringLiteral("alpha"), 80);
    QTreeWidgetItem* d =
        addServer(QStringLiteral("delta"), QStringLiteral("delta"), 80, u"ops"_qs, u"pw"_qs);
    FakeVelnixServer& secure = serverFor(QStringLiteral("secure"), true);
    secure.RequireBasicAuth("admin", "plovern");
    fakelogin::ScriptLogin(secure, FakeLoginReply());
    QTreeWidgetItem* s = addServer(QStringLiteral("secure"), QStringLiteral("secure"), 443);
    systemOf(s).Protocol = QStringLiteral("https");
    QTreeWidgetItem* g = addServer(QStringLiteral("gamma"), QStringLiteral("gamma"), 8080);
    QTreeWidgetItem* e = addServer(QStringLiteral("epsilon"), QStringLiteral("epsilon"), 80);
    systemOf(e).LoggedIn = true;

    CLoginAll run(tree, progress);
    run.LoginAllMatching(QString());

    EXPECT_TRUE(systemOf(a).LoggedIn);
    EXPECT_TRUE(systemOf(d).LoggedIn);
    EXPECT_TRUE(systemOf(s).LoggedIn);
    EXPECT_FALSE(systemOf(g).LoggedIn);
    EXPECT_EQ(systemOf(a).User, u"admin"_qs);
    EXPECT_EQ(systemOf(g).User, QString()) << "a skipped entry keeps its empty credentials";
    EXPECT_EQ(progress.title, u"Logging into all systems "_qs);
    // The estimate and the steps count all five entries, the skipped and the already logged-in
    // ones included.
    EXPECT_EQ(progress.estimate, 5);
    EXPECT_EQ(progress.steps, 5);
    EXPECT_THAT(progress.texts, Contains(u"Skipped: gamma"_qs));
    EXPECT_THAT(progress.texts, Contains(u"Already logged in: epsilon"_qs));
    EXPECT_THAT(site.statusTexts, Contains(u"Logging in: alpha"_qs));
    EXPECT_TRUE(run.Failures().isEmpty());
    EXPECT_TRUE(progress.ended);
    // A run with no failure shows no popup.
    EXPECT_TRUE(services.popups().empty());
}

// Counting the entries a login to all reaches made the record, and the
// server connection, of every item of the World View, and the login to all
// those of every entry it passed: only the entries it logs in get theirs.
TEST_F(LoginAllTest, OnlyTheEntriesLoggedInGetTheirRecords) {
    // The folder 'Lab' holds entries but is none itself, so the text 'Lab' matches nothing.
    ASSERT_EQ(tree.ReplaceFromXML(u"<tree><root label='W'><folder label='Lab'>"
                                  u"<system label='Alpha' hostname='alpha'/>"
                                  u"<system label='Beta' hostname='beta.example'/></folder>"
                                  u"<system label='Gamma' hostname='gamma.example' "
                                  u"web-port='8080'/></root></tree>"_qs),
              1);
    // Counting must not create the record of any item.
    const QStringList before = LabelsWithRecords(control);
    const struct {
        const char16_t* text;
        int expected;
    } cases[] = {{u"", 3}, {u"example", 2}, {u"Alph", 1}, {u"Lab", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(CLoginAll::CountMatchingSystems(tree, QString::fromUtf16(c.text), nullptr),
                  c.expected)
            << QString::fromUtf16(c.text).toStdString();
    }
    EXPECT_EQ(LabelsWithRecords(control), before);

    FakeVelnixServer& alpha = serverFor(QStringLiteral("alpha"));
    alpha.RequireBasicAuth("admin", "plovern");
    fakelogin::ScriptLogin(alpha, FakeLoginReply());
    CLoginAll run(tree, progress);
    // Only 'Alpha' matches, so the records made are those on its way: its folder and itself.
    run.LoginAllMatching(QStringLiteral("Alpha"));
    QTreeWidgetItem* alphaItem = tree.GetRootItem()->child(0)->child(0);
    EXPECT_TRUE(systemOf(alphaItem).LoggedIn);
    // The login selects the entry's folder on its way to the entry.
    EXPECT_EQ(LabelsWithRecords(control), before + QStringList({u"Lab"_qs, u"Alpha"_qs}));
}

// With smart-card authentication on, an HTTPS entry logs in only when the
// program has a certificate for it; plain HTTP entries are never asked.
TEST_F(LoginAllTest, SmartCardEntriesNeedTheirCertificate) {
    // Setting prefs turns smart-card handling on in the site. Each pass adds new entries and
    // deletes them at its end, so the next pass starts with only the root.
    CPreferences prefs;
    site.prefs = &prefs;
    for (const bool ready : {false, true}) {
        SCOPED_TRACE(ready ? "certificate ready" : "no certificate");
        site.smartCardReady = ready;
        site.smartCardPreparations = 0;
        progress.texts.clear();
        // Host names of their own: each run's servers are new.
        const QString secureHost = ready ? u"secure1"_qs : u"secure0"_qs;
        const QString plainHost = ready ? u"plain1"_qs : u"plain0"_qs;
        FakeVelnixServer& secure = serverFor(secureHost, true);
        fakelogin::ScriptLogin(secure, FakeLoginReply());
        FakeVelnixServer& plain = serverFor(plainHost);
        fakelogin::ScriptLogin(plain, FakeLoginReply());
        QTreeWidgetItem* s = addServer(u"secure"_qs, secureHost, 443, u"ops"_qs, u"pw"_qs);
        systemOf(s).Protocol = QStringLiteral("https");
        QTreeWidgetItem* p = addServer(u"plain"_qs, plainHost, 80, u"ops"_qs, u"pw"_qs);

        CLoginAll run(tree, progress);
        run.LoginAllMatching(QString());

        // Preparation runs once per run in both passes, not once per entry.
        EXPECT_EQ(site.smartCardPreparations, 1);
        EXPECT_EQ(systemOf(s).LoggedIn, ready);
        // Without a certificate the secure server never sees a login request: the entry fails
        // before anything is sent.
        EXPECT_EQ(fakelogin::RequestsOf(secure, fakelogin::kLoginQuery).empty(), !ready);
        EXPECT_TRUE(systemOf(p).LoggedIn);
        if (ready) {
            EXPECT_TRUE(run.Failures().isEmpty()) << run.Failures().join(u'|').toStdString();
        } else {
            // The only failure names the entry and its reason; the plain entry still logs in.
            EXPECT_EQ(run.Failures(), QStringList({u"secure: no smart-card certificate"_qs}));
            EXPECT_THAT(progress.texts, Contains(u"Logging in: secure  (failed)"_qs));
        }
        tree.DeleteItem(s);
        tree.DeleteItem(p);
    }
    site.prefs = nullptr;
}

// Two failing entries, plus six whose servers send the first five bytes of the reply and hold the
// rest until ReleaseChunks. Eight logins in all, more than kMostAtOnce.
TEST_F(LoginAllTest, AtMostFourWaitAtOnceAndFailuresAreNamed) {
    FakeVelnixServer& refusing = serverFor(QStringLiteral("refusing"));
    refusing.RequireBasicAuth("someone", "else");
    fakelogin::ScriptLogin(refusing, FakeLoginReply());
    FakeVelnixServer& dropping = serverFor(QStringLiteral("dropping"));
    Reply dropped = Reply::Xml(FakeLoginReply().Xml());
    // The connection is cut after ten bytes, so the reply arrives short and that login fails under
    // the entry's name.
    dropped.dropAfterBytes = 10;
    dropping.Script(FakeVelnixServer::kServicesPath, fakelogin::kLoginQuery, dropped);
    addServer(QStringLiteral("refusing"), QStringLiteral("refusing"), 80);
    addServer(QStringLiteral("dropping"), QStringLiteral("dropping"), 80);
    std::vector<FakeVelnixServer*> held;
    std::vector<QTreeWidgetItem*> heldItems;
    for (int i = 0; i < 6; ++i) {
        const QString host = QStringLiteral("held%1").arg(i);
        FakeVelnixServer& server = serverFor(host);
        const QByteArray xml = FakeLoginReply().Xml();
        Reply reply = Reply::Xml({});
        reply.chunks = {xml.left(5), xml.mid(5)};
        reply.holdChunks = true;
        server.Script(FakeVelnixServer::kServicesPath, fakelogin::kLoginQuery, reply);
        held.push_back(&server);
        heldItems.push_back(addServer(host, host, 80));
    }

    // Lets each held login go once it arrived; notes how many had arrived
    // while the first four were still held.
    std::atomic<int> arrivedWhileHeld{-1};
    // Runs on its own thread because LoginAllMatching blocks this one until the run ends. The
    // deadline lets join return even if logins never arrive.
    std::thread releaser([&held, &arrivedWhileHeld] {
        const auto deadline =
            std::chrono::steady_clock::now() + scaledWait(std::chrono::seconds(60));
        std::vector<bool> released(held.size(), false);
        size_t releasedCount = 0;
        while (releasedCount < held.size() && std::chrono::steady_clock::now() < deadline) {
            int arrived = 0;
            for (FakeVelnixServer* server : held) {
                arrived += fakelogin::RequestsOf(*server, fakelogin::kLoginQuery).empty() ? 0 : 1;
            }
            // The count is recorded the first time at least kMostAtOnce have arrived. While all of
            // those are held no further login may start, so a count above kMostAtOnce means the
            // limit was exceeded.
            if (arrivedWhileHeld.load() < 0 && arrived >= CLoginAll::kMostAtOnce) {
                arrivedWhileHeld = arrived;
            }
            if (arrivedWhileHeld.load() < 0) {
                std::this_thread::yield();
                continue;
            }
            for (size_t i = 0; i < held.size(); ++i) {
                if (!released[i] &&
                    !fakelogin::RequestsOf(*held[i], fakelogin::kLoginQuery).empty()) {
                    // Releasing the held chunk lets that login finish, which frees a place for the
                    // next entry.
                    held[i]->ReleaseChunks(1);
                    released[i] = true;
                    ++releasedCount;
                }
            }
            std::this_thread::yield();
        }
    });
    CLoginAll run(tree, progress);
    run.LoginAllMatching(QString());
    releaser.join();

    EXPECT_EQ(arrivedWhileHeld.load(), CLoginAll::kMostAtOnce);
    EXPECT_LE(run.PeakInFlight(), CLoginAll::kMostAtOnce);
    for (QTreeWidgetItem* item : heldItems) {
        EXPECT_TRUE(systemOf(item).LoggedIn);
    }
    ASSERT_EQ(run.Failures().size(), 2) << run.Failures().join(u'|').toStdString();
    EXPECT_THAT(run.Failures().join(u'\n').toStdString(), HasSubstr("refusing: Incorrect"));
    EXPECT_THAT(run.Failures().join(u'\n').toStdString(), HasSubstr("dropping: "));
    EXPECT_THAT(progress.texts, Contains(u"Logging in: refusing  (failed)"_qs));
    // The dropped reply's own box may come first; the summary ends the run.
    ASSERT_FALSE(services.popups().empty());
    // 2 of 8: the two failing entries among the eight the run reached.
    EXPECT_TRUE(services.popups().back().text.startsWith(u"2 of 8 logins failed:"));
}

// The sender goes while its logins wait for servers that hold their
// replies: it stops them, starts none of the others and hands nothing back.
TEST_F(LoginAllTest, ASenderDestroyedWithLoginsUnderWayLeavesNoneRunning) {
    std::vector<FakeVelnixServer*> held;
    // Used directly, without a CLoginAll, with room for kMostAtOnce; the two extra requests have
    // to wait for a free place.
    auto sender = std::make_unique<CLoginSender>(CLoginAll::kMostAtOnce);
    int handedBack = 0;
    for (int i = 0; i < CLoginAll::kMostAtOnce + 2; ++i) {
        const QString host = QStringLiteral("held%1").arg(i);
        FakeVelnixServer& server = serverFor(host);
        Reply reply = Reply::Xml(FakeLoginReply().Xml());
        // holdReply keeps each server from answering, so the first kMostAtOnce stay waiting.
        reply.holdReply = true;
        server.Script(FakeVelnixServer::kServicesPath, fakelogin::kLoginQuery, reply);
        held.push_back(&server);
        const CLoginRequest request{
            QStringLiteral("http://%1/cmi/Services?Action=Login").arg(host), {}, {}};
        sender->Send(request, [&handedBack](const CLoginResult&) { ++handedBack; });
    }
    const auto arrived = [&held] {
        return std::count_if(held.begin(), held.end(), [](const FakeVelnixServer* server) {
            return !fakelogin::RequestsOf(*server, fakelogin::kLoginQuery).empty();
        });
    };
    const auto deadline = std::chrono::steady_clock::now() + scaledWait(std::chrono::seconds(60));
    while (arrived() < CLoginAll::kMostAtOnce && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    ASSERT_EQ(arrived(), CLoginAll::kMostAtOnce);

    // Destroying the sender stops the logins waiting; the two extra ones never reach a server.
    sender.reset();
    EXPECT_EQ(arrived(), CLoginAll::kMostAtOnce) << "the logins still waiting never start";
    // Any result posted as an event would run here; none may.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(handedBack, 0);
}

// Each step of the run may run the window's events (a pump, a progress
// step, a PIN dialog, a login's wait), which may delete a server entry or
// replace the World View. An entry gone so is left out without a failure,
// the others log in, and nothing of what went is read again.
TEST_F(LoginAllTest, AnEntryGoneDuringTheRunIsLeftOutAndTheOthersLogIn) {
    enum class Moment { WhileTheFirstLoginWaits, BeforeTheSecondIsReached, WhileItsPinIsAsked };
    enum class Gone { FirstEntry, SecondEntry, WorldView };
    const struct {
        const char* name;
        Moment moment;
        Gone gone;
    } cases[] = {
        {"the entry whose login waits", Moment::WhileTheFirstLoginWaits, Gone::FirstEntry},
        {"the World View while a login waits", Moment::WhileTheFirstLoginWaits, Gone::WorldView},
        {"the entry about to be reached", Moment::BeforeTheSecondIsReached, Gone::SecondEntry},
        {"the entry whose PIN is asked", Moment::WhileItsPinIsAsked, Gone::FirstEntry},
    };
    CPreferences prefs;
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++run;
        // Each case starts from a fresh, empty World View and a new progress. rootItem is fetched
        // again because the old root went with the replace.
        ASSERT_EQ(tree.ReplaceFromXML(u"<tree><root label='W'/></tree>"_qs), 1);
        rootItem = tree.GetRootItem();
        progress = {};
        services.clearPopups();
        // Host names of their own: each run's servers are new.
        const bool card = c.moment == Moment::WhileItsPinIsAsked;
        const QString firstHost = QStringLiteral("first%1").arg(run);
        const QString secondHost = QStringLiteral("second%1").arg(run);
        FakeVelnixServer& first = serverFor(firstHost, card);
        fakelogin::ScriptLogin(first, FakeLoginReply());
        FakeVelnixServer& second = serverFor(secondHost);
        fakelogin::ScriptLogin(second, FakeLoginReply());
        QTreeWidgetItem* firstItem =
            addServer(u"first"_qs, firstHost, card ? 443 : 80, u"ops"_qs, u"pw"_qs);
        if (card) {
            systemOf(firstItem).Protocol = QStringLiteral("https");
        }
        QTreeWidgetItem* secondItem = addServer(u"second"_qs, secondHost, 80, u"ops"_qs, u"pw"_qs);
        const auto goAway = [&] {
            if (c.gone == Gone::WorldView) {
                ASSERT_EQ(tree.ReplaceFromXML(u"<tree><root label='Other'><system label='third' "
                                              u"hostname='third' web-port='80'/></root></tree>"_qs),
                          1);
            } else {
                tree.DeleteItem(c.gone == Gone::FirstEntry ? firstItem : secondItem);
            }
        };
        // The walk pumps before it reaches each entry; once the first entry
        // was reached its login is under way, its result handed back only
        // by the wait's events after the walk.
        bool gone = false;
        // steps == 1 means the first entry was reached and its login sent, so this runs while that
        // login waits and before the second entry is reached.
        services.onPump = [&] {
            if (!card && !gone && progress.steps == 1) {
                gone = true;
                goAway();
            }
        };
        site.prefs = card ? &prefs : nullptr;
        site.smartCardReady = true;
        if (card) {
            // In the smart-card case the entry goes during preparation, the moment its PIN is
            // asked.
            site.duringPreparation = goAway;
        }

        CLoginAll loginAll(tree, progress);
        loginAll.LoginAllMatching(QString());
        services.onPump = {};
        site.prefs = nullptr;

        EXPECT_TRUE(loginAll.Failures().isEmpty()) << loginAll.Failures().join(u'|').toStdString();
        EXPECT_TRUE(services.popups().empty());
        EXPECT_TRUE(progress.ended);
        // The second entry is reached unless it was deleted or the World View was replaced.
        const bool secondReached = c.gone != Gone::WorldView && c.gone != Gone::SecondEntry;
        EXPECT_EQ(fakelogin::RequestsOf(second, fakelogin::kLoginQuery).empty(), !secondReached);
        if (secondReached) {
            EXPECT_TRUE(systemOf(secondItem).LoggedIn);
        }
        if (card) {
            // In the smart-card case the first entry went before its login request was sent.
            EXPECT_TRUE(fakelogin::RequestsOf(first, fakelogin::kLoginQuery).empty());
        }
        if (c.gone == Gone::WorldView) {
            // The replacing World View's own entry was never part of the run.
            const CServerConnection* third = tree.GetSystem(tree.GetRootItem()->child(0));
            ASSERT_NE(third, nullptr);
            EXPECT_FALSE(third->LoggedIn) << "a World View that came meanwhile is not logged in";
        }
    }
}

// A server entry deleted while its login waits leaves the World View at
// once but is freed only once the logins and their caller have returned:
// the run's wait let it be freed there and then, with the run, and whoever
// started it, still on the way.
TEST_F(LoginAllTest, AnEntryDeletedWhileItsLoginWaitsIsFreedOnlyAfterTheRun) {
    FakeVelnixServer& first = serverFor(u"first"_qs);
    fakelogin::ScriptLogin(first, FakeLoginReply());
    FakeVelnixServer& second = serverFor(u"second"_qs);
    fakelogin::ScriptLogin(second, FakeLoginReply());
    QTreeWidgetItem* firstItem = addServer(u"first"_qs, u"first"_qs, 80, u"ops"_qs, u"pw"_qs);
    addServer(u"second"_qs, u"second"_qs, 80, u"ops"_qs, u"pw"_qs);
    // CGuardedPtr reads null once the CMySystem is freed, which shows when the deletion takes
    // effect.
    const CGuardedPtr<CMySystem> firstServer(&systemOf(firstItem));
    // Once the first login is under way, before the second entry is reached.
    services.onPump = [&] {
        if (firstItem != nullptr && progress.steps == 1) {
            tree.DeleteItem(std::exchange(firstItem, nullptr));
        }
    };
    // Started from the turn of an event loop, as a command is.
    bool ran = false;
    bool freedDuringTheRun = false;
    // QTimer::singleShot(0) starts the run from a turn of the event loop, like the command it
    // stands for.
    QTimer::singleShot(0, [&] {
        CLoginAll loginAll(tree, progress);
        loginAll.LoginAllMatching(QString());
        // Checked before the lambda returns: the entry must still exist here.
        freedDuringTheRun = firstServer.get() == nullptr;
        ran = true;
    });
    ASSERT_TRUE(waitInEventLoop([&] { return ran; }, 60000));
    services.onPump = {};
    EXPECT_EQ(firstItem, nullptr);
    EXPECT_FALSE(freedDuringTheRun);
    // The entry is freed only after the run has returned and the event loop has turned again.
    EXPECT_TRUE(waitInEventLoop([&] { return firstServer.get() == nullptr; }))
        << "the entry that left the World View was never freed";
}

// Cancelling as the second entry is stepped lets the first log in, while the second sends no
// request at all.
TEST_F(LoginAllTest, CancelStartsNoMore) {
    FakeVelnixServer& first = serverFor(QStringLiteral("first"));
    fakelogin::ScriptLogin(first, FakeLoginReply());
    FakeVelnixServer& second = serverFor(QStringLiteral("second"));
    fakelogin::ScriptLogin(second, FakeLoginReply());
    QTreeWidgetItem* a = addServer(QStringLiteral("first"), QStringLiteral("first"), 80);
    QTreeWidgetItem* b = addServer(QStringLiteral("second"), QStringLiteral("second"), 80);
    progress.cancelAfterSteps = 2;  // pressed while the second entry is reached
    CLoginAll run(tree, progress);
    run.LoginAllMatching(QString());
    EXPECT_TRUE(systemOf(a).LoggedIn);
    EXPECT_FALSE(systemOf(b).LoggedIn);
    EXPECT_TRUE(fakelogin::RequestsOf(second, fakelogin::kLoginQuery).empty());
}

}  // namespace
