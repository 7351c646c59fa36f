/*
 * Tests a named-pipe pair that passes QByteArray blocks through an in-process queue. The writer's
 * end queues blocks and wakes the reader through its pollable handle. The reader's end takes the
 * blocks in order and can give them back for the writer to fill again. A byte limit makes writers
 * wait until the reader takes blocks or an abort flag rises. The fixture opens the server end in
 * SetUp and takes its client end. readable polls that client handle with a scaled timeout.
 */
#include "net/namedpipe.h"
#include "net/pipeblockqueue.h"

#include "support/sanitizedbuild.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <tuple>

namespace {

class PipeBlockTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Open(QStringLiteral("gridpipe")));
        client = server.TakeClientEnd();
        ASSERT_TRUE(client.IsConnected());
    }

    // Waits (bounded) until the reader is woken.
    bool readable() {
        // A readable client handle is how the reader learns that blocks wait. scaledWait widens
        // the 10-second bound.
        pollfd wake{client.GetHandle(), POLLIN, 0};
        return ::poll(&wake, 1, scaledWait(10000)) == 1;
    }

    CNamedPipe server;
    CNamedPipe client;
    std::vector<QByteArray> blocks;
};

TEST_F(PipeBlockTest, BlocksArriveInOrderWithoutCopiesAndTheEndAfterTheLast) {
    const QByteArray first("one");
    // The data pointer is kept so that, after reading, equal pointers show the buffer itself went
    // through the queue.
    const char* const firstBytes = first.constData();
    for (const QByteArray& block : {first, QByteArray("two"), QByteArray("three")}) {
        EXPECT_TRUE(server.WriteBlock(block));
    }
    ASSERT_TRUE(readable());
    EXPECT_TRUE(client.ReadBlocks(blocks));
    EXPECT_EQ(blocks, (std::vector<QByteArray>{"one", "two", "three"}));
    EXPECT_EQ(blocks.front().constData(), firstBytes) << "handed over, not copied";

    EXPECT_TRUE(server.WriteBlock("four"));
    // "four" is still queued when the writer closes: the reader gets it, and ReadBlocks returns
    // false to report the end in the same call.
    server.Close();
    blocks.clear();
    ASSERT_TRUE(readable());
    EXPECT_FALSE(client.ReadBlocks(blocks)) << "the writer closed its end";
    EXPECT_EQ(blocks, (std::vector<QByteArray>{"four"})) << "blocks outlive the writer";
    EXPECT_FALSE(client.IsConnected());
}

TEST_F(PipeBlockTest, AReaderTakesAFewBlocksAtATimeAndSeesTheEndAfterTheLast) {
    for (const char* block : {"1", "2", "3", "4", "5"}) {
        EXPECT_TRUE(server.WriteBlock(block));
    }
    server.Close();
    // The writer closes before any read, so the end must be reported only once the queue is
    // drained. With 2 blocks per call, 5 blocks come as 2, 2, then 1.
    bool moreWait = false;
    std::vector<QByteArray> all;
    for (int turn = 0; turn < 2; ++turn) {
        // After the first call 3 blocks remain and after the second 1 remains, so moreWait is true
        // both times. The last call takes the final block, returns false and clears moreWait.
        EXPECT_TRUE(client.ReadBlocks(blocks, 2, &moreWait)) << "blocks still wait at the end";
        EXPECT_TRUE(moreWait);
        EXPECT_EQ(blocks.size(), 2u);
        all.insert(all.end(), blocks.begin(), blocks.end());
        blocks.clear();
    }
    EXPECT_FALSE(client.ReadBlocks(blocks, 2, &moreWait));
    EXPECT_FALSE(moreWait);
    all.insert(all.end(), blocks.begin(), blocks.end());
    EXPECT_EQ(all, (std::vector<QByteArray>{"1", "2", "3", "4", "5"}));
}

TEST_F(PipeBlockTest, NothingWaitingLeavesTheReaderAsleep) {
    // An empty read succeeds and leaves the handle unreadable. poll with timeout 0 only checks and
    // does not wait.
    EXPECT_TRUE(client.ReadBlocks(blocks));
    EXPECT_TRUE(blocks.empty());
    pollfd wake{client.GetHandle(), POLLIN, 0};
    EXPECT_EQ(::poll(&wake, 1, 0), 0);
    EXPECT_TRUE(server.WriteBlock("x"));
    EXPECT_EQ(::poll(&wake, 1, 0), 1) << "a block wakes it";
}

TEST_F(PipeBlockTest, QueuedBlocksWakeTheReaderOnceAFewWaitOrWhenTheWriterAsks) {
    pollfd wake{client.GetHandle(), POLLIN, 0};
    // kBlocksPerWake - 1 blocks are queued, one short of the count that wakes the reader, so only
    // WakeReader makes the handle readable.
    for (size_t block = 1; block < CPipeBlockQueue::kBlocksPerWake; ++block) {
        EXPECT_TRUE(server.QueueBlock("x"));
    }
    EXPECT_EQ(::poll(&wake, 1, 0), 0) << "too few wait yet";
    EXPECT_TRUE(server.WakeReader());
    EXPECT_EQ(::poll(&wake, 1, 0), 1);
    ASSERT_TRUE(client.ReadBlocks(blocks));
    EXPECT_EQ(blocks.size(), CPipeBlockQueue::kBlocksPerWake - 1);

    // After that, the handle becomes readable only after the kBlocksPerWake-th queued block, never
    // before it.
    EXPECT_TRUE(server.WakeReader()) << "nothing waits: no wake-up";
    EXPECT_EQ(::poll(&wake, 1, 0), 0);
    for (size_t block = 0; block < CPipeBlockQueue::kBlocksPerWake; ++block) {
        EXPECT_EQ(::poll(&wake, 1, 0), 0);
        EXPECT_TRUE(server.QueueBlock("y"));
    }
    EXPECT_EQ(::poll(&wake, 1, 0), 1) << "enough wait";
}

