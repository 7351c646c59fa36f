#pragma once

// Work on a large World View's whole text (reading and decoding the file,
// preparing the text for the parser) done on a thread of its own while the
// UI thread goes on running the window's events: on the UI thread, the
// copies of a text of tens of megabytes held the window for a second.

#include "net/wireservices.h"
#include "ui/uibridge.h"
#include "ui/uiservices.h"

#include <QString>

#include <chrono>
#include <future>
#include <utility>

// Runs `work` on a thread of its own and returns its result; meanwhile the
// calling thread runs its events every few milliseconds. `work` touches
// nothing else than what it was given, which the caller leaves alone until
// it returns.
template <class Work>
auto RunAsideWhilePumping(Work work) {
    auto result = std::async(std::launch::async, std::move(work));
    constexpr std::chrono::milliseconds kPumpEvery{10};
    while (result.wait_for(kPumpEvery) != std::future_status::ready) {
        WireServices().PumpMessagesNow();
    }
    return result.get();
}

// Whether a read of a World View is to stop: the cancel flag is up.
inline bool ReadStopAsked() {
    return WireServices().CancelFlag() != 0;
}

// Why a read of a World View stopped: the program's exit, or Stop (or
// another cancel of the work under way).
inline QString ExitStopReason() {
    return QStringLiteral("stopped, the program is closing");
}
inline QString CancelStopReason() {
    return QStringLiteral("stopped, the work under way was cancelled");
}

// Why a read of a World View that the cancel flag ended stopped.
inline QString ReadStopReason() {
    const bool exiting = HaveUiServices() && UiServices().Bridge().IsExiting();
    return exiting ? ExitStopReason() : CancelStopReason();
}
