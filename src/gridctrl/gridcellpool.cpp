#include "gridctrl/gridcellpool.h"

#include "platform/pageblock.h"

#include <algorithm>
#include <functional>
#include <new>
#include <utility>

// A slab's record sits in front of its slots, in the same block; its
// alignment makes its size a multiple of any slot's alignment.
struct alignas(std::max_align_t) CGridCellPool::Slab {
    std::byte* Slots() { return reinterpret_cast<std::byte*>(this + 1); }
    bool Holds(const void* slot) {
        const auto* byte = static_cast<const std::byte*>(slot);
        return std::less_equal<>()(Slots(), byte) && std::less<>()(byte, end);
    }
    bool Full() const { return free == nullptr && unused == end; }

    // The slots from `unused` up to `end` were never handed out.
    std::byte* unused = nullptr;
    std::byte* end = nullptr;
    FreeSlot* free = nullptr;
    // Links of the pool's list of open slabs.
    Slab* previousOpen = nullptr;
    Slab* nextOpen = nullptr;
    std::size_t live = 0;
};

CGridCellPool::CGridCellPool(std::size_t slotSize, std::size_t slotsPerSlab)
    : m_slotSize(std::max(slotSize, sizeof(FreeSlot))),
      m_slotsPerSlab(std::max<std::size_t>(slotsPerSlab, 1)) {}

CGridCellPool::~CGridCellPool() {
    for (Slab* slab : m_slabs) {
        unmapSlab(slab);
    }
    for (void* block : m_spare) {
        UnmapPageBlock(block, slabBytes());
    }
}

std::size_t CGridCellPool::LiveSlots() const {
    const std::lock_guard lock(m_mutex);
    return m_live;
}

std::size_t CGridCellPool::Slabs() const {
    const std::lock_guard lock(m_mutex);
    return m_slabs.size();
}

std::size_t CGridCellPool::SpareSlabs() const {
    const std::lock_guard lock(m_mutex);
    return m_spare.size();
}

std::size_t CGridCellPool::BytesInUse() const {
    const std::lock_guard lock(m_mutex);
    return m_slabs.size() * slabBytes();
}

void* CGridCellPool::Allocate() {
    const std::lock_guard lock(m_mutex);
    return allocateLocked();
}

void CGridCellPool::AllocateMany(std::span<void*> slots) {
    const std::lock_guard lock(m_mutex);
    size_t made = 0;
    try {
        for (; made < slots.size(); ++made) {
            slots[made] = allocateLocked();
        }
    } catch (const std::bad_alloc&) {
        while (made > 0) {
            freeLocked(slots[--made]);
        }
        throw;
    }
}

std::size_t CGridCellPool::slabBytes() const {
    return sizeof(Slab) + m_slotSize * m_slotsPerSlab;
}

void* CGridCellPool::allocateLocked() {
    Slab& slab = slabWithRoom();
    void* slot = nullptr;
    if (slab.free != nullptr) {
        slot = slab.free;
        slab.free = slab.free->next;
    } else {
        slot = slab.unused;
        slab.unused += m_slotSize;
    }
    ++slab.live;
    ++m_live;
    return slot;
}

// Freed slots first, wherever they are, then the never used room of the
// newest slab: the room of a deleted grid's slabs goes to the next grid
// before any more is mapped.
CGridCellPool::Slab& CGridCellPool::slabWithRoom() {
    if (m_current != nullptr && m_current->free != nullptr) {
        return *m_current;
    }
    if (m_open != nullptr) {
        Slab* next = m_open;
        unlinkOpen(next);
        if (m_current != nullptr && !m_current->Full()) {
            linkOpen(m_current);
        }
        m_current = next;
    } else if (m_current == nullptr || m_current->Full()) {
        m_current = takeSlab();
    }
    return *m_current;
}

CGridCellPool::Slab* CGridCellPool::takeSlab() {
    if (m_slabs.size() == m_slabs.capacity()) {
        m_slabs.reserve(std::max<std::size_t>(16, 2 * m_slabs.size()));
    }
    void* block = nullptr;
    if (m_spare.empty()) {
        block = MapPageBlock(slabBytes());
    } else {
        block = m_spare.back();
        m_spare.pop_back();
    }
    auto* slab = ::new (block) Slab();
    slab->unused = slab->Slots();
    slab->end = slab->unused + m_slotSize * m_slotsPerSlab;
    m_slabs.insert(std::upper_bound(m_slabs.begin(), m_slabs.end(), slab, std::less<>()), slab);
    m_mostInUse = std::max(m_mostInUse, m_slabs.size());
    return slab;
}

