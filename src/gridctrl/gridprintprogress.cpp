#include "gridctrl/gridprintprogress.h"

#include "framework/eventpump.h"
#include "framework/kformat.h"
#include "gridctrl/gridctrl.h"

namespace {

constexpr int kShowAfterMs = 500;
// How long the job works before the windows run again: short enough that
// they paint and answer the Cancel button without a stall.
constexpr qint64 kWorkBetweenEventsMs = 10;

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

bool CGridPrintProgress::Reached(const GridPrintProgress& progress) {
    if (m_sinceWindowsRan.isValid() && m_sinceWindowsRan.elapsed() < kWorkBetweenEventsMs) {
        return !m_dialog.wasCanceled();
    }
    // A cancelled job may still finish a step it cannot stop: the windows
    // run meanwhile, but the dialog, gone with the Cancel, stays gone.
    if (!m_dialog.wasCanceled()) {
        show(progress);
    }
    // Until the dialog shows and blocks the grid's window, a click or key
    // could change the grid under the job and is left for later.
    PumpEvents(m_dialog.isVisible() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    if (!m_dialog.wasCanceled() && windowClosed()) {
        m_dialog.cancel();
    }
    m_sinceWindowsRan.start();
    return !m_dialog.wasCanceled();
}

// The value never returns to the bar's minimum: the dialog would take that
// for a new start and wait its moment again before it shows.
void CGridPrintProgress::show(const GridPrintProgress& progress) {
    if (m_dialog.maximum() != progress.total) {
        m_dialog.setMaximum(progress.total);
    }
    m_dialog.setLabelText(progress.printing
                              ? kFormat(u"Printing page %d of %d", progress.done, progress.total)
                              : kFormat(u"Measuring row %d of %d", progress.done, progress.total));
    m_dialog.setValue(progress.done);
}

bool CGridPrintProgress::windowClosed() const {
    return m_windowShown && (m_window == nullptr || !m_window->isVisible());
}
