#include "platform/largeblock.h"

#include <sys/mman.h>

#include <cstdint>

void AdviseLargePages(char* data, std::size_t bytes) {
    constexpr std::uintptr_t kLargePage = std::uintptr_t(2) << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t end = (start + bytes) & ~(kLargePage - 1);
    if (first < end) {
        // Refused (no large pages here, or memory not from mmap), the block
        // keeps the pages it has: nothing to undo.
        static_cast<void>(madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE));
    }
}
