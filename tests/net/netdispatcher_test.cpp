/*
 * Exercises CNetDispatcher end to end against a local FakeVelnixServer: each test scripts replies,
 * sends through the dispatcher, and reads what reached a RecordingNetReceiver bound to the
 * dispatcher's UI bridge. Sessions are keyed by scheme, host, port and user, and each session
 * hands requester ids to workers whose downloads run on their own threads and queue calls back to
 * the UI thread, so every check waits in the event loop under a bounded patience. A GET is
 * preceded by a POST probe ending in checkconnection=1, and the probe's status decides whether the
 * GET goes out, whether the server is logged out, or whether a box appears. Held replies and
 * HeldThreadCalls freeze the server or the UI thread at chosen points.
 */
#include "net/netdispatcher.h"
#include "framework/kformat.h"
#include "net/netthread.h"
#include "platform/httpshare.h"
#include "support/eventloopwait.h"
#include "support/fakevelnixserver.h"
#include "support/recordingnetreceiver.h"
#include "support/recordingwireservices.h"
#include "ui/threadcallqueue.h"

#include <QPointer>
#include <QTest>

#include <algorithm>
#include <functional>
#include <optional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Reply = FakeVelnixServer::Reply;
using Request = FakeVelnixServer::Request;
using Pairs = std::vector<std::pair<QString, QString>>;

// Upper bound in milliseconds for every wait on the server or the download threads, so a broken
// path fails the test instead of hanging it.
constexpr int kPatienceMs = 10000;

// A probe is told apart from other traffic by being a POST whose query ends in checkconnection=1;
// the GET it guards and plain posts never match.
bool isProbe(const Request& request) {
    return request.method == "POST" && request.query.endsWith("checkconnection=1");
}

// A window busy elsewhere: the calls the request threads queue for the UI
// thread wait, though the thread runs its other events, until this goes.
class HeldThreadCalls : public QObject {
public:
    // Filtering at the application level catches the queued meta calls posted to each
    // CThreadCallQueue without touching the queues themselves.
    HeldThreadCalls() { QCoreApplication::instance()->installEventFilter(this); }
    // The filter is removed before the wake-ups are posted, so the runNext calls queued here pass
    // through instead of being swallowed again.
    ~HeldThreadCalls() override {
        QCoreApplication::instance()->removeEventFilter(this);
        // One queued runNext per swallowed event, so a queue posted to twice is woken twice; a
        // queue destroyed meanwhile is skipped through its QPointer.
        for (const QPointer<QObject>& queue : m_wakeUps) {
            if (queue) {
                QMetaObject::invokeMethod(queue, "runNext", Qt::QueuedConnection);
            }
        }
    }
    // How many calls wait.
    qsizetype Held() const { return m_wakeUps.size(); }

protected:
    // Only MetaCall events aimed at a CThreadCallQueue are held; timers, sockets and all other
    // events pass, so the network and the test's wait loops keep running while UI calls wait.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MetaCall ||
            qobject_cast<CThreadCallQueue*>(watched) == nullptr) {
            return false;
        }
        // The same queue may be recorded many times, one entry per held event, so Held counts
        // calls rather than queues; returning true drops the original event.
        m_wakeUps.append(watched);
        return true;
    }

private:
    // Guarded pointers, so a queue that dies while its calls are held is skipped on release rather
    // than dangling.
    QList<QPointer<QObject>> m_wakeUps;
};

// Member order matters: services is declared first and so outlives everything else, and receiver
// is built from dispatcher's bridge, so it must follow dispatcher and is destroyed before it.
class NetDispatcherTest : public ::testing::Test {
protected:
    // The query is appended raw after "?"; an empty query gives the bare services URL that session
    // lookups and LastHttpStatus use to name a server.
    QString url(const FakeVelnixServer& on, const char* query) const {
        return on.BaseUrl() + u"/cmi/Services?"_qs + QString::fromLatin1(query);
    }
    QString url(const char* query) const { return url(server, query); }

    // requesterId is in and out: 0 asks for a fresh id, while an id whose worker is of the same
    // kind is kept and reuses that worker, as the tests below check.
    bool send(NetRequestKind kind, quint16& requesterId, const char* query,
              const QString& user = u"alice"_qs) {
        return dispatcher.SendRequest(kind, requesterId, url(query), user, u"secret"_qs, {});
    }

    // The account's latest recorded probe status: 0 until a probe is answered after the latest
    // hand-over, and 0 for an account with no session.
    int lastStatus(const QString& user = u"alice"_qs) const {
        return dispatcher.LastHttpStatus(url(""), user);
    }

    // Null when the account has no session or the session has no worker for that id; the bare URL
    // always splits, so the key is always present.
    std::shared_ptr<CNetConnection> worker(quint16 requesterId, const QString& user = u"alice"_qs) {
        const auto session = dispatcher.Session(*CNetServerKey::FromUrl(url(""), user));
        return session ? session->Worker(requesterId) : nullptr;
    }

    // Bounded wait until the requester's download has ended, then lets the
    // calls it queued reach the receiver.
    bool waitUntilIdle(quint16 requesterId) {
        // The worker is held by shared pointer for the whole wait, so a session dropping it
        // meanwhile cannot free it under the lambda; no worker means false at once.
        const auto requester = worker(requesterId);
        const bool idle =
            requester && waitInEventLoop([&] { return !requester->IsBusy(); }, kPatienceMs);
        // Delivers the calls the download queued for the UI thread, such as the final reply,
        // before the test inspects the receiver.
        QCoreApplication::processEvents();
        return idle;
    }

