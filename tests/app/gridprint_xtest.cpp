// A large server grid printed from the main window's Print command to a PDF
// file, as the user meets it under a real X server: the windows run as soon
// as the print dialog has closed, long before the first page, the job's
// window shows while the pages are still laid out, and its Cancel, clicked
// with the pointer, ends the job and leaves the file named as it was. A
// file on a full disk is left as it was too, and the user is told why.

#include "app/appfixture.h"
#include "frame/mainframe.h"
#include "framework/kformat.h"
#include "grid/mygrid.h"
#include "support/fakeloginreplies.h"
#include "support/fullfilesystem.h"
#include "support/gridreplies.h"
#include "support/modalcloser.h"
#include "support/printcancelclick.h"
#include "support/xinput.h"
#include "tree/mytree.h"

#include <QDir>
#include <QFile>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using Reply = FakeVelnixServer::Reply;

constexpr int kInventoryRows = 30000;
constexpr int kPrintCommand = 57607;

class GridPrintProgramTest : public RunningProgramTest {
protected:
    void SetUp() override {
        RunningProgramTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        FakeLoginReply login;
        login.tree = FakeLoginReply::ServerTree(
            "<item label='Inventory' main-grid-url='/cmi/Services?Action=E'/>");
        fakelogin::ScriptLoggingIn(server, login);
        server.Script(FakeVelnixServer::kServicesPath, "Action=E",
                      Reply::Xml(MakeTextCellGridReply(kInventoryRows)));
        writeLabWorldView(server.Port());
        startLoggedInToAlpha();
    }

    // The grid's print to `pdf` through the main window's Print command and
    // a print dialog answered at once.
    bool printTo(const QString& pdf) {
        ModalCloser<QPrintDialog> closer([&](QPrintDialog& dialog) {
            dialog.printer()->setOutputFormat(QPrinter::PdfFormat);
            dialog.printer()->setOutputFileName(pdf);
            dialog.done(QDialog::Accepted);
        });
        return frame->OnCommand(kPrintCommand) && closer.seen;
    }

    FakeVelnixServer server;
};

TEST_F(GridPrintProgramTest, PrintAnswersFromItsStartAndCancelLeavesTheFileAsItWas) {
    CMyGrid* grid = showGrid("Inventory", kInventoryRows, 120000);
    ASSERT_NE(grid, nullptr);
    const QString pdf = root() + u"/inventory.pdf"_qs;
    writeFile(u"inventory.pdf"_qs, "the document before");

    // Due as soon as the windows run once the dialog has closed.
    int pageWhenTheWindowsRan = -1;
    ModalCloser<QPrintDialog> closer([&](QPrintDialog& dialog) {
        dialog.printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog.printer()->setOutputFileName(pdf);
        QTimer::singleShot(0, frame,
                           [&] { pageWhenTheWindowsRan = grid->GetPrintPage().currentPage; });
        dialog.done(QDialog::Accepted);
    });
    const PrintCancelClick cancel(
        QRegularExpression(kFormat(u"^Measuring row \\d+ of %d$", grid->GetRowCount())),
        [grid] { return grid->GetPrintPage().currentPage; });

    ASSERT_TRUE(frame->OnCommand(kPrintCommand));
    ASSERT_TRUE(closer.seen);
    EXPECT_EQ(pageWhenTheWindowsRan, 0) << "the windows ran only once a page had printed";
    ASSERT_TRUE(cancel.clicked) << "the job's window never showed while the pages were laid out";
    EXPECT_EQ(cancel.pageAtTheClick, 0) << cancel.shown.toStdString();
    EXPECT_EQ(grid->GetPrintPage().currentPage, 0) << "pages printed after Cancel";
    QFile after(pdf);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), "the document before");
}

// The job on a full disk ends once its file takes no more; a box names the
// file and the reason, the log says the same, and the file named keeps what
// it held, with no part of the document beside it.
TEST_F(GridPrintProgramTest, APrintToAFullDiskSaysWhyAndKeepsTheFile) {
    const QString folder = root() + u"/full"_qs;
    FullFileSystem disk(folder);
    if (!disk.IsMounted()) {
        GTEST_SKIP() << disk.SkipReason().toStdString();
    }
    ASSERT_NE(showGrid("Inventory", kInventoryRows, 120000), nullptr);
    const QString pdf = folder + u"/inventory.pdf"_qs;
    writeFile(u"full/inventory.pdf"_qs, "the document before");
    ASSERT_TRUE(disk.Fill());

    ASSERT_TRUE(printTo(pdf));
    const QString reason = u"No space left on device"_qs;
    EXPECT_EQ(boxes, QStringList{u"Could not print to: "_qs + pdf + u'\n' + reason});
    const QString log = QString::fromUtf8(readFile(configHome() + u"/Zorvic/QVX/Quillex.log"_qs));
    EXPECT_TRUE(log.contains(u"CGridCtrl::Print: could not print to "_qs + pdf + u": "_qs + reason))
        << log.right(3000).toStdString();
    QFile after(pdf);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), "the document before");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{u"inventory.pdf"_qs});
}

}  // namespace
