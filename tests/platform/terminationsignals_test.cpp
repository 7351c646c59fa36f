/*
 * Tests the termination-signal catcher. Install routes SIGTERM, SIGINT and SIGHUP to a callback
 * that runs later from the event loop, not inside the signal handler. Only one catcher may be
 * installed at a time, and destroying it restores the handlers that were there before.
 */
#include "platform/terminationsignals.h"
#include "support/eventloopwait.h"

#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace {

using SignalHandler = void (*)(int);

// Passing nullptr as the new action makes sigaction only report the current handler without
// changing it.
SignalHandler CurrentHandler(int signalNumber) {
    struct sigaction current {};
    ::sigaction(signalNumber, nullptr, &current);
    return current.sa_handler;
}

TEST(TerminationSignalsTest, EachSignalReachesTheHandlerFromTheEventLoop) {
    CTerminationSignals signals;
    std::vector<int> caught;
    ASSERT_TRUE(signals.Install([&caught](int signalNumber) { caught.push_back(signalNumber); }))
        << signals.ErrorText().toStdString();
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        caught.clear();
        ASSERT_EQ(::raise(signalNumber), 0);
        // raise returns after the handler has run, so an empty vector here shows the callback was
        // deferred to the event loop.
        EXPECT_TRUE(caught.empty()) << "nothing runs inside the signal handler";
        EXPECT_TRUE(waitInEventLoop([&caught] { return !caught.empty(); }, 10000)) << signalNumber;
        EXPECT_EQ(caught, std::vector<int>{signalNumber});
    }
}

TEST(TerminationSignalsTest, OneCatcherAtATimeAndThePreviousHandlersComeBack) {
    // The first catcher is destroyed at the closing brace and must put this handler back. While it
    // is installed a second catcher fails and gives error text; after it is gone a new one
    // installs again.
    const SignalHandler before = CurrentHandler(SIGTERM);
    {
        CTerminationSignals first;
        ASSERT_TRUE(first.Install([](int) {}));
        EXPECT_NE(CurrentHandler(SIGTERM), before);
        CTerminationSignals second;
        EXPECT_FALSE(second.Install([](int) {}));
        EXPECT_FALSE(second.ErrorText().isEmpty());
    }
    EXPECT_EQ(CurrentHandler(SIGTERM), before);
    CTerminationSignals again;
    EXPECT_TRUE(again.Install([](int) {}));
}

}  // namespace
