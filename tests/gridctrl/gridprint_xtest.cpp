// The first page of a wide grid printed at screen scale, rendered by
// pdftoppm and kept beside the test for a look: it has ink on it and the
// page's proportions. A long job watched and cancelled with the pointer, at
// any stage and while a slow folder holds its file, and one whose window
// closes before its progress shows.

#include "gridprintfixture.h"
#include "support/heldfolder.h"
#include "support/printcancelclick.h"
#include "support/sanitizedbuild.h"
#include "support/xinput.h"

#include <QFile>
#include <QImage>
#include <QTimer>

namespace {

TEST_F(GridPrintTest, TheFirstPageOfAWideGridIsKeptAsAnImage) {
    QUILLEX_SKIP_WITHOUT_DESKTOP(false);
    makeLabelled(60, 41, 150);
    grid->SetPrintAtScreenScale(true);
    const QString pdf = m_dir.filePath(u"wide.pdf"_qs);
    ASSERT_TRUE(print(pdf).printed);
    const QString stem = QCoreApplication::applicationDirPath() + u"/gridprint-page1"_qs;
    runPoppler(u"pdftoppm"_qs, {u"-f"_qs, u"1"_qs, u"-l"_qs, u"1"_qs, u"-r"_qs, u"72"_qs,
                                u"-png"_qs, u"-singlefile"_qs, pdf, stem});
    const QImage page(stem + u".png"_qs);
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(page.height(), page.width());
    int dark = 0;
    for (int y = 0; y < page.height(); y += 2) {
        for (int x = 0; x < page.width(); x += 2) {
            dark += qGray(page.pixel(x, y)) < 128;
        }
    }
    EXPECT_GT(dark, 100);
}

// A long job runs the windows from its first step: a timer due when Print
// is called fires before the first page prints, and the job's window shows
// how far it got with a Cancel, clicked with the pointer, that ends the job
// whether the pages are still laid out or already printing. The file named
// keeps what it held.
TEST_F(GridPrintTest, ALongJobRunsTheWindowsAndCancelEndsItAtAnyStage) {
    QUILLEX_SKIP_WITHOUT_DESKTOP(true);
    makeLabelled(100000, 4);
    const struct {
        const char* stage;
        QString label;  // the progress label the Cancel is clicked at
    } stages[] = {
        {"laying out", uR"(^Measuring row \d+ of 100000$)"_qs},
        {"printing", uR"(^Printing page \d+ of \d+$)"_qs},
    };
    for (const auto& stage : stages) {
        SCOPED_TRACE(stage.stage);
        const QString file = m_dir.filePath(u"long.pdf"_qs);
        {
            QFile before(file);
            ASSERT_TRUE(before.open(QIODevice::WriteOnly | QIODevice::Truncate));
            before.write("the document before");
        }
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        QPrintDialog dialog(&printer);
        int pageWhenTheTimerFired = -1;
        QTimer::singleShot(0, grid,
                           [&] { pageWhenTheTimerFired = grid->GetPrintPage().currentPage; });
        const PrintCancelClick cancel(QRegularExpression(stage.label),
                                      [this] { return grid->GetPrintPage().currentPage; });
        EXPECT_FALSE(grid->Print(&dialog));
        EXPECT_EQ(pageWhenTheTimerFired, 0) << "the windows ran only once a page had printed";
        ASSERT_TRUE(cancel.clicked)
            << "the job's window never showed " << stage.label.toStdString();
        // Cancel ends the job at its next step: no page is begun after it
        // reached the job.
        ASSERT_GE(cancel.pageAtTheCancel, 0) << "the Cancel never reached the job";
        EXPECT_LE(grid->GetPrintPage().currentPage, cancel.pageAtTheCancel)
            << cancel.shown.toStdString();
        QFile after(file);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), "the document before");
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{u"long.pdf"_qs});
    }
}

