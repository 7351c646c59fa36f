#include "framework/workerpool.h"

#include "support/sanitizedbuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <numeric>
#include <vector>

namespace {

// Pieces of work that note what they do and wait behind a gate until it
// opens or their pool asks them to stop.
class GatedWork {
public:
    CWorkerPool::Work Piece(int index) {
        return [this, index](const std::stop_token& stop) {
            std::unique_lock lock(m_mutex);
            started.push_back(index);
            peak = std::max(peak, ++running);
            m_changed.notify_all();
            m_changed.wait(lock, stop, [this] { return m_open; });
            --running;
            ++ended;
            m_changed.notify_all();
        };
    }
    void Open() {
        const std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    // Waits for the condition, within a bound far above what it needs.
    template <typename Condition>
    bool WaitUntil(Condition condition) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, scaledWait(std::chrono::seconds(60)), condition);
    }

    // Read under WaitUntil, or once the pool's threads are joined.
    std::vector<int> started;
    int running = 0;
    int peak = 0;
    int ended = 0;

private:
    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    bool m_open = false;
};

TEST(WorkerPool, RunsEveryPieceWithAtMostItsThreadsAtOnce) {
    constexpr int kPieces = 8;
    for (const int mostAtOnce : {1, 3}) {
        SCOPED_TRACE(mostAtOnce);
        GatedWork work;
        CWorkerPool pool("test-pool", mostAtOnce);
        for (int i = 0; i < kPieces; ++i) {
            ASSERT_TRUE(pool.Run(work.Piece(i)));
        }
        ASSERT_TRUE(work.WaitUntil([&] { return work.running == mostAtOnce; }));
        work.Open();
        ASSERT_TRUE(work.WaitUntil([&] { return work.ended == kPieces; }));
        EXPECT_EQ(work.peak, mostAtOnce);
        if (mostAtOnce == 1) {
            std::vector<int> inOrder(kPieces);
            std::iota(inOrder.begin(), inOrder.end(), 0);
            EXPECT_EQ(work.started, inOrder) << "one thread takes the pieces as they came";
        }
    }
}

// The owner goes while its work waits: the pool stops the pieces under way,
// joins them before it is gone, and never starts the others.
TEST(WorkerPool, DestroyedWithWorkUnderWayStopsItAndDropsTheRest) {
    GatedWork work;
    auto pool = std::make_unique<CWorkerPool>("test-pool", 2);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(pool->Run(work.Piece(i)));
    }
    ASSERT_TRUE(work.WaitUntil([&] { return work.running == 2; }));
    pool.reset();
    std::sort(work.started.begin(), work.started.end());
    EXPECT_EQ(work.started, (std::vector<int>{0, 1}));
    EXPECT_EQ(work.ended, 2);
    EXPECT_EQ(work.running, 0);
}

}  // namespace
