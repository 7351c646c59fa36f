#pragma once

// The window a grid's print job shows while its pages print: the page
// reached and a Cancel button, over the grid's window, which takes no input
// meanwhile. The program's windows go on painting between pages. It shows
// only once a job has run for a moment, so a page or two print without it.

#include <QProgressDialog>

class CGridPrintProgress {
public:
    explicit CGridPrintProgress(QWidget* parent);

    // After each page: false once Cancel was pressed.
    bool PagePrinted(int page, int pageCount);
    bool WasCancelled() const { return m_dialog.wasCanceled(); }

private:
    QProgressDialog m_dialog;
};
