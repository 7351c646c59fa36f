/*
 * A start-up measurement filters the application's events and, for each paint of a widget whose
 * top window is a visible QMainWindow, stamps the monotonic time. A zero-delay timer then grabs
 * that window from the screen and counts the pixels not in its most common colour. At the first
 * check that finds enough pixels drawn, it writes the stamp and the count to the named file and
 * ends the process. Only one check is pending at a time, so paints in between are neither stamped
 * nor filtered away.
 */
#include "app/firstpaintprobe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <cstdlib>
#include <ctime>

void CFirstPaintProbe::InstallIfAsked() {
    const QString path = qEnvironmentVariable(kEnvironmentVariable);
    if (!path.isEmpty()) {
        QCoreApplication::instance()->installEventFilter(new CFirstPaintProbe(path));
    }
}

// Counts each colour, takes the most frequent as the background, and subtracts its count from the
// total. A 100 by 100 grab with 9,940 pixels of one colour gives 10,000 - 9,940 = 60.
int CFirstPaintProbe::PixelsDrawn(const QImage& image) {
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            ++counts[image.pixel(x, y)];
        }
    }
    int background = 0;
    for (const int count : std::as_const(counts)) {
        background = qMax(background, count);
    }
    return static_cast<int>(image.width() * image.height()) - background;
}

// The moment is the paint's; whether it drew is read once it is on the
// screen, after the events in hand.
bool CFirstPaintProbe::eventFilter(QObject* watched, QEvent* event) {
    // While a check is pending, later paints are passed on untouched and do not move the stamp.
    if (event->type() != QEvent::Paint || m_checkPending) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || qobject_cast<QMainWindow*>(widget->window()) == nullptr ||
        !widget->window()->isVisible()) {
        return false;
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Seconds and nanoseconds are folded into one nanosecond count: 2 s and 5 ns give 2000000005.
    m_paintedAt = qint64{now.tv_sec} * 1000000000 + now.tv_nsec;
    m_checkPending = true;
    QTimer::singleShot(
        0, this, [this, window = QPointer<QWidget>(widget->window())] { checkDrawn(window); });
    return false;
}

void CFirstPaintProbe::checkDrawn(QWidget* window) {
    // Cleared first, so that after a blank grab the next paint can stamp and check again.
    m_checkPending = false;
    if (window == nullptr || window->screen() == nullptr) {
        return;
    }
    const int drawn = PixelsDrawn(window->screen()->grabWindow(window->winId()).toImage());
    if (drawn < kLeastPixelsDrawn) {
        return;
    }
    QFile file(m_path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // The file holds "<nanoseconds> <pixels>" with no line break, replacing any earlier
        // content.
        file.write(QByteArray::number(m_paintedAt) + ' ' + QByteArray::number(drawn));
        file.close();
    }
    // The measurement ends here; the exit sequence is not part of it.
    std::_Exit(0);
}