    // A session of alice's outside the dispatcher.
    std::shared_ptr<CNetSession> standaloneSession() {
        // It shares the dispatcher's UI bridge, so its replies still reach the fixture's receiver,
        // yet the dispatcher's session table never holds it.
        return std::make_shared<CNetSession>(0, *CNetServerKey::FromUrl(url(""), u"alice"_qs),
                                             u"secret"_qs, dispatcher.UiBridge());
    }

    bool waitForRequest(const QByteArray& queryPrefix) {
        // True once the server has recorded a GET whose query starts with the prefix; probes are
        // POSTs and never match.
        return waitInEventLoop(
            [&] {
                const auto requests = server.Requests();
                return std::any_of(requests.begin(), requests.end(), [&](const Request& r) {
                    return r.method == "GET" && r.query.startsWith(queryPrefix);
                });
            },
            kPatienceMs);
    }

    // Scripts a reply whose pieces after the first each wait for a
    // ReleaseChunks; its probe is answered at once, so that it takes none.
    void scriptHeld(const QByteArray& query, std::vector<QByteArray> pieces) {
        Reply held;
        held.chunks = std::move(pieces);
        held.holdChunks = true;
        // Every piece after the first waits on the server for its own ReleaseChunks call.
        server.Script(FakeVelnixServer::kServicesPath, query, held);
        // The probe of this query gets its own immediate reply, so each ReleaseChunks advances the
        // GET's body and none is spent on the probe.
        server.Script(FakeVelnixServer::kServicesPath, query + "&checkconnection=1",
                      Reply::Xml({}));
    }

    // Starts a tree reply whose second chunk the server holds back; returns
    // once the first chunk reached the reader.
    quint16 startSlowTreeReply() {
        // "<tree>" goes out at once and "</tree>" is held, leaving the download parked mid-reply.
        scriptHeld("Action=Tree", {"<tree>", "</tree>"});
        quint16 requesterId = 0;
        EXPECT_TRUE(send(kNetRequestTree, requesterId, "Action=Tree"));
        // Stops as soon as any tree block of the first reply was recorded; callers must later
        // ReleaseChunks(1) so the server lets go of the held piece.
        EXPECT_TRUE(waitInEventLoop(
            [&] { return !receiver.replies.empty() && !receiver.replies[0]->treeBlocks.empty(); },
            kPatienceMs))
            << "the first chunk was handed over";
        return requesterId;
    }

    // Collects the popups, process ids and trail entries the tests read back.
    RecordingWireServices services;
    FakeVelnixServer server;
    CNetDispatcher dispatcher;
    // Built from the dispatcher's bridge, so it has to come after dispatcher in declaration order.
    RecordingNetReceiver receiver{dispatcher.UiBridge()};
};

TEST_F(NetDispatcherTest, AGridReplyIsProbedThenStreamedAsEvents) {
    // The server refuses any request without these Basic credentials, so only requests carrying
    // them are answered.
    server.RequireBasicAuth("alice", "secret");
    server.Script(FakeVelnixServer::kServicesPath, "Action=Grid",
                  Reply::Xml(R"(<Grid><Row ID="1">  first  </Row></Grid>)"));
    quint16 requesterId = 0;
    ASSERT_TRUE(send(kNetRequestGrid, requesterId, "Action=Grid"));
    // The first id this dispatcher hands out in a new session is 1.
    EXPECT_EQ(requesterId, 1);
    ASSERT_TRUE(receiver.WaitForReplies(1));

    // Names are lower-cased, the parent keeps the case it was written in ("Grid"), and the row's
    // text is trimmed from "  first  " to "first".
    EXPECT_THAT(
        receiver.replies[0]->gridEvents,
        ElementsAre(
            RecordedGridEvent{0, u"grid"_qs, {}, {}, {}},
            RecordedGridEvent{0, u"row"_qs, {}, u"Grid"_qs, Pairs{{u"id"_qs, u"1"_qs}}},
            RecordedGridEvent{1, u"row"_qs, u"first"_qs, u"Grid"_qs, Pairs{{u"id"_qs, u"1"_qs}}},
            // An end tag carries the attributes of the latest start tag.
            RecordedGridEvent{1, u"grid"_qs, {}, {}, Pairs{{u"id"_qs, u"1"_qs}}}));
    EXPECT_TRUE(receiver.replies[0]->intact);
    EXPECT_EQ(receiver.replies[0]->requesterId, 1);
    // The waiting text is the only status text the receiver got for this request.
    EXPECT_THAT(receiver.statusTexts, ElementsAre(u"Waiting for server response ..."_qs));

    // Every request carried the credentials; the GET came after its probe.
    std::vector<Request> answered;
    // Requests without an Authorization header, such as a first try refused for lacking
    // credentials, are left out, leaving exactly the probe and the GET.
    for (const Request& request : server.Requests()) {
        if (request.hasHeader("Authorization")) {
            answered.push_back(request);
        }
    }
    ASSERT_EQ(answered.size(), 2u);
    // The probe carries the GET's own query with checkconnection=1 appended.
    EXPECT_TRUE(isProbe(answered[0]));
    EXPECT_EQ(answered[0].query, "Action=Grid&checkconnection=1");
    EXPECT_EQ(answered.back().method, "GET");
    EXPECT_EQ(answered.back().header("User-Agent"), "Quillet for Velnix");
    EXPECT_EQ(answered.back().query, "Action=Grid");
}

