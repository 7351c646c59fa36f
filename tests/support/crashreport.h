#pragma once

// A crash in a test binary shows, on the error output (and so in CI's log),
// the signal, the thread, the running test and the stacks: what the
// program's own crash report keeps from its users, who see only exit status
// 255. The process then ends as it would have without the report: by the
// signal, through a sanitizer's report, or, once a test has installed the
// program's crash handler, through that handler.

#include <gtest/gtest.h>

namespace crashreport {

class CCrashReport : public ::testing::EmptyTestEventListener {
public:
    // Routes the fatal signals through the report, directly and through
    // the program's crash handler. Made before anything else a test binary
    // does, so that a crash in its start shows too.
    CCrashReport();
    CCrashReport(const CCrashReport&) = delete;
    CCrashReport& operator=(const CCrashReport&) = delete;

    void OnTestStart(const ::testing::TestInfo& test) override;
    void OnTestEnd(const ::testing::TestInfo&) override;
};

}  // namespace crashreport
