#pragma once

// Storage for the ordinary cells: slabs of equal slots, so that a grid of
// millions of cells pays no allocator header per cell. A slab is neither
// cleared nor walked when it is made: its slots are handed out in order as
// they are first needed, so a slab costs memory only for the slots in use.
//
// A slab goes once its last slot does, unless it is kept as a spare: a
// large grid that is emptied has its cells deleted on a worker
// (CGridDisposer) before or while the next grid's rows are made, and those
// rows take its slabs again. A pool that kept every slab until all of them
// were empty grew by the rows made in that overlap at every reload, up to
// the room of two grids; now the pool never holds more slabs than were in
// use at once since its spares were last trimmed. Slabs are mapped outside
// the heap, whose smaller blocks would take a freed slab's room. Cells are
// made on the UI thread, like every widget, and freed on either, so the
// pool has a lock.

#include <cstddef>
#include <mutex>
#include <span>
#include <vector>

class CGridCellPool {
public:
    // The room of slots in spares that a trim keeps, however few slabs are
    // in use.
    static constexpr std::size_t kKeptSpareBytes = std::size_t(16) << 20;

    explicit CGridCellPool(std::size_t slotSize, std::size_t slotsPerSlab = 4096);
    ~CGridCellPool();
    CGridCellPool(const CGridCellPool&) = delete;
    CGridCellPool& operator=(const CGridCellPool&) = delete;

    void* Allocate();
    // Fills every entry of `slots` with one taking of the lock: a grid's row
    // of cells is made at once. All or none: std::bad_alloc leaves the pool
    // as it was.
    void AllocateMany(std::span<void*> slots);
    void Free(void* slot);
    // Frees every entry of `slots`, which it sorts, taking the lock once
    // for every few thousand. The slots go back in the order of their
    // addresses, so the next ones handed out lie one after another: a grid
    // deleted on a worker while the next one's rows are made gave those
    // rows the slots of its sorted rows, each a miss of the caches and
    // half the cost of the load.
    void FreeMany(std::span<void*> slots);
    std::size_t LiveSlots() const;
    // The slabs in use: those with a slot in use, and the one slots are
    // handed out from.
    std::size_t Slabs() const;
    // Emptied slabs kept for reuse.
    std::size_t SpareSlabs() const;
    // The bytes of the slabs in use, which the heap's figures leave out.
    std::size_t BytesInUse() const;
    // Gives back the spares beyond kKeptSpareBytes, and counts the slabs in
    // use from now on: for when no grid has been made or deleted for a while.
    void TrimSpares();

private:
    struct FreeSlot {
        FreeSlot* next;
    };
    struct Slab;

    void* allocateLocked();
    void freeLocked(void* slot);
    std::size_t slabBytes() const;
    Slab& slabWithRoom();
    Slab* takeSlab();
    void releaseSlab(Slab* slab);
    void unmapSlab(Slab* slab);
    std::size_t keptSpares() const;
    Slab* slabOf(const void* slot);
    bool isOpen(const Slab* slab) const;
    void linkOpen(Slab* slab);
    void unlinkOpen(Slab* slab);

    mutable std::mutex m_mutex;
    std::size_t m_slotSize;
    std::size_t m_slotsPerSlab;
    // In the order of their addresses, so that a slot's slab is found by
    // the slot's address.
    std::vector<Slab*> m_slabs;
    // Emptied slabs kept for reuse, their pages still mapped.
    std::vector<void*> m_spare;
    // The most slabs in use at once since the last trim.
    std::size_t m_mostInUse = 0;
    // The slab slots are handed out from, and the others with a free slot.
    Slab* m_current = nullptr;
    Slab* m_open = nullptr;
    // Slots are freed in runs from one slab: looked at before the search.
    Slab* m_lastFreedIn = nullptr;
    std::size_t m_live = 0;
};
