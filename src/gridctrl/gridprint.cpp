// Printing of the grid: a header band, the column headings, the row
// headings, the body and a footer band on every page. The page is drawn in
// logical units mapped onto the printer's pixels, so a grid prints either at
// three quarters of its screen scale (in column pages) or fitted to the
// page's width.

#include "framework/kfile.h"
#include "framework/kformat.h"
#include "framework/klog.h"
#include "gridctrl/gridcellbase.h"
#include "gridctrl/gridctrl.h"
#include "gridctrl/gridprintband.h"
#include "gridctrl/gridprintprogress.h"
#include "settings/datetimeformat.h"
#include "settings/langpack.h"
#include "ui/popupmessages.h"
#include "ui/uiservices.h"

#include <QFileDevice>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// The text whose extent gives the printer font's character metrics.
constexpr QStringView kPrintMetricsSample =
    u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSATUVWXYZ";
// The pack entry of the application title that heads every page.
constexpr QStringView kAppTitleKey = u"AFX_IDS_APP_TITLE";
// The widest a column grows on the page for its texts, in screen pixels.
constexpr int kWidestPrintedColumn = 800;
// How long the job waits at a time for work it runs aside before it
// reports again.
constexpr std::chrono::milliseconds kPrintAsideWait(5);

// a * b / c rounded to the nearest whole number, for positive c; -1 for
// any other c.
int printMulDiv(int a, int b, int c) {
    if (c <= 0) {
        return -1;
    }
    return static_cast<int>((static_cast<long long>(a) * b + c / 2) / c);
}

// Where each page starts along one direction: a new page each time the
// running sum of the sizes passes `extent`, the sum restarting with the size
// that did not fit.
template <typename SizeOf>
std::vector<int> printPageStarts(int first, int end, int extent, SizeOf sizeOf) {
    std::vector<int> starts{first};
    long long sum = 0;
    for (int index = first; index < end; ++index) {
        const int size = sizeOf(index);
        sum += size;
        if (sum > extent) {
            starts.push_back(index);
            sum = size;
        }
    }
    return starts;
}

QFont boldCopy(const QFont& font) {
    QFont bold = font;
    bold.setWeight(QFont::Bold);
    return bold;
}

// Brings what the job wrote to its file onto the disk, the slow part of the
// file's save. Empty when it went; else why not.
QString syncPrintedFile(KSaveFile& file) {
    if (!file.FlushWhole()) {
        return file.errorString();
    }
    if (::fdatasync(file.handle()) != 0) {
        return qt_error_string(errno);
    }
    return {};
}

// The grid lines of one printed cell, with the current pen.
void drawGridPrintedLines(QPainter& painter, int gridLines, const QRect& cell,
                          const GridPrintedLines& lines) {
    if (gridLines & GVL_HORZ) {
        const int from = lines.horizontalFromLeft ? cell.left() : cell.left() - 1;
        painter.drawLine(from, cell.bottom(), cell.right(), cell.bottom());
        if (lines.topEdge) {
            painter.drawLine(from, cell.top(), cell.right(), cell.top());
        }
    }
    if (gridLines & GVL_VERT) {
        const int from = lines.verticalFromTop ? cell.top() : cell.top() - 1;
        painter.drawLine(cell.right(), from, cell.right(), cell.bottom());
        if (lines.leftEdge) {
            painter.drawLine(cell.left(), from, cell.left(), cell.bottom());
        }
    }
}

}  // namespace

bool CGridCtrl::Print(QPrintDialog* dialog) {
    if (dialog != nullptr) {
        return printShowingProgress(*dialog->printer());
    }
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog ownDialog(&printer, this);
    ownDialog.setPrintRange(QAbstractPrintDialog::AllPages);
    ownDialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    ownDialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    ownDialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    if (ownDialog.exec() != QDialog::Accepted) {
        return false;
    }
    return printShowingProgress(printer);
}

