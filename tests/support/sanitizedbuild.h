#pragma once

// The sanitizers check every access (and the address sanitizer maps each
// large block afresh), so work with big buffers or many threads (a
// window's repaint, a line of megabytes, two consoles trading a drop) runs
// several times slower: bounds meant to tell a freeze from slow work
// stretch by this factor, and a measure of CPU spent at rest is no measure
// there.

#include <chrono>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitizedBuild = true;
inline constexpr int kSanitizedSlowdown = 3;
#else
inline constexpr bool kSanitizedBuild = false;
inline constexpr int kSanitizedSlowdown = 1;
#endif

// The bound of a wait for an effect (a reply, a window shown, a program's
// end, a worker's result), given as the usual build needs it: stretched in
// the sanitized builds, as the hang watch's is. The waits of the tests'
// support (waitInEventLoop, ChildProcess, RunChildProcess, the fake
// servers) stretch what they are given themselves. A time within which
// something must NOT happen, or one that measures speed, is not a bound of
// this kind and keeps its value.
inline constexpr int scaledWait(int milliseconds) {
    return milliseconds * kSanitizedSlowdown;
}

template <typename Rep, typename Period>
constexpr std::chrono::duration<Rep, Period> scaledWait(std::chrono::duration<Rep, Period> bound) {
    return bound * kSanitizedSlowdown;
}
