#include "gridctrl/gridprintprogress.h"

#include "framework/kformat.h"

#include <QCoreApplication>

namespace {

constexpr int kShowAfterMs = 500;

}  // namespace

CGridPrintProgress::CGridPrintProgress(QWidget* parent)
    : m_window(parent), m_windowShown(parent != nullptr && parent->isVisible()), m_dialog(parent) {
    m_dialog.setWindowTitle(QStringLiteral("Print"));
    m_dialog.setWindowModality(Qt::WindowModal);
    m_dialog.setMinimumDuration(kShowAfterMs);
    m_dialog.setAutoClose(false);
    m_dialog.setAutoReset(false);
    m_dialog.setCancelButtonText(QStringLiteral("Cancel"));
    m_dialog.setValue(0);
}

bool CGridPrintProgress::PagePrinted(int page, int pageCount) {
    if (m_dialog.maximum() != pageCount) {
        m_dialog.setMaximum(pageCount);
    }
    m_dialog.setLabelText(kFormat(u"Printed page %d of %d", page, pageCount));
    m_dialog.setValue(page);
    // The windows paint between pages. Until the dialog shows and blocks
    // the grid's window, a click or key could change the grid under the job
    // and is left for later.
    QCoreApplication::processEvents(m_dialog.isVisible() ? QEventLoop::AllEvents
                                                         : QEventLoop::ExcludeUserInputEvents);
    if (!m_dialog.wasCanceled() && windowClosed()) {
        m_dialog.cancel();
    }
    return !m_dialog.wasCanceled();
}

bool CGridPrintProgress::windowClosed() const {
    return m_windowShown && (m_window == nullptr || !m_window->isVisible());
}
