#include "grid/griddisposer.h"

#include "grid/gridcolumn.h"
#include "gridctrl/gridcell.h"

#include <vector>

// The rows' blocks go back to the heap one by one; the cell objects and the
// value records each cell's data holds go back to their pools in one go
// each, in the order of their addresses (see CGridCellPool::FreeMany).
void DeleteGridCells(CGridDisposer::Rows& rows) {
    std::vector<CellValue*> values;
    std::vector<CGridCellBase*> cells;
    rows.Release(
        [&values](qintptr data) {
            if (CellValue* value = CellValueRecord(data)) {
                values.push_back(value);
            }
        },
        [&values, &cells](CGridCellBase* cell) {
            if (CellValue* value = CellValueRecord(cell->GetData())) {
                values.push_back(value);
            }
            cells.push_back(cell);
        });
    CellValue::DeleteMany(values);
    CGridCell::DeleteMany(cells);
}

void TrimGridPools() {
    CGridCell::TrimPool();
    CellValue::TrimPool();
}

CGridDisposer& CGridDisposer::Instance() {
    static CGridDisposer disposer;
    return disposer;
}

// The texts and value records freed here were allocated by the UI thread:
// the process merges freed blocks at once (kSetUpAllocator), so the
// merging is done here, not left to the UI thread's next allocation.
CGridDisposer::CGridDisposer() : m_thread([this] { run(); }) {}

CGridDisposer::~CGridDisposer() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_work.notify_all();
    m_thread.join();
}

void CGridDisposer::Dispose(Rows rows) {
    {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(rows));
    }
    m_work.notify_one();
}

void CGridDisposer::Drain() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_queue.empty() && !m_busy; });
}

void CGridDisposer::run() {
    std::unique_lock lock(m_mutex);
    bool trimDue = false;
    for (;;) {
        const auto hasWork = [this] { return m_stopping || !m_queue.empty(); };
        if (trimDue && !m_work.wait_for(lock, kTrimAfter, hasWork)) {
            trimDue = false;
            lock.unlock();
            TrimGridPools();
            lock.lock();
            continue;
        }
        m_work.wait(lock, hasWork);
        if (m_queue.empty()) {
            return;
        }
        trimDue = true;
        Rows rows = std::move(m_queue.front());
        m_queue.pop_front();
        m_busy = true;
        lock.unlock();
        DeleteGridCells(rows);
        lock.lock();
        m_busy = false;
        m_idle.notify_all();
    }
}
