#pragma once

// Real X input through xdotool, for the tests that run under an X server.
// xdotool starts as a ChildProcess, not a QProcess, for the thread
// sanitizer's sake (see childprocess.h).

#include "support/childprocess.h"
#include "support/eventloopwait.h"
#include "support/sanitizedbuild.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDropEvent>
#include <QGuiApplication>
#include <QList>
#include <QPoint>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

// What a desktop test lacks here: an X server, and xdotool when it moves the
// real pointer. Empty when it has both.
inline QString missingDesktop(bool needsPointer) {
    if (QGuiApplication::platformName() != u"xcb") {
        return QStringLiteral("needs an X server (run under xvfb-run)");
    }
    if (needsPointer && QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        return QStringLiteral("needs xdotool");
    }
    return {};
}

// Skips the running test when missingDesktop names something: a skip must
// be written in the test's own function.
#define QUILLEX_SKIP_WITHOUT_DESKTOP(needsPointer)            \
    do {                                                      \
        const QString missing = missingDesktop(needsPointer); \
        if (!missing.isEmpty()) {                             \
            GTEST_SKIP() << missing.toStdString();            \
        }                                                     \
    } while (false)

inline constexpr int kXdotoolTimeoutMs = 20000;

inline bool xdotool(const QStringList& arguments) {
    QByteArray output;
    return RunChildProcess(QStringLiteral("xdotool"), arguments, output, kXdotoolTimeoutMs) == 0;
}

inline bool moveTo(QPoint global) {
    return xdotool(
        {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())});
}

// Keys typed on the real keyboard, one after the other ("alt", "Left",
// "alt+f"...), with a pause after each so the program sees them apart.
inline bool typeKeys(const QStringList& keys) {
    QStringList arguments;
    for (const QString& key : keys) {
        arguments << QStringLiteral("key") << key << QStringLiteral("sleep")
                  << QStringLiteral("0.2");
    }
    return xdotool(arguments);
}

// A double-click of the right button at a point of the screen.
inline bool rightDoubleClickAt(QPoint global) {
    return moveTo(global) && xdotool({QStringLiteral("click"), QStringLiteral("--repeat"),
                                      QStringLiteral("2"), QStringLiteral("3")});
}

// A left click, or a double-click with `count` 2, at a point of the screen.
inline bool clickAt(QPoint global, int count = 1) {
    return moveTo(global) && xdotool({QStringLiteral("click"), QStringLiteral("--repeat"),
                                      QString::number(count), QStringLiteral("1")});
}

