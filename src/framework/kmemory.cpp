/*
 * Logged raw allocation and release, plus allocator tuning. Running out of memory goes straight to
 * the crash report, which never returns, so kmalloc hands back only non-null blocks.
 */
#include "framework/kmemory.h"

#include "framework/kcrash.h"
#include "framework/klog.h"

#include <cstdlib>

#include <malloc.h>

void* kmalloc(std::size_t size, QStringView label, bool zero) {
    if (kDebugLevel(0) > 2) {
        kDebugLog(u"%s: dynamic allocation of %u bytes", label, size);
    }
    // A zero-byte request still yields a distinct block, as callers free it.
    void* block = zero ? std::calloc(std::max<std::size_t>(size, 1), 1)
                       : std::malloc(std::max<std::size_t>(size, 1));
    if (block == nullptr) {
        kWarningLog(u"%s: server ran out of memory!  Could not grab %u bytes", label, size);
        kShowCrashContext(CRASHCODE_MEMORY);
    }
    return block;
}

void kfree(void* pointer, QStringView label) {
    if (pointer == nullptr) {
        kWarningLog(u"  kfree: prevented crash by NOT freeing %s = NULL", label);
        return;
    }
    if (kDebugLevel(0) > 2) {
        kDebugLog(u"  kfree: 0x%08lx : %s", static_cast<const void*>(pointer), label);
    }
    std::free(pointer);
}

void kSetUpAllocator() {
    constexpr int kTrimThreshold = 64 * 1024 * 1024;
    constexpr int kMmapThreshold = 16 * 1024 * 1024;
    // mallopt returns 1 on success. M_MXFAST 0 turns the fast bins off; trimming is fixed at 64
    // MiB and mapping at 16 MiB. Because of the short-circuit, one refusal skips the settings
    // after it.
    if (mallopt(M_MXFAST, 0) != 1 || mallopt(M_TRIM_THRESHOLD, kTrimThreshold) != 1 ||
        mallopt(M_MMAP_THRESHOLD, kMmapThreshold) != 1) {
        kWarningLog(u"The allocator kept its own settings.");
    }
}
