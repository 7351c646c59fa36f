#include "platform/pageblock.h"

#include <sys/mman.h>

#include <new>

void* MapPageBlock(std::size_t bytes) {
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) {
        throw std::bad_alloc();
    }
    return block;
}

void UnmapPageBlock(void* block, std::size_t bytes) {
    // Fails only for a block that is not one of MapPageBlock's.
    static_cast<void>(munmap(block, bytes));
}
