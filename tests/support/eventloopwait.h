#pragma once

// Waits for a condition while an event loop runs, as the program's own loop
// does. QTest::qWaitFor handles the events waiting at each pass and then
// sleeps 10 ms: work that needs a pass for each of its steps, as the web
// engine's tasks on the UI thread do when each posts the next, crawls, and
// on a loaded machine a page took longer to commit than a test waited for it.
//
// `timeoutMs` bounds a wait for an effect and stretches in the sanitized
// builds (sanitizedbuild.h). A check that something does NOT happen within
// a time keeps its time: QTest::qWaitFor, whose bound is fixed.

#include "support/sanitizedbuild.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <algorithm>

inline constexpr int kEventLoopCheckMs = 20;

template <typename Condition>
[[nodiscard]] bool waitInEventLoop(Condition condition, int timeoutMs = 5000) {
    const QDeadlineTimer deadline(scaledWait(timeoutMs));
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        // The loop sleeps only while no event comes, and is left now and
        // then to look at the condition again.
        QEventLoop loop;
        QTimer::singleShot(std::clamp<qint64>(deadline.remainingTime(), 0, kEventLoopCheckMs),
                           &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// QTest's waits for a window shown on the screen, or made the active one,
// with QTest's bound stretched as waitInEventLoop stretches its own.
template <typename Window>
[[nodiscard]] bool waitForWindowExposed(Window* window) {
    return QTest::qWaitForWindowExposed(window, scaledWait(5000));
}

template <typename Window>
[[nodiscard]] bool waitForWindowActive(Window* window) {
    return QTest::qWaitForWindowActive(window, scaledWait(5000));
}
