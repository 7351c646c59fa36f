#pragma once

// Raw memory blocks for code that hands C buffers around, with the
// framework's allocation log. Containers own memory everywhere else.

#include <QStringView>

#include <cstddef>

// A block of `size` bytes, cleared when `zero` is set; the process ends
// through the crash report when memory runs out.
void* kmalloc(std::size_t size, QStringView label, bool zero);
// Frees a block from kmalloc; a null pointer is refused with a warning.
void kfree(void* pointer, QStringView label);

// Sets the allocator up for the program's large tables and trees. Called
// once, at the start of the process, before any thread starts.
// - Small blocks are merged with their free neighbours as they are freed,
//   instead of waiting in the allocator's fast bins. The cells of a large
//   grid are freed on a worker while the UI thread goes on: kept in the fast
//   bins, millions of their texts would wait there until the UI thread's
//   next large allocation merged them all at once, a stall of the better
//   part of a second after a 100,000-row grid was emptied.
// - The heap is given back to the system, and large blocks are mapped on
//   their own, at fixed sizes. Left to move as blocks are freed, the limits
//   had one opening of a large World View node take its memory from the
//   system afresh, a fault for every page, and the next not: the same work
//   took 4 ms or 50 ms.
void kSetUpAllocator();