// A reply that is in whole before the window's thread reads its events (a
// busy window) waits for it, and its request runs until the reader has it:
// the grid counted as no longer fetching, its Stop and row counter off,
// while its rows were still to come.
TEST_F(NetDispatcherTest, ARequestRunsUntilItsReplyReachesTheReader) {
    server.Script(FakeVelnixServer::kServicesPath, "Action=Grid",
                  Reply::Xml(R"(<Grid><Row ID="1">first</Row></Grid>)"));
    quint16 requesterId = 0;
    // An optional lets the hold be lifted mid-test with reset, whose destructor wakes every held
    // call.
    std::optional<HeldThreadCalls> busyWindow;
    busyWindow.emplace();
    ASSERT_TRUE(send(kNetRequestGrid, requesterId, "Action=Grid"));
    // The waiting text, then the reply handed over.
    ASSERT_TRUE(waitInEventLoop([&] { return busyWindow->Held() >= 2; }, kPatienceMs));
    // Its download ends meanwhile, which the worker sees at its next round;
    // the request still runs once that has long come and gone.
    EXPECT_FALSE(QTest::qWaitFor([&] { return !dispatcher.IsRequestRunning(requesterId); }, 1000))
        << "ended while its reply waited for the reader";

    // Lifting the hold lets the waiting text and the reply reach the receiver; only then may the
    // request end.
    busyWindow.reset();
    ASSERT_TRUE(receiver.WaitForReplies(1));
    // No patience is given here, so the wait uses waitInEventLoop's own default bound.
    EXPECT_TRUE(waitInEventLoop([&] { return !dispatcher.IsRequestRunning(requesterId); }))
        << "the reader has the reply";
}

// Once a server took Basic credentials, each later request carries them at
// once: the server sees every probe and GET once, none refused with 401.
TEST_F(NetDispatcherTest, LaterRequestsToALoggedInServerTakeOneRoundTripEach) {
    server.RequireBasicAuth("alice", "secret");
    server.Script(FakeVelnixServer::kServicesPath, "Action=Grid", Reply::Xml("<Grid/>"));
    quint16 requesterId = 0;
    ASSERT_TRUE(send(kNetRequestGrid, requesterId, "Action=Grid"));
    ASSERT_TRUE(receiver.WaitForReplies(1));
    // Waiting for idle before ClearRequests keeps any late request of the first round out of the
    // second round's count.
    ASSERT_TRUE(waitUntilIdle(requesterId));

    // From here on the server's log holds only the second request's traffic.
    server.ClearRequests();
    ASSERT_TRUE(send(kNetRequestGrid, requesterId, "Action=Grid"));
    ASSERT_TRUE(receiver.WaitForReplies(2));
    ASSERT_TRUE(waitUntilIdle(requesterId));
    const std::vector<Request> requests = server.Requests();
    ASSERT_FALSE(requests.empty());
    for (const Request& request : requests) {
        EXPECT_TRUE(request.hasHeader("Authorization")) << request.query.toStdString();
    }
    EXPECT_TRUE(isProbe(requests.front()));
    EXPECT_EQ(requests.back().query, "Action=Grid");
    // Exactly one non-probe request: a GET refused and resent with credentials would raise this
    // count to two.
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                            [](const Request& request) { return !isProbe(request); }),
              1);
}

// The caller's thread never waits for the server: the request is handed
// over before its probe is answered. A probe answered 401 then logs the
// server out and keeps the request from being sent.
TEST_F(NetDispatcherTest, AProbeAnswered401AfterTheHandOverStopsTheRequestAndLogsTheServerOut) {
    Reply refused = Reply::Xml("no", 401);
    // The 401 is held until ReleaseChunks(1), so send returning before that proves the hand-over
    // does not wait for the probe.
    refused.holdReply = true;
    server.Script(FakeVelnixServer::kServicesPath, "Action=Grid&checkconnection=1", refused);
    quint16 requesterId = 0;
    // A dispatcher that waited for the probe would wait here for the
    // server's hold to time out.
    ASSERT_TRUE(send(kNetRequestGrid, requesterId, "Action=Grid"));
    // 0 means no status is recorded yet, because the held probe has no answer.
    EXPECT_EQ(lastStatus(), 0) << "the probe was answered before the hand-over";
    // The worker is still busy with the unanswered probe.
    ASSERT_TRUE(worker(requesterId)->IsBusy());
    server.ReleaseChunks(1);

    ASSERT_TRUE(waitInEventLoop([&] { return !receiver.logouts.empty(); }, kPatienceMs));
    // The logout names the server key as scheme, host and port, then "^" and the user.
    EXPECT_EQ(receiver.logouts[0].ToString(), kFormat(u"http://127.0.0.1:%d^alice", server.Port()));
    EXPECT_EQ(lastStatus(), 401);
    ASSERT_TRUE(waitUntilIdle(requesterId));
    EXPECT_EQ(receiver.logouts.size(), 1u);
    // The refused probe yields no reply, no box, and, by the loop below, no GET at all.
    EXPECT_THAT(receiver.replies, IsEmpty());
    EXPECT_THAT(receiver.errorBoxes, IsEmpty());
    for (const Request& request : server.Requests()) {
        EXPECT_TRUE(isProbe(request)) << request.method.toStdString();
    }
}