bool CGridCtrl::printShowingProgress(QPrinter& printer) {
    bool printed = false;
    bool cancelled = false;
    {
        // Gone before a box opens.
        CGridPrintProgress progress(window());
        printed = PrintTo(printer, [&progress](const GridPrintProgress& reached) {
            return progress.Reached(reached);
        });
        cancelled = progress.WasCancelled();
    }
    if (printed || !HaveUiServices()) {
        return printed;
    }
    if (cancelled) {
        UiServices().SetStatusText(QStringLiteral("Printing cancelled."), 0);
    } else if (!m_printError.isEmpty()) {
        UiServices().Popups().ErrorBox(m_printError);
    }
    return false;
}

QString CGridCtrl::printAncestorTitle() const {
    for (const QWidget* window = parentWidget(); window != nullptr;
         window = window->parentWidget()) {
        if (!window->windowTitle().isEmpty()) {
            return window->windowTitle();
        }
    }
    return {};
}

bool CGridCtrl::PrintTo(QPrinter& printer, const PrintProgressReport& report) {
    if (m_printing) {
        kDebugLog(u"CGridCtrl::Print: the grid is printing already");
        return false;
    }
    m_printing = true;
    m_printError.clear();
    m_printJob = PrintJob{.report = report, .progress = {}, .rows = m_nRows, .cols = m_nCols};
    const bool printed = printDocument(printer);
    m_printJob = {};
    m_printing = false;
    return printed;
}

bool CGridCtrl::printDocument(QPrinter& printer) {
    QString name = LangLookup(kAppTitleKey.toString());
    if (name.isEmpty()) {
        name = printAncestorTitle();
    }
    printer.setDocName(name);
    const QString fileName = printer.outputFileName();
    if (printer.outputFormat() != QPrinter::PdfFormat || fileName.isEmpty()) {
        return printPages(printer, &printer, nullptr);
    }
    // The file takes the pages only once all of them printed: a stopped or
    // failed job leaves the file as it was, never a part of a document.
    KSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        return printFileFailed(file, file.errorString());
    }
    QPdfWriter pdf(&file);
    pdf.setTitle(name);
    pdf.setCreator(printer.creator());
    pdf.setPageLayout(printer.pageLayout());
    pdf.setResolution(printer.resolution());
    if (!printPages(pdf, nullptr, &file)) {
        if (file.error() != QFileDevice::NoError) {
            return printFileFailed(file, file.errorString());
        }
        file.cancelWriting();
        return false;
    }
    // The sync, the slow part of the save, runs aside; the file replaces the
    // old one only after it, so that a Cancel meanwhile still counts.
    QString syncError;
    if (!printAside([&file, &syncError] {
            syncError = syncPrintedFile(file);
            return syncError.isEmpty();
        })) {
        return printFileFailed(file, syncError);
    }
    if (m_printJob.ended) {
        file.cancelWriting();
        return false;
    }
    return file.commit() || printFileFailed(file, file.errorString());
}

bool CGridCtrl::printFileFailed(QSaveFile& file, const QString& reason) {
    kWarningLog(u"CGridCtrl::Print: could not print to %s: %s", file.fileName(), reason);
    m_printError = kFormat(u"Could not print to: %s\n%s", file.fileName(), reason);
    file.cancelWriting();
    return false;
}