// A Cancel clicked while the job waits on a step it cannot stop halfway, a
// page the device writes or the sync of the file before it replaces the
// old one, here held by a slow folder, is answered at once: the job's
// window goes and stays gone, the windows go on running until the step
// ends, and the job ends cancelled, the file named as it was.
TEST_F(GridPrintTest, ACancelWhileAPageIsWrittenOrTheFileSyncsIsAnswered) {
    QUILLEX_SKIP_WITHOUT_DESKTOP(true);
    constexpr int kHoldLimitMs = scaledWait(30000);
    // Turns of the windows seen after the Cancel while the step still waits.
    constexpr int kTurnsWhileHeld = 5;
    const struct {
        const char* step;
        HeldFolder::Operation held;
        int rows;  // many pages, so that each page's write reaches the file
    } steps[] = {
        {"a page written", HeldFolder::Operation::Writes, 3000},
        {"the final save", HeldFolder::Operation::Syncs, 100},
    };
    makeLabelled(steps[0].rows, 3);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        grid->SetRowCount(step.rows);
        services.statusTexts.clear();
        HeldFolder folder(m_dir.filePath(QString::fromLatin1(step.step)), kHoldLimitMs);
        if (!folder.IsMounted()) {
            GTEST_SKIP() << folder.SkipReason().toStdString();
        }
        const QString file = m_dir.filePath(QString::fromLatin1(step.step)) + u"/grid.pdf"_qs;
        WriteEarlierDocument(file);
        const PrintCancelClick cancel(
            QRegularExpression(uR"(^Printing page \d+ of \d+$)"_qs),
            [this] { return grid->GetPrintPage().currentPage; },
            [&folder] { return folder.IsHolding(); });
        // Only the final save syncs, so its sync is held from the start: a
        // short job can reach it before the first turn of the watch. The
        // pages are written aside once the second is on its way.
        const bool holdFromTheStart = step.held == HeldFolder::Operation::Syncs;
        bool holding = holdFromTheStart && folder.Hold(step.held);
        ASSERT_EQ(holding, holdFromTheStart);
        int turnsWhileHeld = 0;
        bool dialogBack = false;
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!holding && grid->GetPrintPage().currentPage >= 2) {
                holding = folder.Hold(step.held);
            }
            if (cancel.dialog == nullptr || !cancel.dialog->wasCanceled() || !folder.IsHolding()) {
                return;
            }
            dialogBack = dialogBack || cancel.dialog->isVisible();
            if (++turnsWhileHeld == kTurnsWhileHeld) {
                folder.Release();
            }
        });
        watch.start();
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        QPrintDialog dialog(&printer);
        EXPECT_FALSE(grid->Print(&dialog));
        ASSERT_TRUE(cancel.clicked) << "the job's window never showed while the step waited";
        EXPECT_GE(turnsWhileHeld, kTurnsWhileHeld)
            << "the windows stopped after the Cancel until the step ended";
        EXPECT_FALSE(dialogBack) << "the job's window came back after its Cancel";
        EXPECT_EQ(services.statusTexts, std::vector<QString>{u"Printing cancelled."_qs});
        ExpectEarlierDocumentAlone(file);
    }
}

// The window closed while the job begins (its close box before the
// progress shows and holds its input, or a termination signal): the job
// ends at its next step, before any page, and the file named keeps what it
// held.
TEST_F(GridPrintTest, AWindowClosedWhileItsGridPrintsEndsTheJobAndKeepsTheFile) {
    QUILLEX_SKIP_WITHOUT_DESKTOP(false);
    makeLabelled(20000, 3);
    const QString file = m_dir.filePath(u"long.pdf"_qs);
    {
        QFile before(file);
        ASSERT_TRUE(before.open(QIODevice::WriteOnly));
        before.write("the document before");
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    QPrintDialog dialog(&printer);
    QWidget* window = grid->window();
    ASSERT_TRUE(window->isVisible());
    QTimer::singleShot(0, window, [window] { window->close(); });
    EXPECT_FALSE(grid->Print(&dialog));
    EXPECT_EQ(grid->GetPrintPage().currentPage, 0) << "the job printed pages after the close";
    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), "the document before");
}

}  // namespace
