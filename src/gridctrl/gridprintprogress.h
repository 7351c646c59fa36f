#pragma once

// The window a grid's print job shows while its pages print: the page
// reached and a Cancel button, over the grid's window, which takes no input
// meanwhile. The program's windows go on painting between pages. It shows
// only once a job has run for a moment, so a page or two print without it.
// A job whose window is closed meanwhile (before the dialog shows and holds
// the window's input, or by a termination signal) is cancelled: the program
// is on its way out and nobody waits for the pages.

#include <QPointer>
#include <QProgressDialog>

class CGridPrintProgress {
public:
    explicit CGridPrintProgress(QWidget* parent);

    // After each page: false once Cancel was pressed or the window closed.
    bool PagePrinted(int page, int pageCount);
    bool WasCancelled() const { return m_dialog.wasCanceled(); }

private:
    bool windowClosed() const;

    QPointer<QWidget> m_window;
    // A window not shown when the job began can close no more.
    bool m_windowShown;
    QProgressDialog m_dialog;
};
