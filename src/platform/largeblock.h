#pragma once

// Memory for a block of many megabytes that is about to be written
// through: backed by large pages where the system offers them, so that
// filling it costs one page fault per 2 MiB rather than one per 4 KiB.

#include <cstddef>

// Asks for large pages under the 2 MiB-aligned part of [data, data + bytes)
// that has not been written yet. A block too small for one large page, or
// a system that refuses, keeps ordinary pages: it is a hint, never needed.
void AdviseLargePages(char* data, std::size_t bytes);