bool CGridCtrl::printPages(QPagedPaintDevice& device, QPrinter* printer, const QFileDevice* file) {
    m_printPage = {};
    m_printMetrics = {};
    QPainter painter;
    bool printing = painter.begin(&device);
    if (printing) {
        m_printPage.area = QRect(0, 0, device.width(), device.height());
        printing = measurePrintedColumns(device);
    }
    if (printing) {
        OnBeginPrinting(painter);
        // A job that could not be laid out prints nothing rather than the
        // record's open-ended page range.
        printing = m_printMetrics.pageCount > 0;
    }
    // The device writes the page done, compressing its content, while the
    // windows run; the painter waits untouched meanwhile. A page the file
    // could not take ends the job.
    const auto writePage = [&device, file] {
        return device.newPage() && (file == nullptr || file->error() == QFileDevice::NoError);
    };
    for (int page = m_printPage.minPage; printing && page <= m_printPage.maxPage; ++page) {
        if (page > m_printPage.minPage && !(printAside(writePage) && printGoesOn())) {
            printing = false;
            break;
        }
        m_printPage.currentPage = page;
        m_printJob.progress = {.printing = true, .done = page, .total = m_printPage.maxPage};
        OnPrint(painter);
        printing = printGoesOn();
    }
    OnEndPrinting(painter);
    m_printJob.readingGrid = false;
    if (printing) {
        printing = painter.end();
    } else {
        kDebugLog(u"CGridCtrl::Print: the print job of \"%s\" ended before its last page",
                  printer != nullptr ? printer->docName() : QString());
        if (printer != nullptr) {
            printer->abort();
        }
        if (painter.isActive()) {
            painter.end();
        }
    }
    return printing;
}

bool CGridCtrl::printAside(const std::function<bool()>& work) {
    std::mutex mutex;
    std::condition_variable finished;
    std::optional<bool> result;
    std::thread worker([&] {
        const bool outcome = work();
        const std::lock_guard lock(mutex);
        result = outcome;
        finished.notify_one();
    });
    std::unique_lock lock(mutex);
    while (!finished.wait_for(lock, kPrintAsideWait, [&result] { return result.has_value(); })) {
        lock.unlock();
        // The work cannot stop halfway: a job ended meanwhile still reports,
        // so that the windows answer until the work is over.
        if (!printGoesOn() && m_printJob.report) {
            m_printJob.report(m_printJob.progress);
        }
        lock.lock();
    }
    lock.unlock();
    worker.join();
    return *result;
}

bool CGridCtrl::printGoesOn() {
    PrintJob& job = m_printJob;
    if (job.ended) {
        return false;
    }
    if (job.report && !job.report(job.progress)) {
        job.ended = true;
    } else if (job.readingGrid && (m_nRows != job.rows || m_nCols != job.cols)) {
        // Rows a load still brings, or a grid emptied while the windows
        // ran, no longer fit the pages laid out.
        kDebugLog(u"CGridCtrl::Print: the grid changed while it printed");
        job.ended = true;
    }
    return !job.ended;
}

void CGridCtrl::OnBeginPrinting(QPainter& painter) {
    QPaintDevice* device = painter.device();
    if (!painter.isActive() || device == nullptr || device->logicalDpiX() <= 0 ||
        device->logicalDpiY() <= 0 || device->width() <= 0 || device->height() <= 0) {
        return;
    }
    QFont font(u"Arial"_qs);
    font.setPixelSize(10);
    font.setWeight(QFont::Normal);
    m_printerFont = font;
    const QFontMetrics metrics(font, device);
    PrintMetrics& state = m_printMetrics;
    state.charHeight = metrics.height();
    state.charWidth = metrics.horizontalAdvance(kPrintMetricsSample.toString()) /
                      static_cast<int>(kPrintMetricsSample.size());
    state.deviceWidth = device->width();
    state.deviceHeight = device->height();
    const GridPrintSettings& settings = m_printSettings;
    const int margins = (settings.leftMargin + settings.rightMargin) * state.charWidth;
    if (m_printAtScreenScale) {
        state.pageWidth = state.deviceWidth * logicalDpiX() / device->logicalDpiX() * 3 / 4;
        state.pageHeight = state.deviceHeight * logicalDpiY() / device->logicalDpiY() * 3 / 4;
    } else {
        state.pageWidth = margins + printedColumnsWidth(m_nCols);
        state.pageHeight = printMulDiv(state.pageWidth, state.deviceHeight, state.deviceWidth);
    }
    state.bodyHeight =
        state.pageHeight -
        (settings.headerLines + settings.footerLines + 2 * settings.gapLines) * state.charHeight -
        GetFixedRowHeight();
    state.bodyWidth = state.pageWidth - printedColumnsWidth(m_nFixedCols) - margins;

    m_printRowStarts = printPageStarts(m_nFixedRows, m_nRows, state.bodyHeight,
                                       [this](int row) { return GetRowHeight(row); });
    m_printColStarts = m_printAtScreenScale
                           ? printPageStarts(m_nFixedCols, m_nCols, state.bodyWidth,
                                             [this](int col) { return printedColumnWidth(col); })
                           : std::vector<int>{m_nFixedCols};
    state.columnPages = static_cast<int>(m_printColStarts.size());
    state.pageCount = static_cast<int>(m_printRowStarts.size()) * state.columnPages;
    m_printPage.maxPage = state.pageCount;
    m_printPage.currentPage = 1;
}

