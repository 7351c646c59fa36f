#pragma once

// Blocks taken from the system whole and given back to it whole, outside
// the heap: a block given back lowers the process's memory at once and
// leaves no hole that the heap's smaller blocks would split. Pages are
// zero and cost memory only once written.

#include <cstddef>

// A block of at least `bytes`, aligned to a page; std::bad_alloc when the
// system refuses.
void* MapPageBlock(std::size_t bytes);
// Gives back a block of MapPageBlock with the `bytes` it was asked for.
void UnmapPageBlock(void* block, std::size_t bytes);