// A probe still unanswered when its request is cancelled or replaced is
// given up: the server sees no GET for that request, and the worker is free
// at once rather than when the server answers.
TEST_F(NetDispatcherTest, AProbeOvertakenByACancelOrANewerRequestSendsNothingMore) {
    Reply held = Reply::Xml({});
    held.holdReply = true;
    server.Script(FakeVelnixServer::kServicesPath, "Action=Grid&n=1&checkconnection=1", held);
    server.Script(FakeVelnixServer::kServicesPath, "Action=Grid&n=2",
                  Reply::Xml(R"(<grid><row n="second"/></grid>)"));
    // Each case overtakes the held probe of n=1 and gives the total replies expected afterwards: a
    // cancel adds none, the newer request adds its n=2 reply, making one.
    const struct {
        const char* what;
        std::function<void(quint16)> overtake;
        size_t replies;
    } cases[] = {
        {"cancel", [&](quint16 id) { EXPECT_TRUE(dispatcher.CancelRequest(id)); }, 0},
        {"newer request",
         [&](quint16 id) { EXPECT_TRUE(send(kNetRequestGrid, id, "Action=Grid&n=2")); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.ClearRequests();
        quint16 requesterId = 0;
        ASSERT_TRUE(send(kNetRequestGrid, requesterId, "Action=Grid&n=1"));
        // Waiting until the server recorded the probe makes the overtake happen while the probe is
        // in flight rather than before it was sent.
        ASSERT_TRUE(waitInEventLoop([&] { return !server.Requests().empty(); }, kPatienceMs));
        // The lambdas take the id by value, so any id a send writes back is lost and requesterId
        // stays the one waited on.
        c.overtake(requesterId);
        // The held probe is never released: only giving it up frees the worker.
        ASSERT_TRUE(waitUntilIdle(requesterId));
        ASSERT_TRUE(receiver.WaitForReplies(c.replies));
        EXPECT_EQ(receiver.replies.size(), c.replies) << "replies so far";
        for (const Request& request : server.Requests()) {
            // Not even one GET for n=1 may appear, in either case.
            EXPECT_FALSE(request.method == "GET" && request.query.startsWith("Action=Grid&n=1"));
        }
    }
}

TEST_F(NetDispatcherTest, AUrlThatDoesNotSplitIsRefusedBeforeAnythingIsSent) {
    // A gopher URL and free text both fail to split into a server key, with or without post data.
    const QString gopher =
        kFormat(u"gopher://127.0.0.1:%d/cmi/Services?Action=Grid", server.Port());
    for (const QString& text : {gopher, u"not a url"_qs}) {
        for (const QString& postData : {QString(), u"Action=Save&x=1"_qs}) {
            quint16 requesterId = 0;
            EXPECT_FALSE(dispatcher.SendRequest(kNetRequestGrid, requesterId, text, u"alice"_qs,
                                                u"secret"_qs, postData))
                << text.toStdString() << " " << postData.toStdString();
            // A refused request hands out no id.
            EXPECT_EQ(requesterId, 0);
        }
    }
    EXPECT_TRUE(server.Requests().empty());
    // The trail stays empty even with post data, so the refusal comes before post data is logged,
    // unlike the posting test below.
    EXPECT_THAT(services.trail(), IsEmpty());
    EXPECT_EQ(lastStatus(), 0);
}

// A 401 is read by the account whose request it refused, and only until
// that account hands over its next request or its session is dropped.
TEST_F(NetDispatcherTest, AProbesStatusBelongsToItsAccountUntilItsNextRequestOrItsSessionEnds) {
    server.Script(FakeVelnixServer::kServicesPath, "Action=Grid&n=1&checkconnection=1",
                  Reply::Xml("no", 401));
    server.Script(FakeVelnixServer::kServicesPath, "Action=Grid&n=2",
                  Reply::Xml(R"(<grid><row n="2"/></grid>)"));
    // Bob's request goes first and is answered 200 while alice's probe is refused, so a status is
    // kept per account and not per server.
    quint16 bobs = 0;
    ASSERT_TRUE(send(kNetRequestGrid, bobs, "Action=Grid&n=2", u"bob"_qs));
    quint16 alices = 0;
    ASSERT_TRUE(send(kNetRequestGrid, alices, "Action=Grid&n=1"));
    ASSERT_TRUE(waitInEventLoop([&] { return lastStatus() == 401; }, kPatienceMs));
    ASSERT_TRUE(waitInEventLoop([&] { return lastStatus(u"bob"_qs) == 200; }, kPatienceMs));
    // Carol never sent anything and so has no session.
    EXPECT_EQ(lastStatus(u"carol"_qs), 0) << "an account without a session";

    Reply held = Reply::Xml({});
    held.holdReply = true;
    server.Script(FakeVelnixServer::kServicesPath, "Action=Grid&n=3&checkconnection=1", held);
    // Handing over alice's next request clears her 401 before its own probe is answered.
    ASSERT_TRUE(send(kNetRequestGrid, alices, "Action=Grid&n=3"));
    EXPECT_EQ(lastStatus(), 0) << "the next request's probe is unanswered";
    // The probe is looked for among every request seen, not taken to be the
    // last; if it never comes, the failure names what did.
    const auto probed = [&] {
        const auto requests = server.Requests();
        return std::any_of(requests.begin(), requests.end(), [](const auto& request) {
            return request.query.startsWith("Action=Grid&n=3");
        });
    };
    // The streamed lambda is called only when the assertion fails, listing every query the server
    // saw.
    ASSERT_TRUE(waitInEventLoop(probed, kPatienceMs)) << [&] {
        std::string seen;
        for (const auto& request : server.Requests()) {
            seen += request.query.toStdString() + "\n";
        }
        return seen;
    }();
    // Cancelling the held probe frees alice's worker before the fixture is torn down.
    EXPECT_TRUE(dispatcher.CancelRequest(alices));
    ASSERT_TRUE(waitUntilIdle(alices));

    // Dropping bob's session forgets his 200 along with it.
    dispatcher.DropSession(url(""), u"bob"_qs);
    EXPECT_EQ(lastStatus(u"bob"_qs), 0);
}

// A GET status to test while its probe succeeds, whether a logout must follow, and the expected
// box text, or null for no box.
struct StatusCase {
    const char* name;
    int status;
    bool logout;
    const char* box;
};

class NetDispatcherStatusTest : public NetDispatcherTest,
                                public ::testing::WithParamInterface<StatusCase> {};

// The GET's body is a valid grid, so any reply reaching the receiver would mean an error status
// was streamed.
TEST_P(NetDispatcherStatusTest, AnErrorStatusIsNeverStreamed) {
    server.Script(FakeVelnixServer::kServicesPath, "Action=Grid",
                  Reply::Xml("<grid><row/></grid>", GetParam().status));
    // The probe is answered 200 so that the GET is actually sent.
    server.Script(FakeVelnixServer::kServicesPath, "Action=Grid&checkconnection=1",
                  Reply::Xml({}, 200));
    quint16 requesterId = 0;
    ASSERT_TRUE(send(kNetRequestGrid, requesterId, "Action=Grid"));
    ASSERT_TRUE(waitUntilIdle(requesterId));
    EXPECT_THAT(receiver.replies, IsEmpty());
    EXPECT_EQ(receiver.logouts.size(), GetParam().logout ? 1u : 0u);
    if (GetParam().box == nullptr) {
        EXPECT_THAT(receiver.errorBoxes, IsEmpty());
    } else {
        ASSERT_EQ(receiver.errorBoxes.size(), 1u);
        EXPECT_EQ(receiver.errorBoxes[0].text, QString::fromLatin1(GetParam().box));
    }
}

// The name lambda turns each case's name into its test suffix.
INSTANTIATE_TEST_SUITE_P(Statuses, NetDispatcherStatusTest,
                         ::testing::Values(StatusCase{"Unauthorized", 401, true, nullptr},
                                           StatusCase{"NotFound", 404, false, "HTTP-404"},
                                           StatusCase{"ServerError", 500, false, "HTTP-500"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The first reply's rows show as they come; once the second request
// replaces it, nothing more of it reaches its reader.
TEST_F(NetDispatcherTest, ASecondRequestOfTheSameRequesterReplacesTheFirst) {
    // The first piece holds the grid start and a row; the row named "late" is held back.
    scriptHeld("Action=Grid&n=1", {"<grid><row n=\"first\"/>", "<row n=\"late\"/></grid>"});
    server.Script(FakeVelnixServer::kServicesPath, "Action=Grid&n=2",
                  Reply::Xml(R"(<grid><row n="second"/></grid>)"));
    quint16 requesterId = 0;
    ASSERT_TRUE(send(kNetRequestGrid, requesterId, "Action=Grid&n=1"));
    // Three events, the grid's start and the row's start and end, mean the first piece was read
    // while the second is still held.
    ASSERT_TRUE(waitInEventLoop(
        [&] { return !receiver.replies.empty() && receiver.replies[0]->gridEvents.size() == 3; },
        kPatienceMs));
    quint16 sameRequester = requesterId;
    // Reusing the id gives the new request to the same requester, replacing the first download.
    ASSERT_TRUE(send(kNetRequestGrid, sameRequester, "Action=Grid&n=2"));
    EXPECT_EQ(sameRequester, requesterId);
    ASSERT_TRUE(receiver.WaitForReplies(2));
    ASSERT_TRUE(waitUntilIdle(requesterId));
    // The held piece is released only after the second reply is complete; the checks below find
    // the first reply still at its three events.
    server.ReleaseChunks(1);

    ASSERT_EQ(receiver.replies.size(), 2u);
    const auto& first = receiver.replies[0]->gridEvents;
    ASSERT_EQ(first.size(), 3u) << "the grid's start and its first row, nothing later";
    // first[2] is the row's end, carrying n="first".
    EXPECT_EQ(first[2].attributes, (Pairs{{u"n"_qs, u"first"_qs}}));
    const auto& second = receiver.replies[1]->gridEvents;
    ASSERT_EQ(second.size(), 4u);
    EXPECT_EQ(second[1].attributes, (Pairs{{u"n"_qs, u"second"_qs}}));
    EXPECT_TRUE(receiver.replies[1]->intact);
    EXPECT_THAT(receiver.errorBoxes, IsEmpty());
}

TEST_F(NetDispatcherTest, StopDuringASlowReplyEndsQuietly) {
    const quint16 requesterId = startSlowTreeReply();
    // Cancelling all requesters is expected to return false here, yet the idle wait below shows
    // the slow download stopped.
    EXPECT_FALSE(dispatcher.CancelRequest(CNetDispatcher::kAllRequesters));
    ASSERT_TRUE(waitUntilIdle(requesterId));
    ASSERT_TRUE(receiver.WaitForReplies(1));
    // Nothing past the tree's start came, and the reply did not complete.
    EXPECT_THAT(receiver.replies[0]->treeEvents(),
                ::testing::AnyOf(IsEmpty(), ElementsAre(u"<tree>"_qs)));
    EXPECT_FALSE(receiver.replies[0]->intact);
    EXPECT_THAT(receiver.errorBoxes, IsEmpty());
    server.ReleaseChunks(1);
}

TEST_F(NetDispatcherTest, DroppingTheSessionDuringADownloadStopsItsThreads) {
    // A weak pointer lets the test watch the worker being freed without keeping it alive itself.
    const std::weak_ptr<CNetConnection> requester = worker(startSlowTreeReply());

    dispatcher.DropSession(url(""), u"alice"_qs);  // returns once the threads have ended
    EXPECT_TRUE(requester.expired());
    // The dropped download still hands a reply over, and no box comes up for it.
    ASSERT_TRUE(receiver.WaitForReplies(1));
    EXPECT_THAT(receiver.errorBoxes, IsEmpty());
    server.ReleaseChunks(1);
}

TEST_F(NetDispatcherTest, AWorkerWhoseLoopEndedIsReplaced) {
    server.Script(FakeVelnixServer::kServicesPath, "Action=Grid", Reply::Xml("<grid/>"));
    const auto session = standaloneSession();
    quint16 requesterId = 0;
    // A request of no known service ends the worker's loop.
    ASSERT_TRUE(session->StartRequest(kNetRequestGrid, requesterId, u"/cmi/Services?Action=Grid"_qs,
                                      kHttpServiceNone));
    const auto ended = session->Worker(requesterId);
    // HasEnded tells a finished loop from a merely idle worker.
    ASSERT_TRUE(waitInEventLoop([&] { return ended->HasEnded(); }, kPatienceMs));

    quint16 sameRequester = requesterId;
    // Same id, new worker object: the session puts a fresh worker in place of the ended one.
    ASSERT_TRUE(session->StartRequest(kNetRequestGrid, sameRequester,
                                      u"/cmi/Services?Action=Grid"_qs, kHttpServiceHttp));
    EXPECT_EQ(sameRequester, requesterId);
    EXPECT_NE(session->Worker(requesterId), ended);
    ASSERT_TRUE(receiver.WaitForReplies(1));
    EXPECT_TRUE(receiver.replies[0]->intact);
}

TEST_F(NetDispatcherTest, AServerThatDropsTheConnectionIsReportedOnce) {
    // About 30000 bytes of text inside a tree; the server drops the connection after 15000 bytes,
    // in the middle of the text.
    Reply broken = Reply::Xml("<tree>" + QByteArray(30000, 'x') + "</tree>");
    broken.dropAfterBytes = 15000;
    server.Script(FakeVelnixServer::kServicesPath, "Action=Tree", broken);
    quint16 requesterId = 0;
    ASSERT_TRUE(send(kNetRequestTree, requesterId, "Action=Tree"));
    ASSERT_TRUE(waitUntilIdle(requesterId));
    ASSERT_TRUE(receiver.WaitForReplies(1));

    // Exactly one box, raised through the receiver rather than as a worker popup.
    ASSERT_EQ(receiver.errorBoxes.size(), 1u);
    EXPECT_EQ(receiver.errorBoxes[0].text, u"Unable to connect to the Server"_qs);
    EXPECT_EQ(receiver.errorBoxes[0].caption, u"Quillet Error Connection"_qs);
    EXPECT_THAT(services.popups(), IsEmpty()) << "no box from the worker itself";
    // Only "<tree>" is recorded: the cut text never reached its end tag, so it made no event.
    EXPECT_THAT(receiver.replies[0]->treeEvents(), ElementsAre(u"<tree>"_qs))
        << "what arrived is handed over";
    EXPECT_FALSE(receiver.replies[0]->intact);
}

// An empty grid reply is no table: its reader learns that it could not be
// read, and no box comes up for it.
TEST_F(NetDispatcherTest, AnEmptyGridReplyEndsInAFailureAndNoBox) {
    // An empty body, answered with no error status.
    server.Script(FakeVelnixServer::kServicesPath, "Action=Grid", Reply::Xml({}));
    quint16 requesterId = 0;
    ASSERT_TRUE(send(kNetRequestGrid, requesterId, "Action=Grid"));
    ASSERT_TRUE(receiver.WaitForReplies(1));
    const RecordedReply& reply = *receiver.replies[0];
    // The only event is kFailed with a non-empty message, and intact stays true, since the
    // download itself completed.
    ASSERT_EQ(reply.gridEvents.size(), 1U);
    EXPECT_EQ(reply.gridEvents[0].kind, CGridEvent::kFailed);
    EXPECT_FALSE(reply.gridEvents[0].text.isEmpty());
    EXPECT_TRUE(reply.intact);
    EXPECT_THAT(receiver.errorBoxes, IsEmpty());
}

// A tree reply is read into events as its pieces arrive; a character whose
// bytes the server sent apart reads whole.
TEST_F(NetDispatcherTest, ATreeReplyArrivesAsEventsAndReadsIntact) {
    const QByteArray head = "<tree><item label='";
    // The body before the euro sign is 19 bytes of head plus kTreeChunkBytes - 20 letters, so
    // kTreeChunkBytes - 1 bytes, and cut becomes kTreeChunkBytes: the first piece fills one chunk
    // exactly and ends after the sign's first UTF-8 byte.
    QByteArray body = head + QByteArray(CNetThread::kTreeChunkBytes - head.size() - 1, 'a');
    const qsizetype cut = body.size() + 1;
    body += QString(u"\u20ac"_qs).toUtf8();
    body += "' tree-url='/x'>text</item></tree>";
    // The remaining two bytes of the sign open the held second piece.
    scriptHeld("Action=Tree", {body.left(cut), body.mid(cut)});
    quint16 requesterId = 0;
    ASSERT_TRUE(send(kNetRequestTree, requesterId, "Action=Tree"));
    ASSERT_TRUE(waitInEventLoop(
        [&] { return !receiver.replies.empty() && !receiver.replies[0]->treeBlocks.empty(); },
        kPatienceMs));
    server.ReleaseChunks(1);
    ASSERT_TRUE(receiver.WaitForReplies(1));

    const RecordedReply& reply = *receiver.replies[0];
    // The label must come out whole, the split euro sign included.
    const QString label = QString(CNetThread::kTreeChunkBytes - head.size() - 1, u'a') + u'\u20ac';
    // Attributes are written as name=value without quotes, an element's text follows its end tag,
    // and a final "complete" marks the finished reply.
    EXPECT_THAT(reply.treeEvents(),
                ElementsAre(u"<tree>"_qs, u"<item label="_qs + label + u" tree-url=/x>"_qs,
                            u"</item>text"_qs, u"</tree>"_qs, u"complete"_qs));
    EXPECT_TRUE(reply.intact);
}

// A slow server's reply reaches its reader a piece at a time, each piece
// before the server sends the next: the download never waits for a chunk
// to fill, whatever the reply's kind.
struct TricklingReply {
    const char* name;
    NetRequestKind kind;
    // Sent one at a time; every piece after the first waits for a ReleaseChunks.
    std::vector<QByteArray> pieces;
    // What the reader has seen after each piece: the joined events of a tree
    // reply, the "n" of each row of a grid reply.
    std::vector<QString> seen;
};

// Lets gtest name a failing instance by its name instead of printing its bytes.
void PrintTo(const TricklingReply& trickle, std::ostream* out) {
    *out << trickle.name;
}

class NetDispatcherTrickleTest : public NetDispatcherTest,
                                 public ::testing::WithParamInterface<TricklingReply> {
protected:
    // Each case is of one kind only, so just one of the two loops adds anything.
    static QString seenOf(const RecordedReply& reply) {
        QString seen;
        for (const QString& event : reply.treeEvents()) {
            seen += event;
        }
        for (const RecordedGridEvent& event : reply.gridEvents) {
            if (event.kind == CGridEvent::kEnd && event.name == u"row") {
                // at(0) requires every row end to carry an attribute; each scripted row has its n
                // first.
                seen += event.attributes.at(0).second;
            }
        }
        return seen;
    }
};

TEST_P(NetDispatcherTrickleTest, EachPieceReachesTheReaderBeforeTheNextIsSent) {
    const TricklingReply& trickle = GetParam();
    scriptHeld("Action=Slow", trickle.pieces);
    quint16 requesterId = 0;
    ASSERT_TRUE(send(trickle.kind, requesterId, "Action=Slow"));
    // Piece 0 goes unheld; each later piece is released only after the reader shows the state
    // expected so far, so a download that waited to fill a chunk would time out here.
    for (size_t piece = 0; piece < trickle.pieces.size(); ++piece) {
        if (piece > 0) {
            server.ReleaseChunks(1);
        }
        const QString& expected = trickle.seen[piece];
        ASSERT_TRUE(waitInEventLoop(
            [&] { return !receiver.replies.empty() && seenOf(*receiver.replies[0]) == expected; },
            kPatienceMs))
            << "piece " << piece << " of " << trickle.name << ": seen "
            << (receiver.replies.empty() ? "nothing" : seenOf(*receiver.replies[0]).toStdString());
    }
    ASSERT_TRUE(receiver.WaitForReplies(1));
    EXPECT_TRUE(receiver.replies[0]->intact);
    EXPECT_THAT(receiver.errorBoxes, IsEmpty());
}

// The grid's closing piece adds no row, hence "123" twice; the tree reads "complete" only after
// its closing piece.
INSTANTIATE_TEST_SUITE_P(
    Kinds, NetDispatcherTrickleTest,
    ::testing::Values(TricklingReply{"Grid",
                                     kNetRequestGrid,
                                     {R"(<grid><row n="1"/>)", R"(<row n="2"/><row n="3"/>)",
                                      "</grid>"},
                                     {u"1"_qs, u"123"_qs, u"123"_qs}},
                      TricklingReply{"Tree",
                                     kNetRequestTree,
                                     {"<tree><a/>", "<b/>", "</tree>"},
                                     {u"<tree><a></a>"_qs, u"<tree><a></a><b></b>"_qs,
                                      u"<tree><a></a><b></b></tree>complete"_qs}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NetDispatcherTest, SessionsAreKeyedBySchemeHostPortAndUser) {
    FakeVelnixServer other;
    server.Script(FakeVelnixServer::kServicesPath, "Action=Grid", Reply::Xml("<grid/>"));
    other.Script(FakeVelnixServer::kServicesPath, "Action=Grid", Reply::Xml("<grid/>"));
    quint16 alice = 0;
    quint16 bob = 0;
    quint16 aliceElsewhere = 0;
    ASSERT_TRUE(send(kNetRequestGrid, alice, "Action=Grid"));
    ASSERT_TRUE(send(kNetRequestGrid, bob, "Action=Grid", u"bob"_qs));
    ASSERT_TRUE(dispatcher.SendRequest(kNetRequestGrid, aliceElsewhere, url(other, "Action=Grid"),
                                       u"alice"_qs, u"secret"_qs, {}));
    // Each new session starts its ids 100 above the previous session's first: 1, then 101, then
    // 201.
    EXPECT_EQ(alice, 1);
    EXPECT_EQ(bob, 101) << "a second user on one host has a session of its own";
    EXPECT_EQ(aliceElsewhere, 201) << "another port is another server";
    ASSERT_TRUE(receiver.WaitForReplies(3));
    const auto gets = [](const FakeVelnixServer& on) {
        const auto requests = on.Requests();
        return std::count_if(requests.begin(), requests.end(),
                             [](const Request& request) { return request.method == "GET"; });
    };
    // Alice and bob each sent one GET to this server; the other port got only alice's third.
    EXPECT_EQ(gets(server), 2);
    EXPECT_EQ(gets(other), 1);
}

TEST_F(NetDispatcherTest, RequesterIdsAreNeverShared) {
    // This script answers the tree request too, so every one of the five sends gets a reply.
    server.Script(FakeVelnixServer::kServicesPath, "Action=", Reply::Xml("<grid/>"));
    quint16 first = 0;
    quint16 second = 0;
    ASSERT_TRUE(send(kNetRequestGrid, first, "Action=Grid"));
    ASSERT_TRUE(send(kNetRequestGrid, second, "Action=Grid"));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2) << "a requester without id never adopts another's worker";

    // Passing the grid requester's id with a tree request still yields a fresh id.
    quint16 treeRequester = first;
    ASSERT_TRUE(send(kNetRequestTree, treeRequester, "Action=Tree"));
    EXPECT_EQ(treeRequester, 3) << "a grid worker never serves a tree request";

    // An id this session never issued is kept as given, and the next fresh id continues after it:
    // 57, then 58.
    quint16 foreign = 57;  // an id from another session
    ASSERT_TRUE(send(kNetRequestGrid, foreign, "Action=Grid"));
    EXPECT_EQ(foreign, 57);
    quint16 next = 0;
    ASSERT_TRUE(send(kNetRequestGrid, next, "Action=Grid"));
    EXPECT_EQ(next, 58);
    EXPECT_TRUE(receiver.WaitForReplies(5));
}

TEST_F(NetDispatcherTest, PostsAreSentAtOnceAndCancelsLeaveNoTrail) {
    server.Script(FakeVelnixServer::kServicesPath, "Action=", Reply::Xml("<ok/>"));
    quint16 requesterId = 0;
    // A request of no kind with post data goes out as a POST at once, without a probe, and hands
    // out no id.
    EXPECT_TRUE(dispatcher.SendRequest(kNetRequestNone, requesterId, url(""), u"alice"_qs,
                                       u"secret"_qs, u"Action=CancelRequest&RequestID=5"_qs));
    EXPECT_TRUE(dispatcher.SendRequest(kNetRequestNone, requesterId, url(""), u"alice"_qs,
                                       u"secret"_qs, u"Action=Save&x=1"_qs));
    EXPECT_EQ(requesterId, 0);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u) << "a POST is not probed";
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, "Action=CancelRequest&RequestID=5");
    // The POST carries no Content-Type header.
    EXPECT_FALSE(requests[0].hasHeader("Content-Type"));
    // Only the Save body is logged to the trail; the CancelRequest body is not.
    EXPECT_THAT(services.trail(), ElementsAre(u"[PostData] Action=Save&x=1"_qs));
}

TEST_F(NetDispatcherTest, ALongQueryOrACancelInTheUrlBecomesThePostBody) {
    // Scripted without a query, this reply answers every query on the services path.
    server.Script(FakeVelnixServer::kServicesPath, Reply::Xml("<ok/>"));
    // 14 characters of prefix plus 1990 letters make 2004, checked next.
    const QString longQuery = u"Action=Save&v="_qs + QString(1990, u'v');
    ASSERT_EQ(longQuery.size(), 2004);
    const auto session = standaloneSession();
    EXPECT_TRUE(session->Post(HttpUrl(url("Action=CancelRequest&RequestID=9")), {}));
    EXPECT_TRUE(session->Post(HttpUrl(server.BaseUrl() + u"/cmi/Services?"_qs + longQuery), {}));
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The CancelRequest moved from the URL into the body, leaving the query empty; the
    // 2004-character query likewise became the body of the second post.
    EXPECT_EQ(requests[0].query, "");
    EXPECT_EQ(requests[0].body, "Action=CancelRequest&RequestID=9");
    EXPECT_EQ(requests[1].body, longQuery.toLatin1());
}

TEST_F(NetDispatcherTest, DroppingASessionStopsItsWorkersAndPurgesItsHostsSessionCookies) {
    Reply login = Reply::Xml("<grid/>");
    // Both cookies are set by this reply for the fake server's host.
    login.header("Set-Cookie", "VelnixSession=abc; Path=/")
        .header("Set-Cookie", "Theme=dark; Path=/");
    server.Script(FakeVelnixServer::kServicesPath, "Action=Grid", login);
    quint16 alice = 0;
    quint16 bob = 0;
    ASSERT_TRUE(send(kNetRequestGrid, alice, "Action=Grid"));
    ASSERT_TRUE(send(kNetRequestGrid, bob, "Action=Grid", u"bob"_qs));
    ASSERT_TRUE(receiver.WaitForReplies(2));
    const auto names = [] {
        std::vector<QString> found;
        for (const HttpCookie& cookie : HttpCookies()) {
            // Only cookies for the fake server's host are counted, so anything else in the shared
            // store is ignored.
            if (cookie.domain.endsWith(u"127.0.0.1")) {
                found.push_back(cookie.name);
            }
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    ASSERT_THAT(names(), ElementsAre(u"Theme"_qs, u"VelnixSession"_qs));

    dispatcher.DropSession(url(""), u"alice"_qs);
    EXPECT_EQ(dispatcher.Session(*CNetServerKey::FromUrl(url(""), u"alice"_qs)), nullptr);
    EXPECT_NE(dispatcher.Session(*CNetServerKey::FromUrl(url(""), u"bob"_qs)), nullptr);
    // Dropping alice's session removed VelnixSession but kept Theme, and bob's session stayed in
    // place.
    EXPECT_THAT(names(), ElementsAre(u"Theme"_qs));
    HttpDeleteCookies({}, {});
}

TEST(NetDispatcherHttps, TheProbeUsesTheSessionsScheme) {
    RecordingWireServices services;
    // An HTTPS fake server; the listening check fails the test early if it could not start.
    FakeVelnixServer server(FakeVelnixServer::Transport::Https);
    ASSERT_TRUE(server.IsListening());
    server.Script(FakeVelnixServer::kServicesPath, "Action=Tree", Reply::Xml("<tree/>"));
    CNetDispatcher dispatcher;
    RecordingNetReceiver receiver(dispatcher.UiBridge());
    quint16 requesterId = 0;
    ASSERT_TRUE(dispatcher.SendRequest(kNetRequestTree, requesterId,
                                       server.BaseUrl() + u"/cmi/Services?Action=Tree"_qs,
                                       u"alice"_qs, u"secret"_qs, {}));
    ASSERT_TRUE(receiver.WaitForReplies(1));
    EXPECT_THAT(receiver.replies[0]->treeEvents(),
                ElementsAre(u"<tree>"_qs, u"</tree>"_qs, u"complete"_qs));
    const auto requests = server.Requests();
    // The probes reached the HTTPS server, so the probe went out over the session's scheme.
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), isProbe))
        << "the HTTPS server heard the probes";
}

}  // namespace
