#include "grid/griddisposer.h"

#include "grid/gridcolumn.h"
#include "gridctrl/gridcell.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <vector>

// A grid's rows go in the order their cells were made in, the order of
// their first cells' addresses, a slice of cells at a time: the rows of a
// sorted grid lie in no order in memory. So the pools' slabs empty one
// after another from the start, and a grid that replaces this one reuses
// their room as it loads instead of mapping its own beside it. Each
// slice's cells and value records go back in the order of their addresses
// (see CGridCellPool::FreeMany).
void DeleteGridCells(CGridDisposer::Rows& rows) {
    constexpr std::size_t kCellsPerSlice = 16 * 1024;
    using RowCells = std::vector<CGridCellBase*>;
    std::vector<RowCells*> order;
    order.reserve(rows.size());
    for (auto& row : rows) {
        order.push_back(&row);
    }
    auto firstCell = [](const RowCells* row) {
        return row->empty() ? nullptr : row->front();
    };
    std::sort(order.begin(), order.end(), [&](const RowCells* first, const RowCells* second) {
        return std::less<>()(firstCell(first), firstCell(second));
    });
    std::vector<CGridCellBase*> cells;
    std::vector<CellValue*> values;
    for (auto row = order.begin(); row != order.end();) {
        cells.clear();
        for (; row != order.end() && cells.size() < kCellsPerSlice; ++row) {
            std::copy_if((*row)->begin(), (*row)->end(), std::back_inserter(cells),
                         [](const CGridCellBase* cell) { return cell != nullptr; });
            RowCells().swap(**row);
        }
        std::sort(cells.begin(), cells.end(), std::less<>());
        values.clear();
        for (const CGridCellBase* cell : cells) {
            if (auto* value = reinterpret_cast<CellValue*>(cell->GetData())) {
                values.push_back(value);
            }
        }
        CellValue::DeleteMany(values);
        CGridCell::DeleteMany(cells);
    }
    rows.clear();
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