void CGridCellPool::releaseSlab(Slab* slab) {
    m_slabs.erase(std::lower_bound(m_slabs.begin(), m_slabs.end(), slab, std::less<>()));
    if (m_lastFreedIn == slab) {
        m_lastFreedIn = nullptr;
    }
    slab->~Slab();
    // Kept while the slabs held stay within the most that were in use since
    // the last trim: a grid that replaces a deleted one reuses the deleted
    // one's pages rather than fault fresh ones in, and reloads never make
    // the pool larger than one of them needed.
    if (m_spare.size() + m_slabs.size() < std::max(m_mostInUse, keptSpares())) {
        m_spare.push_back(slab);
    } else {
        UnmapPageBlock(slab, slabBytes());
    }
}

std::size_t CGridCellPool::keptSpares() const {
    return kKeptSpareBytes / (m_slotSize * m_slotsPerSlab);
}

void CGridCellPool::TrimSpares() {
    const std::lock_guard lock(m_mutex);
    while (m_spare.size() > keptSpares()) {
        UnmapPageBlock(m_spare.back(), slabBytes());
        m_spare.pop_back();
    }
    m_mostInUse = m_slabs.size();
}

void CGridCellPool::unmapSlab(Slab* slab) {
    slab->~Slab();
    UnmapPageBlock(slab, slabBytes());
}

CGridCellPool::Slab* CGridCellPool::slabOf(const void* slot) {
    if (m_lastFreedIn == nullptr || !m_lastFreedIn->Holds(slot)) {
        // The last slab that starts at or below the slot.
        auto after = std::upper_bound(m_slabs.begin(), m_slabs.end(), slot,
                                      [](const void* address, const Slab* slab) {
                                          return std::less<>()(address, slab);
                                      });
        m_lastFreedIn = *std::prev(after);
    }
    return m_lastFreedIn;
}

bool CGridCellPool::isOpen(const Slab* slab) const {
    return slab->previousOpen != nullptr || m_open == slab;
}

void CGridCellPool::linkOpen(Slab* slab) {
    slab->previousOpen = nullptr;
    slab->nextOpen = m_open;
    if (m_open != nullptr) {
        m_open->previousOpen = slab;
    }
    m_open = slab;
}

void CGridCellPool::unlinkOpen(Slab* slab) {
    (slab->previousOpen != nullptr ? slab->previousOpen->nextOpen : m_open) = slab->nextOpen;
    if (slab->nextOpen != nullptr) {
        slab->nextOpen->previousOpen = slab->previousOpen;
    }
    slab->previousOpen = nullptr;
    slab->nextOpen = nullptr;
}

void CGridCellPool::Free(void* slot) {
    const std::lock_guard lock(m_mutex);
    freeLocked(slot);
}

void CGridCellPool::FreeMany(std::span<void*> slots) {
    // Short holds of the lock: the UI thread may be making cells meanwhile.
    constexpr std::size_t kSlotsPerLock = 4096;
    if (!std::is_sorted(slots.begin(), slots.end(), std::less<>())) {
        std::sort(slots.begin(), slots.end(), std::less<>());
    }
    for (std::size_t at = 0; at < slots.size(); at += kSlotsPerLock) {
        const std::lock_guard lock(m_mutex);
        for (void* slot : slots.subspan(at, std::min(kSlotsPerLock, slots.size() - at))) {
            freeLocked(slot);
        }
    }
}

void CGridCellPool::freeLocked(void* slot) {
    Slab* slab = slabOf(slot);
    auto* free = static_cast<FreeSlot*>(slot);
    free->next = slab->free;
    slab->free = free;
    --slab->live;
    --m_live;
    if (slab != m_current) {
        if (slab->live == 0) {
            if (isOpen(slab)) {
                unlinkOpen(slab);
            }
            releaseSlab(slab);
        } else if (!isOpen(slab)) {
            linkOpen(slab);
        }
    }
    // The slab slots come from stays, empty or not, while any slot lives.
    if (m_live == 0 && m_current != nullptr) {
        releaseSlab(std::exchange(m_current, nullptr));
    }
}
