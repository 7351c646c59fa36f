#pragma once

// The window a grid's print job shows while it runs: how far the job got
// and a Cancel button, over the grid's window, which takes no input
// meanwhile. The job reports between its short steps; every few
// milliseconds a report lets the program's windows run, from the job's
// first step on, so they go on painting while the pages are laid out and
// printed. The window shows as soon as the job looks like taking more than
// half a second, so a short job prints without it. A job whose window is
// closed meanwhile (before the dialog shows and holds the window's input,
// or by a termination signal) is cancelled: the program is on its way out
// and nobody waits for the pages.

#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>

struct GridPrintProgress;

class CGridPrintProgress {
public:
    explicit CGridPrintProgress(QWidget* parent);

    // Between two steps of the job: false once Cancel was pressed or the
    // window closed. Once the dialog is gone, the windows still run, but
    // without the user's input.
    bool Reached(const GridPrintProgress& progress);
    bool WasCancelled() const { return m_dialog.wasCanceled(); }

private:
    void show(const GridPrintProgress& progress);
    bool windowClosed() const;

    QPointer<QWidget> m_window;
    // A window not shown when the job began can close no more.
    bool m_windowShown;
    QProgressDialog m_dialog;
    // Since the windows last ran; not yet running before the first step.
    QElapsedTimer m_sinceWindowsRan;
};
