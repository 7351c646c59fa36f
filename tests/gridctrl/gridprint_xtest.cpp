// The first page of a wide grid printed at screen scale, rendered by
// pdftoppm and kept beside the test for a look: it has ink on it and the
// page's proportions. A long job watched and cancelled with the pointer,
// and one whose window closes before its progress shows.

#include "gridprintfixture.h"
#include "support/xinput.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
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

// A long job shows the pages as they print, over a window that goes on
// handling its events; Cancel, clicked with the pointer, ends the job
// before its last page and writes no file.
TEST_F(GridPrintTest, ALongJobShowsItsPagesAndCancelEndsIt) {
    QUILLEX_SKIP_WITHOUT_DESKTOP(true);
    makeLabelled(20000, 3);
    const QString file = m_dir.filePath(u"long.pdf"_qs);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    QPrintDialog dialog(&printer);
    QString shown;
    bool clicked = false;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        if (clicked || progress == nullptr || !progress->isVisible()) {
            return;
        }
        shown = progress->labelText();
        const QPushButton* cancel = progress->findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        clicked = clickAt(cancel->mapToGlobal(cancel->rect().center()));
    });
    watch.start();
    EXPECT_FALSE(grid->Print(&dialog));
    ASSERT_TRUE(clicked) << "the pages printed without being shown";
    const int pages = grid->GetPrintMetrics().pageCount;
    EXPECT_TRUE(
        QRegularExpression(kFormat(u"^Printed page \\d+ of %d$", pages)).match(shown).hasMatch())
        << shown.toStdString();
    EXPECT_FALSE(QFileInfo::exists(file));
}

// The window closed while the first pages print (its close box before the
// progress shows and holds its input, or a termination signal): the job
// ends at the next page, and the file named keeps what it held.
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
    EXPECT_LT(grid->GetPrintPage().currentPage, grid->GetPrintMetrics().pageCount);
    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), "the document before");
}

}  // namespace
