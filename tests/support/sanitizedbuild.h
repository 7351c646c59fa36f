#pragma once

// The sanitizers check every access (and the address sanitizer maps each
// large block afresh), so work with big buffers or many threads (a
// window's repaint, a line of megabytes, two consoles trading a drop) runs
// several times slower: bounds meant to tell a freeze from slow work
// stretch by this factor, and a measure of CPU spent at rest is no measure
// there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitizedBuild = true;
inline constexpr int kSanitizedSlowdown = 3;
#else
inline constexpr bool kSanitizedBuild = false;
inline constexpr int kSanitizedSlowdown = 1;
#endif
