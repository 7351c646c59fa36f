#include "net/netuibridge.h"
#include "support/eventloopwait.h"
#include "support/recordingnetreceiver.h"
#include "ui/threadcallqueue.h"

#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A bridge whose calls the test's thread runs.
class NetUiBridgeTest : public ::testing::Test {
protected:
    NetUiBridgeTest() { bridge.SetCallQueue(&uiCalls); }

    CThreadCallQueue uiCalls;
    CNetUiBridge bridge;
};

TEST_F(NetUiBridgeTest, CallsFromAnotherThreadArriveOnTheUiThreadInOrder) {
    RecordingNetReceiver receiver(bridge);
    std::thread worker([copy = bridge]() mutable {
        copy.PostStatusText(u"one"_qs);
        copy.PostErrorBox(u"two"_qs, u"caption"_qs);
        copy.PostStatusText(u"three"_qs);
    });
    worker.join();
    EXPECT_THAT(receiver.statusTexts, IsEmpty()) << "queued, not called on the worker";
    ASSERT_TRUE(waitInEventLoop([&] { return receiver.statusTexts.size() == 2; }, 10000));
    EXPECT_THAT(receiver.statusTexts, ElementsAre(u"one"_qs, u"three"_qs));
    ASSERT_EQ(receiver.errorBoxes.size(), 1u);
    EXPECT_EQ(receiver.errorBoxes[0].caption, u"caption"_qs);
}

// Nobody: no receiver when the call arrives, or no queue to run it.
TEST_F(NetUiBridgeTest, ACallThatFindsNobodyIsDroppedAndClosesThePipeEndItCarries) {
    for (const bool withQueue : {true, false}) {
        SCOPED_TRACE(withQueue ? "no receiver" : "no call queue");
        bridge.SetCallQueue(withQueue ? &uiCalls : nullptr);
        CNamedPipe server;
        ASSERT_TRUE(server.Open(u"gridpipe"_qs));
        { RecordingNetReceiver receiver(bridge); }  // gone before the call arrives
        bridge.PostGridDataReady(7, server.TakeClientEnd(), CNetRequestTicket{});
        bridge.PostUnauthorized(*CNetServerKey::FromUrl(u"http://h:1/"_qs, u"u"_qs));
        QCoreApplication::processEvents();
        EXPECT_EQ(server.Write("x", 1), 0) << "the reader's end was closed";
    }
}

// A download's pipe end queued before its requester's next request or a
// cancel, and run after it, would reach the reader waiting for the next
// reply: it is dropped, and its writer learns that nobody reads.
TEST_F(NetUiBridgeTest, ADataReadyOfARequestSinceReplacedIsDropped) {
    struct Case {
        const char* what;
        bool tree;
        bool replaced;
    };
    for (const Case& c : {Case{"grid, current", false, false}, Case{"grid, replaced", false, true},
                          Case{"tree, current", true, false}, Case{"tree, replaced", true, true}}) {
        SCOPED_TRACE(c.what);
        RecordingNetReceiver receiver(bridge);
        auto handedOver = std::make_shared<std::atomic<quint64>>(4);
        CNamedPipe server;
        ASSERT_TRUE(server.Open(u"datapipe"_qs));
        const CNetRequestTicket ticket{4, handedOver, {}};
        if (c.tree) {
            bridge.PostTreeDataReady(7, server.TakeClientEnd(), ticket);
        } else {
            bridge.PostGridDataReady(7, server.TakeClientEnd(), ticket);
        }
        if (c.replaced) {
            ++*handedOver;  // the next request, on the UI thread, before the call runs
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(receiver.replies.size(), c.replaced ? 0u : 1u);
        if (c.replaced) {
            EXPECT_EQ(server.Write("x", 1), 0) << "the reader's end was closed";
        }
    }
}

TEST_F(NetUiBridgeTest, ALogoutReachesTheServerConnection) {
    RecordingNetReceiver receiver(bridge);
    bridge.PostUnauthorized(*CNetServerKey::FromUrl(u"https://Host:8443/x"_qs, u"ann"_qs));
    ASSERT_TRUE(waitInEventLoop([&] { return !receiver.logouts.empty(); }, 10000));
    EXPECT_EQ(receiver.logouts[0].ToString(), u"https://host:8443^ann"_qs);
}

// The UI thread replaces and deletes call queues while a worker posts: once
// SetCallQueue has returned, no post may reach the queue it replaced, or a
// post that read the old queue would add to a deleted one.
TEST_F(NetUiBridgeTest, AReplacedCallQueueCanBeDeletedWhileAThreadPosts) {
    auto queue = std::make_unique<CThreadCallQueue>();
    bridge.SetCallQueue(queue.get());
    std::atomic<bool> stop{false};
    std::thread worker([copy = bridge, &stop]() mutable {
        while (!stop.load()) {
            copy.PostStatusText(u"busy"_qs);
        }
    });
    for (int round = 0; round < 20000; ++round) {
        auto next = std::make_unique<CThreadCallQueue>();
        bridge.SetCallQueue(next.get());
        queue = std::move(next);  // deletes the replaced queue
    }
    stop = true;
    worker.join();
}

}  // namespace
