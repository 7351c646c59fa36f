#pragma once

// For the start-up benchmark: when the environment names a file in
// QUILLEX_FIRST_PAINT_FILE, the moment the main window first paints pixels
// on the screen is written there (CLOCK_MONOTONIC nanoseconds, then the
// count of pixels that differ from the window's background) and the process
// ends at once. A paint event alone is not enough: the window is read back
// from the screen after it, and a paint that left the window blank waits
// for the next. Without the variable nothing is installed, so a normal
// start pays nothing.

#include <QObject>
#include <QString>

class QImage;
class QWidget;

class CFirstPaintProbe : public QObject {
public:
    static constexpr const char* kEnvironmentVariable = "QUILLEX_FIRST_PAINT_FILE";
    // The fewest pixels a paint must have drawn to count: a window with a
    // line of text or an edge has hundreds.
    static constexpr int kLeastPixelsDrawn = 50;

    // Installs the probe on the application when the variable is set.
    static void InstallIfAsked();
    // The pixels of the image whose colour is not its most common one.
    static int PixelsDrawn(const QImage& image);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit CFirstPaintProbe(const QString& path) : m_path(path) {}
    void checkDrawn(QWidget* window);

    QString m_path;
    qint64 m_paintedAt = 0;
    bool m_checkPending = false;
};