void CGridCtrl::OnPrint(QPainter& painter) {
    const PrintMetrics& state = m_printMetrics;
    if (!painter.isActive() || !m_printerFont || state.pageCount <= 0) {
        return;
    }
    const GridPrintSettings& settings = m_printSettings;
    const int margins = (settings.leftMargin + settings.rightMargin) * state.charWidth;
    const int leftMargin = settings.leftMargin * state.charWidth;
    const int fixedRowHeight = GetFixedRowHeight();
    const int fixedColWidth = printedColumnsWidth(m_nFixedCols);

    painter.save();
    painter.setFont(*m_printerFont);
    painter.setPen(QPen(Qt::black, 0));
    painter.setViewport(0, 0, state.deviceWidth, state.deviceHeight);
    painter.setWindow(-leftMargin, 0, state.pageWidth, state.pageHeight);

    m_printPage.area =
        QRect(0, 0, state.pageWidth - margins, settings.headerLines * state.charHeight);
    PrintHeader(painter);
    painter.translate(
        0, m_printPage.area.height() + settings.gapLines * state.charHeight + fixedRowHeight);

    const int page = m_printPage.currentPage;
    const int columnPage = (page - 1) % state.columnPages;
    const int band = (page - 1) / state.columnPages;
    m_printPage.firstRow = m_printRowStarts[static_cast<size_t>(band)];
    m_printPage.firstCol = m_printColStarts[static_cast<size_t>(columnPage)];
    m_printPage.firstBodyCol = m_printPage.firstCol;
    m_printPage.endCol = m_nCols;

    // A cell prints where it ends inside the body, the very cells the page
    // count gave this page. The page's first row and column print even when
    // larger than the body, cut at its edge, so no page comes out empty.
    painter.setClipRect(QRect(0, 0, fixedColWidth + state.bodyWidth, state.bodyHeight));
    PrintFixedColumns(painter);

    m_printPage.area.setBottom(fixedRowHeight - 1);
    painter.translate(0, -fixedRowHeight);
    painter.setClipRect(QRect(0, 0, fixedColWidth + state.bodyWidth, fixedRowHeight));
    m_printMetrics.bodyWidth += fixedColWidth;
    if (columnPage == 0) {
        m_printPage.firstCol = 0;
    }
    PrintFixedRows(painter);
    m_printPage.firstCol = m_printPage.firstBodyCol;
    m_printMetrics.bodyWidth -= fixedColWidth;

    painter.translate(fixedColWidth, fixedRowHeight);
    painter.setClipRect(QRect(0, 0, state.bodyWidth, state.bodyHeight));
    const int firstRow = m_printPage.firstRow;
    printCellBlock(painter, m_printPage.firstCol, m_nCols, state.bodyWidth,
                   [firstRow](int row, int col, bool) {
                       return GridPrintedLines{.leftEdge = col == 0,
                                               .topEdge = row == 0,
                                               .horizontalFromLeft = col == 0,
                                               .verticalFromTop = row == firstRow};
                   });
    painter.setClipping(false);

    painter.resetTransform();
    const int footerHeight = settings.footerLines * state.charHeight;
    painter.setWindow(-leftMargin, footerHeight - state.pageHeight, state.pageWidth,
                      state.pageHeight);
    m_printPage.area = QRect(0, 0, state.pageWidth - margins, footerHeight);
    PrintFooter(painter);
    painter.restore();
}

