// A grid of 100,000 rows x 20 columns of the server table's texts printed
// to a PDF file the way the Print command prints it, through the print
// dialog the command ran, with the job's progress window over the grid's
// shown window. Figures are medians of 5 runs: the longest turn of the UI
// thread during the print (the largest gap between two ticks of a 1 ms
// precise timer, and the most CPU time the UI thread used between two
// ticks), the same up to the last page, the time from Print to the
// progress window shown, and the whole print. Every run is checked: the job printed, and the file
// is a whole PDF document with the job's page count.

#include "gridctrl/gridctrl.h"
#include "support/gridreplies.h"

#include "benchtools.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 5;
constexpr int kRows = 100000;
constexpr int kColumns = 20;

// The first time a progress window shows, timed from Start.
class ProgressShown : public QObject {
public:
    ProgressShown() { qApp->installEventFilter(this); }
    ~ProgressShown() override { qApp->removeEventFilter(this); }
    void Start() {
        m_ms = -1;
        m_clock.start();
    }
    double Ms() const { return m_ms; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && m_ms < 0 &&
            qobject_cast<QProgressDialog*>(watched) != nullptr) {
            m_ms = m_clock.nsecsElapsed() / 1e6;
        }
        return false;
    }

private:
    QElapsedTimer m_clock;
    double m_ms = -1;
};

void fill(CGridCtrl& grid) {
    grid.SetRedraw(false);
    grid.SetColumnCount(kColumns);
    grid.SetRowCount(kRows + 1);
    grid.SetFixedRowCount(1);
    for (int col = 0; col < kColumns; ++col) {
        grid.SetItemText(0, col, QStringLiteral("Field %1").arg(col + 1));
        grid.AutoSizeColumn(col);
    }
    for (int row = 0; row < kRows; ++row) {
        for (int col = 0; col < kColumns; ++col) {
            grid.SetItemText(row + 1, col, TextCellGridReplyText(row, col));
        }
    }
    grid.SetRedraw(true);
}

// Whether the file is a whole PDF document of `pages` pages.
bool wholeDocument(const QString& path, int pages) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "no file was written\n");
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (!bytes.trimmed().endsWith("%%EOF")) {
        std::fprintf(stderr, "the file does not end a PDF document\n");
        return false;
    }
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page\\b(?!s)"));
    const qsizetype found = QString::fromLatin1(bytes).count(page);
    if (found != pages) {
        std::fprintf(stderr, "the file holds %lld pages, not %d\n", static_cast<long long>(found),
                     pages);
        return false;
    }
    return true;
}

struct Run {
    double stallMs = 0;
    double busyMs = 0;
    double beforeLastPageBusyMs = 0;
    double progressMs = -1;
    double seconds = 0;
    int pages = 0;
    bool ok = false;
};

Run printOnce(CGridCtrl& grid) {
    Run run;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grid.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    QPrintDialog dialog(&printer, grid.window());
    ProgressShown shown;
    StallMeter meter;
    meter.MeasurePart([&grid] {
        const int pages = grid.GetPrintMetrics().pageCount;
        return pages == 0 || grid.GetPrintPage().currentPage < pages;
    });
    QElapsedTimer clock;
    meter.Start();
    shown.Start();
    clock.start();
    const bool printed = grid.Print(&dialog);
    run.seconds = clock.nsecsElapsed() / 1e9;
    meter.Stop();
    run.stallMs = meter.LongestMs();
    run.busyMs = meter.LongestBusyMs();
    run.beforeLastPageBusyMs = meter.PartLongestBusyMs();
    run.progressMs = shown.Ms();
    run.pages = grid.GetPrintMetrics().pageCount;
    if (!printed) {
        std::fprintf(stderr, "the job did not print\n");
    }
    run.ok = printed && run.progressMs >= 0 && wholeDocument(path, run.pages);
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Element list"));
    window.resize(1200, 800);
    auto* layout = new QVBoxLayout(&window);
    auto* grid = new CGridCtrl;
    layout->addWidget(grid);
    fill(*grid);
    window.show();
    QCoreApplication::processEvents();

    std::vector<double> stalls;
    std::vector<double> busy;
    std::vector<double> beforeLastPage;
    std::vector<double> progress;
    std::vector<double> seconds;
    bool ok = true;
    int pages = 0;
    for (int attempt = 0; attempt < kRuns; ++attempt) {
        const Run run = printOnce(*grid);
        ok = ok && run.ok;
        pages = run.pages;
        stalls.push_back(run.stallMs);
        busy.push_back(run.busyMs);
        beforeLastPage.push_back(run.beforeLastPageBusyMs);
        progress.push_back(run.progressMs);
        seconds.push_back(run.seconds);
    }
    printMachineLoad();
    std::printf("print of %d rows x %d cells to a PDF file, %d pages: %.2f s (median of %d)%s\n",
                kRows, kColumns, pages, median(seconds), kRuns, ok ? "" : ", CHECKS FAILED");
    std::printf(
        "longest UI busy turn during the print: %.1f ms (goal: < 50); longest UI-thread stall: "
        "%.1f ms\n",
        median(busy), median(stalls));
    std::printf(
        "longest UI busy turn before the last page: %.1f ms (the last page and the document's "
        "end are written in one call of the PDF engine)\n",
        median(beforeLastPage));
    std::printf("Print to the progress window: %.0f ms (goal: < 1000)\n", median(progress));
    return ok ? 0 : 1;
}
