#pragma once

// Deletes the cells of a large grid that was emptied, with their value
// records, on a worker thread of its own: freeing millions of cells and
// their texts would stall the UI thread for a noticeable time. The cells
// must no longer belong to any grid. Once no grid has come for deletion
// for kTrimAfter, the worker gives back the room of deleted cells that no
// grid took again. The worker ends, after the cells still queued, when the
// program does.

#include "gridctrl/gridrowstore.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class CGridDisposer {
public:
    using Rows = CGridRowStore;
    // Long enough for the grid that replaces a deleted one to arrive and
    // take its room again.
    static constexpr std::chrono::seconds kTrimAfter{10};

    static CGridDisposer& Instance();
    ~CGridDisposer();

    // Takes the rows of cells (and the value record each cell's data
    // holds) for deletion on the worker.
    void Dispose(Rows rows);
    // Waits until every cell handed over so far is deleted.
    void Drain();

private:
    CGridDisposer();
    void run();

    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_idle;
    std::deque<Rows> m_queue;
    bool m_busy = false;
    bool m_stopping = false;
    std::thread m_thread;
};

// Deletes the cells of the rows and their value records here.
void DeleteGridCells(CGridDisposer::Rows& rows);
// Gives back the room of deleted cells and value records that the ones
// made since did not take again.
void TrimGridPools();