void CGridCtrl::printCellBlock(QPainter& painter, int firstCol, int endCol, int widthLimit,
                               const PrintLineRule& linesOf) {
    int right = -1;
    bool firstCell = true;
    for (int col = firstCol; col < endCol && !m_printJob.ended; ++col) {
        const int left = right + 1;
        right += printedColumnWidth(col);
        if (right >= widthLimit && col != firstCol) {
            break;
        }
        int bottom = -1;
        for (int row = m_printPage.firstRow; row < m_nRows && printGoesOn(); ++row) {
            const int top = bottom + 1;
            bottom += GetRowHeight(row);
            if (bottom >= m_printMetrics.bodyHeight && row != m_printPage.firstRow) {
                break;
            }
            // A row taller than the body prints as much of itself as the
            // page holds, as a cell of that height: its text is placed in
            // what the page shows, never in the part cut off below.
            const QRect cell(QPoint(left, top),
                             QPoint(right, std::min(bottom, m_printMetrics.bodyHeight - 1)));
            if (CGridCellBase* item = cellAt(row, col)) {
                item->PrintCell(painter, row, col, cell);
            }
            drawGridPrintedLines(painter, m_gridLines, cell, linesOf(row, col, firstCell));
            firstCell = false;
        }
    }
}

void CGridCtrl::OnEndPrinting(QPainter&) {
    m_printerFont.reset();
    m_printColWidths.clear();
}

// A column prints at its screen width, or wider where a text of it needs
// more on the printer, up to a limit that keeps a column of long texts from
// shrinking the rest of a fitted page; hidden columns stay hidden. Every
// cell is measured, a row at a time, so that the job can report between
// rows.
bool CGridCtrl::measurePrintedColumns(const QPaintDevice& device) {
    const auto cols = static_cast<size_t>(m_nCols);
    std::vector<int> needed(cols, 0);
    m_printJob.progress = {.printing = false, .done = 0, .total = m_nRows};
    for (int row = 0; row < m_nRows; ++row) {
        for (int col = 0; col < m_nCols; ++col) {
            if (GetColumnWidth(col) <= 0) {
                continue;
            }
            if (const CGridCellBase* cell = GetCellView(row, col)) {
                int& width = needed[static_cast<size_t>(col)];
                width = qMax(width, cell->GetPrintedWidth(device));
            }
        }
        m_printJob.progress.done = row + 1;
        if (!printGoesOn()) {
            return false;
        }
    }
    m_printColWidths.assign(cols, 0);
    for (int col = 0; col < m_nCols; ++col) {
        const int screen = GetColumnWidth(col);
        m_printColWidths[static_cast<size_t>(col)] = qMax(
            screen, qMin(needed[static_cast<size_t>(col)], qMax(screen, kWidestPrintedColumn)));
    }
    return true;
}

int CGridCtrl::printedColumnWidth(int col) const {
    return col >= 0 && static_cast<size_t>(col) < m_printColWidths.size()
               ? m_printColWidths[static_cast<size_t>(col)]
               : GetColumnWidth(col);
}

int CGridCtrl::printedColumnsWidth(int count) const {
    int width = 0;
    for (int col = 0; col < count; ++col) {
        width += printedColumnWidth(col);
    }
    return width;
}