// Counts the mouse button releases this program's objects are handed, from
// its creation on. A drag of this program's own ends in its drag loop, which
// hands the release on once the loop is over and the drag's source has had
// its answer.
class ReleaseCounter : public QObject {
public:
    ReleaseCounter() { QCoreApplication::instance()->installEventFilter(this); }
    int Count() const { return m_count; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease) {
            ++m_count;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    int m_count = 0;
};

// Presses the left button at the path's first point, moves through the
// others and releases at the last; a key named is held from step `keyFrom`
// of the path until the program has handled the release. The drag must
// start in this program: xdotool runs as a process of its own while this
// thread handles events, since a drag's loop holds the thread until the
// button is up, and a pause after each move keeps the moves apart (nothing
// here can wait on a move while that loop runs).
inline bool pointerDrag(const QList<QPoint>& path, const QString& key = {}, int keyFrom = 0) {
    QStringList arguments;
    for (int step = 0; step < path.size(); ++step) {
        if (!key.isEmpty() && step == keyFrom) {
            arguments << QStringLiteral("keydown") << key;
        }
        arguments << QStringLiteral("mousemove") << QString::number(path[step].x())
                  << QString::number(path[step].y()) << QStringLiteral("sleep")
                  << QStringLiteral("0.15");
        if (step == 0) {
            arguments << QStringLiteral("mousedown") << QStringLiteral("1");
        }
    }
    arguments << QStringLiteral("mouseup") << QStringLiteral("1");
    const ReleaseCounter releases;
    ChildProcess pointer;
    const bool released =
        pointer.Start(QStringLiteral("xdotool"), arguments, ChildProcess::Output::Forwarded) &&
        waitInEventLoop([&] { return !pointer.IsRunning() && releases.Count() > 0; },
                        kXdotoolTimeoutMs) &&
        pointer.ExitCode() == 0;
    const bool keyUp = key.isEmpty() || xdotool({QStringLiteral("keyup"), key});
    return released && keyUp;
}

// What a widget of this program is shown of a drag that another program
// runs: the points of the screen the drag moved over it, and the drops.
class DragMoveWatch : public QObject {
public:
    explicit DragMoveWatch(QWidget* target) : m_target(target) { target->installEventFilter(this); }
    bool Covers(QPoint global) const {
        return m_target->rect().contains(m_target->mapFromGlobal(global));
    }
    qsizetype MoveCount() const { return m_moves.size(); }
    // The points it saw, for a failure's message.
    std::string Moves() const {
        QStringList points;
        for (const QPoint point : m_moves) {
            points << QStringLiteral("%1,%2").arg(point.x()).arg(point.y());
        }
        return points.join(u' ').toStdString();
    }
    bool SawDrop() const { return m_dropped; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            m_moves.append(
                m_target->mapToGlobal(static_cast<QDropEvent*>(event)->position().toPoint()));
        } else if (event->type() == QEvent::Drop) {
            m_dropped = true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_target;
    QList<QPoint> m_moves;
    bool m_dropped = false;
};

inline constexpr int kDragStepMs = 10000;
// How long a move over the target waits for the target to see it before
// the pointer moves off by a pixel and back.
inline constexpr int kDragNudgeMs = 1000;

// A drag that another program starts and that ends on `target`, a widget of
// this program (a viewport, where the drag events come). Each move over the
// target waits until the target has seen the drag move again, and so has
// answered the source: a source slower than the pointer would otherwise
// see the button go up before it knew where it was. A source passes over
// moves that come while it waits for the target's answer, and may begin its
// drag only once the pointer is over the target: the pointer moves off by a
// pixel and back until the target sees a move. A key named is held from
// step `keyFrom` until the target has had the drop. A drag the target never
// saw is tried once more.
inline bool pointerDragInto(const QList<QPoint>& path, QWidget* target, const QString& key = {},
                            int keyFrom = 0) {
    const DragMoveWatch watch(target);
    const auto movedAgain = [&](QPoint point, qsizetype movesBefore) {
        const QDeadlineTimer deadline(scaledWait(kDragStepMs));
        while (!waitInEventLoop([&] { return watch.MoveCount() > movesBefore; }, kDragNudgeMs)) {
            const QPoint off = point + QPoint(1, 1);
            if (deadline.hasExpired() ||
                !xdotool({QStringLiteral("mousemove"), QString::number(off.x()),
                          QString::number(off.y()), QStringLiteral("mousemove"),
                          QString::number(point.x()), QString::number(point.y())})) {
                return false;
            }
        }
        return true;
    };
    // The step whose point the target never saw the drag come over, or one
    // of these.
    constexpr int kSawEveryStep = -1;
    constexpr int kXdotoolFailed = -2;
    const auto moveAlong = [&] {
        for (int step = 0; step < path.size(); ++step) {
            QStringList arguments;
            if (!key.isEmpty() && step == keyFrom) {
                arguments << QStringLiteral("keydown") << key;
            }
            arguments << QStringLiteral("mousemove") << QString::number(path[step].x())
                      << QString::number(path[step].y());
            if (step == 0) {
                arguments << QStringLiteral("mousedown") << QStringLiteral("1");
            }
            const qsizetype movesBefore = watch.MoveCount();
            if (!xdotool(arguments)) {
                return kXdotoolFailed;
            }
            if (step > 0 && watch.Covers(path[step]) && !movedAgain(path[step], movesBefore)) {
                return step;
            }
        }
        return kSawEveryStep;
    };
    // A drag the target never saw is made once more from its start: the
    // other program takes a press only between its own work, and a press
    // that came while it was busy may never begin a drag there.
    constexpr int kTries = 2;
    for (int tried = 1;; ++tried) {
        const int missed = moveAlong();
        if (missed == kXdotoolFailed) {
            return false;
        }
        if (missed == kSawEveryStep) {
            break;
        }
        // The button and the key go up, so that the next try, or the tests
        // after this one, get a pointer and a keyboard at rest.
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        if (!key.isEmpty()) {
            xdotool({QStringLiteral("keyup"), key});
        }
        // A source that began its drag late ends it on the target now.
        if (waitInEventLoop([&] { return watch.SawDrop(); }, kDragNudgeMs)) {
            return true;
        }
        if (tried == kTries) {
            ADD_FAILURE() << "the drag never came over the target at step " << missed << " ("
                          << path[missed].x() << "," << path[missed].y() << "), " << kTries
                          << " times; it saw: " << watch.Moves();
            return false;
        }
    }
    const bool dropped = xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}) &&
                         waitInEventLoop([&] { return watch.SawDrop(); }, kDragStepMs);
    const bool keyUp = key.isEmpty() || xdotool({QStringLiteral("keyup"), key});
    return dropped && keyUp;
}

// The X windows shown with exactly this title, as xdotool's window ids.
inline QStringList visibleWindowsTitled(const QString& title) {
    QByteArray output;
    // xdotool search answers 1 when no window matches.
    if (RunChildProcess(QStringLiteral("xdotool"),
                        {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                         QStringLiteral("--name"), u'^' + QRegularExpression::escape(title) + u'$'},
                        output, kXdotoolTimeoutMs) < 0) {
        return {};
    }
    return QString::fromLatin1(output).split(u'\n', Qt::SkipEmptyParts);
}

// Clicks into the middle of a window (which gives it the keyboard) and
// presses a key there.
inline bool clickIntoWindowAndPress(const QString& window, const QString& key) {
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                    QStringLiteral("--polar"), QStringLiteral("0"), QStringLiteral("0"),
                    QStringLiteral("click"), QStringLiteral("1"), QStringLiteral("sleep"),
                    QStringLiteral("0.3"), QStringLiteral("key"), key});
}