// Blocks go back to the writer in the order they were read, once enough of
// them came back that the first is no longer in the reader's cache.
TEST_F(PipeBlockTest, BlocksTheReaderGivesBackAreFilledAgainOldestFirst) {
    // SpareBlock returns a null array while no given-back block has reached the reuse distance.
    EXPECT_TRUE(server.SpareBlock().isNull()) << "none came back yet";
    std::vector<const char*> bytes;
    // Each round writes a 1000-byte block, reads it and gives it back. A spare appears only after
    // kReuseDistance blocks came back; it is the first one returned, and then none remains ready.
    for (size_t block = 0; block < CPipeBlockQueue::kReuseDistance; ++block) {
        QByteArray filled(1000, 'x');
        bytes.push_back(filled.constData());
        EXPECT_TRUE(server.WriteBlock(std::move(filled)));
        ASSERT_TRUE(client.ReadBlocks(blocks));
        client.RecycleBlock(std::move(blocks.front()));
        blocks.clear();
        if (block + 1 < CPipeBlockQueue::kReuseDistance) {
            EXPECT_TRUE(server.SpareBlock().isNull()) << "too few came back";
        }
    }
    EXPECT_EQ(server.SpareBlock().constData(), bytes.front());
    EXPECT_TRUE(server.SpareBlock().isNull());
}

// Once the reader's end closes, the next write fails with EPIPE, disconnects the writer, and later
// writes fail too.
TEST_F(PipeBlockTest, AReaderThatWentAwayFailsTheNextBlockAndClosesTheWriter) {
    client.Close();
    int error = 0;
    EXPECT_FALSE(server.WriteBlock("x", &error));
    EXPECT_EQ(error, EPIPE);
    EXPECT_FALSE(server.IsConnected());
    EXPECT_FALSE(server.WriteBlock("y"));
}

// The queue holds a megabyte however it is cut: a writer of large blocks
// waits after a few, one of small blocks (a reply handed on chunk by chunk)
// after many, and a block larger than the limit goes into an empty queue.
// Blocks queued without asking for a wake-up wake the reader once they fill
// the queue, however few they are.
class PipeBlockLimitTest : public PipeBlockTest,
                           public ::testing::WithParamInterface<std::tuple<qsizetype, bool>> {};

TEST_P(PipeBlockLimitTest, AWriterWaitsOnAFullQueueUntilTheReaderTakesOrTheAbortFlagRises) {
    const qsizetype blockBytes = std::get<0>(GetParam());
    const bool wakeEach = std::get<1>(GetParam());
    // The number of blocks that fill the queue, rounded up. With blockBytes = kQueuedBytes / 4 it
    // is 4. With 2 * kQueuedBytes it is (3 * kQueuedBytes - 1) / (2 * kQueuedBytes) = 1, so one
    // oversize block enters the empty queue.
    const int held = static_cast<int>((CPipeBlockQueue::kQueuedBytes + blockBytes - 1) / blockBytes);
    std::atomic<bool> abort{false};
    // The writer blocks on a full queue, so without this flag the join below would never return.
    server.SetAbortFlag(&abort);
    std::atomic<int> written{0};
    std::thread writing([&] {
        const auto write = [&](QByteArray block) {
            return wakeEach ? server.WriteBlock(std::move(block))
                            : server.QueueBlock(std::move(block));
        };
        while (write(QByteArray(blockBytes, 'x'))) {
            ++written;
        }
    });
    // Bounded: a writer that stops short fails the test rather than hangs it.
    const auto reaches = [&written](int count) {
        const auto deadline =
            std::chrono::steady_clock::now() + scaledWait(std::chrono::seconds(10));
        // Spins with yield until the writer reaches count or the scaled deadline passes, so a
        // stalled writer fails the test instead of hanging it.
        while (written.load() < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        return written.load() >= count;
    };
    const bool filled = reaches(held);
    // A single read takes everything queued, at least held blocks, which frees the queue for the
    // writer to fill it again.
    const bool read = readable() && client.ReadBlocks(blocks);
    // The writer fills the queue again and waits; only the flag ends the wait.
    const bool refilled = read && reaches(int(blocks.size()) + held);
    abort = true;
    writing.join();
    EXPECT_TRUE(filled) << "the writer stopped after " << written.load() << " blocks";
    ASSERT_TRUE(read) << "the reader was not woken";
    EXPECT_GE(blocks.size(), size_t(held));
    EXPECT_TRUE(refilled);
    // Exactly one refill after the read: the writer wrote what was read plus held blocks, and
    // nothing more fit before the abort.
    EXPECT_EQ(written.load(), int(blocks.size()) + held);
    EXPECT_FALSE(server.IsConnected());
}

// Each block size runs with WriteBlock and with QueueBlock: a quarter of the limit, 20000 bytes,
// and twice the limit.
INSTANTIATE_TEST_SUITE_P(
    BlockSizes, PipeBlockLimitTest,
    ::testing::Combine(::testing::Values(CPipeBlockQueue::kQueuedBytes / 4, qsizetype{20000},
                                         2 * CPipeBlockQueue::kQueuedBytes),
                       ::testing::Bool()));

}  // namespace