void CGridCtrl::PrintColumnRange(int firstCol, int endCol, int& row, QRect& rect, QPainter& painter,
                                 bool& firstLine) {
    for (int col = firstCol; col < endCol && col < m_nCols; ++col) {
        const QRect cell(QPoint(rect.right() + 1, rect.top()),
                         QPoint(rect.right() + printedColumnWidth(col), rect.bottom()));
        if (cell.right() >= m_printMetrics.bodyWidth && col != m_printPage.firstBodyCol) {
            break;
        }
        rect.setRight(cell.right());
        if (CGridCellBase* item = cellAt(row, col)) {
            item->PrintCell(painter, row, col, cell);
        }
        drawGridPrintedLines(painter, m_gridLines, cell,
                             {.leftEdge = firstLine,
                              .topEdge = row == 0,
                              .horizontalFromLeft = col == 0,
                              .verticalFromTop = row == 0});
        firstLine = false;
    }
}

void CGridCtrl::PrintFixedRows(QPainter& painter) {
    painter.save();
    if (m_printerFont) {
        painter.setFont(*m_printerFont);
    }
    int top = m_printPage.area.top();
    bool firstLine = true;
    for (int fixedRow = 0; fixedRow < m_nFixedRows; ++fixedRow) {
        int row = fixedRow;
        const int left = m_printPage.area.left();
        QRect rowRect(QPoint(left, top), QPoint(left - 1, top + GetRowHeight(fixedRow) - 1));
        if (m_printPage.firstCol >= m_nFixedCols) {
            PrintColumnRange(0, m_nFixedCols, row, rowRect, painter, firstLine);
        }
        PrintColumnRange(m_printPage.firstCol, m_printPage.endCol, row, rowRect, painter,
                         firstLine);
        top += GetRowHeight(fixedRow);
    }
    painter.restore();
}

void CGridCtrl::PrintFixedColumns(QPainter& painter) {
    painter.save();
    if (m_printerFont) {
        painter.setFont(*m_printerFont);
    }
    printCellBlock(painter, 0, m_nFixedCols, std::numeric_limits<int>::max(),
                   [](int row, int col, bool firstCell) {
                       return GridPrintedLines{.leftEdge = col == 0,
                                               .topEdge = firstCell,
                                               .horizontalFromLeft = col == 0,
                                               .verticalFromTop = row == 0};
                   });
    painter.restore();
}

void CGridCtrl::PrintHeader(QPainter& painter) {
    const QRect& area = m_printPage.area;
    painter.save();
    painter.setFont(boldCopy(painter.font()));
    painter.setBackgroundMode(Qt::TransparentMode);
    drawPrintBand(painter, area, printAncestorTitle(), true, LangLookup(kAppTitleKey.toString()));
    painter.restore();
    painter.save();
    painter.setPen(QPen(Qt::black, 0));
    painter.drawLine(area.bottomLeft(), area.bottomRight());
    painter.restore();
}

void CGridCtrl::PrintFooter(QPainter& painter) {
    const QRect& area = m_printPage.area;
    painter.save();
    painter.setPen(QPen(Qt::black, 0));
    painter.drawLine(area.topLeft(), area.topRight());
    painter.setFont(boldCopy(painter.font()));
    painter.setBackgroundMode(Qt::TransparentMode);
    drawPrintBand(painter, area,
                  kFormat(u"Page %d of %d", m_printPage.currentPage, m_printPage.maxPage), false,
                  FormatLocalTime(u"%c"_qs, 0));
    painter.restore();
}

void CGridCtrl::drawPrintBand(QPainter& painter, const QRect& band, const QString& first,
                              bool firstCentred, const QString& second) const {
    const PrintBandLayout layout =
        LayOutPrintBand(QFontMetricsF(painter.font(), painter.device()), band, first, firstCentred,
                        second, m_printMetrics.charWidth, m_printMetrics.charHeight);
    if (!layout.first.text.isEmpty()) {
        painter.drawText(layout.first.box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         layout.first.text);
    }
    if (!layout.second.text.isEmpty()) {
        painter.drawText(layout.second.box, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                         layout.second.text);
    }
}
