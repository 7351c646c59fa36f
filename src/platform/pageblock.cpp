#include "platform/pageblock.h"

#include <sys/mman.h>

#include <atomic>
#include <new>

namespace {

std::atomic<std::size_t> g_blockBytes{0};

}  // namespace

void* MapPageBlock(std::size_t bytes) {
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) {
        throw std::bad_alloc();
    }
    g_blockBytes += bytes;
    return block;
}

void UnmapPageBlock(void* block, std::size_t bytes) {
    // Fails only for a block that is not one of MapPageBlock's.
    if (munmap(block, bytes) == 0) {
        g_blockBytes -= bytes;
    }
}

std::size_t PageBlockBytes() {
    return g_blockBytes;
}
