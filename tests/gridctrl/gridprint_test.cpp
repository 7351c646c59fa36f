// Grids printed to PDF files and read back: page counts against the grid's
// own count, bands, headings on every page, column pages and the titles.

#include "framework/klog.h"
#include "gridprintfixture.h"
#include "support/fullfilesystem.h"
#include "support/permissionsobeyed.h"

#include <QFile>

#include <algorithm>
#include <functional>
#include <limits>

namespace {

TEST_F(GridPrintTest, ASmallGridPrintsOnePageWithItsTitlesAndDate) {
    makeLabelled(5, 3);
    const PrintedPdf pdf = print();
    ASSERT_TRUE(pdf.printed);
    EXPECT_EQ(grid->GetPrintMetrics().pageCount, 1);
    ASSERT_EQ(pdf.pages, 1);
    ASSERT_EQ(pdf.pageTexts.size(), 1);
    const QString& page = pdf.pageTexts[0];
    EXPECT_EQ(pdf.title, u"Quillet for Velnix"_qs);
    EXPECT_TRUE(page.contains(u"Page 1 of 1"_qs)) << page.toStdString();
    EXPECT_TRUE(page.contains(u"Element list"_qs));
    EXPECT_TRUE(page.contains(u"Quillet for Velnix"_qs));
    EXPECT_TRUE(page.contains(
        QRegularExpression(u"[A-Z][a-z]{2} [A-Z][a-z]{2} +\\d+ \\d\\d:\\d\\d:\\d\\d \\d{4}"_qs)))
        << page.toStdString();
    EXPECT_FALSE(page.contains(u"AFX_IDS_APP_TITLE"_qs));
    for (const QString& cell : {u"H01"_qs, u"H02"_qs, u"L0004"_qs, u"c4x2"_qs}) {
        EXPECT_EQ(occurrences(page, cell), 1) << cell.toStdString();
    }
}

TEST_F(GridPrintTest, ALongGridBreaksIntoPagesEachWithHeadingsAndItsRows) {
    makeLabelled(400, 3);
    const PrintedPdf pdf = print();
    ASSERT_TRUE(pdf.printed);
    const int pages = grid->GetPrintMetrics().pageCount;
    ASSERT_GT(pages, 1);
    ASSERT_EQ(pdf.pages, pages);
    ASSERT_EQ(pdf.pageTexts.size(), pages);
    for (int page = 1; page <= pages; ++page) {
        const QString& text = pdf.pageTexts[page - 1];
        EXPECT_TRUE(text.contains(kFormat(u"Page %d of %d", page, pages))) << page;
        EXPECT_EQ(occurrences(text, u"H01"_qs), 1) << page;
        EXPECT_EQ(occurrences(text, u"H02"_qs), 1) << page;
    }
    const QString all = pdf.all();
    qsizetype previous = -1;
    for (int row = 1; row < 400; ++row) {
        const QString label = kFormat(u"L%04d", row);
        ASSERT_EQ(occurrences(all, label), 1) << row;
        const qsizetype at = all.indexOf(label);
        EXPECT_GT(at, previous) << row;
        previous = at;
    }
}

TEST_F(GridPrintTest, AtScreenScaleAWideGridPrintsColumnPagesAcrossTheBandFirst) {
    makeLabelled(60, 41, 150);
    grid->SetPrintAtScreenScale(true);
    const PrintedPdf pdf = print();
    ASSERT_TRUE(pdf.printed);
    const CGridCtrl::PrintMetrics& metrics = grid->GetPrintMetrics();
    const int across = metrics.columnPages;
    ASSERT_GT(across, 1);
    ASSERT_EQ(metrics.pageCount % across, 0);
    ASSERT_GT(metrics.pageCount / across, 1) << "the grid should need two row bands";
    ASSERT_EQ(pdf.pages, metrics.pageCount);
    ASSERT_EQ(pdf.pageTexts.size(), metrics.pageCount);

    const auto rowsOn = [&](int page) {
        QStringList labels;
        for (int row = 1; row < 60; ++row) {
            if (pdf.pageTexts[page].contains(kFormat(u"L%04d", row))) {
                labels << kFormat(u"L%04d", row);
            }
        }
        return labels;
    };
    // Page 2 has page 1's rows with the next columns; the second band
    // starts after the last column page of the first.
    EXPECT_FALSE(rowsOn(0).isEmpty());
    EXPECT_EQ(rowsOn(1), rowsOn(0));
    EXPECT_EQ(rowsOn(across - 1), rowsOn(0));
    EXPECT_FALSE(rowsOn(across).contains(rowsOn(0).first()));
    EXPECT_TRUE(pdf.pageTexts[0].contains(u"c1x1"_qs));
    EXPECT_FALSE(pdf.pageTexts[0].contains(u"H40"_qs));
    EXPECT_FALSE(pdf.pageTexts[1].contains(u"c1x1"_qs));
    EXPECT_TRUE(pdf.pageTexts[across - 1].contains(u"H40"_qs));

    const QString all = pdf.all();
    for (int row = 1; row < 60; ++row) {
        for (int col = 1; col < 41; ++col) {
            ASSERT_EQ(occurrences(all, kFormat(u"c%dx%d", row, col)), 1) << row << "," << col;
        }
    }
}

TEST_F(GridPrintTest, FittedToThePageAWideGridHasOneColumnPage) {
    makeLabelled(20, 41, 150);
    const PrintedPdf pdf = print();
    ASSERT_TRUE(pdf.printed);
    EXPECT_EQ(grid->GetPrintMetrics().columnPages, 1);
    ASSERT_EQ(pdf.pages, grid->GetPrintMetrics().pageCount);
    for (int col = 1; col < 41; ++col) {
        EXPECT_EQ(occurrences(pdf.pageTexts[0], kFormat(u"H%02d", col)), 1) << col;
    }
}

// Printed glyphs do not measure as the screen's, and a column the user made
// narrow on screen still has room on a page fitted to the grid.
TEST_F(GridPrintTest, CellsPrintTheirWholeTexts) {
    const QStringList texts = {u"core-router-01.example.net"_qs, u"192.168.100.200"_qs,
                               u"Interface Description Of The Uplink Port"_qs};
    struct Case {
        const char* what;
        int screenWidth;  // 0: sized to the screen's text
        bool atScreenScale;
    };
    for (const Case& item : {Case{"sized to the screen, fitted", 0, false},
                             Case{"sized to the screen, at screen scale", 0, true},
                             Case{"cut on screen, fitted", 30, false},
                             Case{"cut on screen, at screen scale", 30, true}}) {
        SCOPED_TRACE(item.what);
        make(3, 4, 1, 1);
        for (int col = 1; col < 4; ++col) {
            grid->SetItemText(0, col, kFormat(u"Heading %d", col));
            grid->SetItemText(1, col, texts[col - 1]);
            grid->SetItemText(2, col, texts[col - 1].left(5));
            if (item.screenWidth > 0) {
                grid->SetColumnWidth(col, item.screenWidth);
            } else {
                grid->AutoSizeColumn(col);
            }
        }
        grid->SetPrintAtScreenScale(item.atScreenScale);
        const PrintedPdf pdf = print();
        ASSERT_TRUE(pdf.printed);
        const QString all = pdf.all();
        for (int col = 1; col < 4; ++col) {
            EXPECT_EQ(occurrences(all, texts[col - 1]), 1) << texts[col - 1].toStdString();
            EXPECT_EQ(occurrences(all, kFormat(u"Heading %d", col)), 1) << col;
        }
        EXPECT_FALSE(all.contains(u'\u2026')) << all.toStdString();
        delete grid;
        grid = nullptr;
    }
}

TEST_F(GridPrintTest, ARowTallerThanThePageIsPrintedOnAPageOfItsOwn) {
    makeLabelled(4, 3);
    grid->SetRowHeight(2, 20000);
    for (int col = 0; col < 3; ++col) {
        grid->SetItemFormat(2, col, DT_SINGLELINE | DT_NOPREFIX);
    }
    const PrintedPdf pdf = print();
    ASSERT_TRUE(pdf.printed);
    ASSERT_EQ(grid->GetPrintMetrics().pageCount, 3);
    ASSERT_EQ(pdf.pages, 3);
    ASSERT_EQ(pdf.pageTexts.size(), 3);
    EXPECT_TRUE(pdf.pageTexts[0].contains(u"c1x1"_qs));
    EXPECT_TRUE(pdf.pageTexts[1].contains(u"L0002"_qs)) << pdf.pageTexts[1].toStdString();
    EXPECT_TRUE(pdf.pageTexts[1].contains(u"c2x2"_qs));
    EXPECT_FALSE(pdf.pageTexts[1].contains(u"c3x1"_qs));
    EXPECT_TRUE(pdf.pageTexts[2].contains(u"c3x1"_qs));
}

TEST_F(GridPrintTest, ARowTallerThanThePageHasItsTextsInWhatThePageShowsOfIt) {
    struct Case {
        unsigned format;
        const char* alignment;
    };
    const Case cases[] = {
        {DT_SINGLELINE | DT_NOPREFIX, "top"},
        {kDefaultCellFormat, "centred"},
        {DT_WORDBREAK | DT_VCENTER | DT_NOPREFIX, "centred, wrapped"},
    };
    for (const Case& c : cases) {
        delete grid;
        makeLabelled(4, 3);
        grid->SetRowHeight(2, 5000);
        for (int col = 0; col < 3; ++col) {
            grid->SetItemFormat(2, col, c.format);
        }
        const PrintedPdf pdf = print();
        ASSERT_TRUE(pdf.printed) << c.alignment;
        ASSERT_EQ(pdf.pageWords.size(), 3) << c.alignment;
        // Between the header band (the window's title) and the footer band.
        const double bodyTop = pdf.word(1, u"Element"_qs).box.bottom();
        const double bodyBottom = pdf.word(1, u"Page"_qs).box.top();
        ASSERT_LT(bodyTop, bodyBottom) << c.alignment;
        for (const QString& text : {u"L0002"_qs, u"c2x2"_qs}) {
            const QRectF box = pdf.word(1, text).box;
            EXPECT_GT(box.top(), bodyTop) << c.alignment << " " << text.toStdString();
            EXPECT_LT(box.bottom(), bodyBottom) << c.alignment << " " << text.toStdString();
        }
    }
}

TEST_F(GridPrintTest, OnlyFixedRowsPrintOnePageWithoutBody) {
    makeLabelled(1, 3);
    const PrintedPdf pdf = print();
    ASSERT_TRUE(pdf.printed);
    ASSERT_EQ(pdf.pages, 1);
    const QString& page = pdf.pageTexts.value(0);
    for (const QString& text : {u"H01"_qs, u"H02"_qs, u"Page 1 of 1"_qs, u"Element list"_qs}) {
        EXPECT_TRUE(page.contains(text)) << text.toStdString();
    }
    EXPECT_FALSE(page.contains(u"c1x1"_qs));
}

TEST_F(GridPrintTest, AnEmptyTitleInThePackFallsBackToTheWindowTitle) {
    m_pack.Add(u"AFX_IDS_APP_TITLE"_qs, QString());
    makeLabelled(3, 3);
    const PrintedPdf pdf = print();
    ASSERT_TRUE(pdf.printed);
    EXPECT_EQ(pdf.title, u"Element list"_qs);
    const QString& page = pdf.pageTexts.value(0);
    EXPECT_EQ(occurrences(page, u"Element list"_qs), 1);
    EXPECT_FALSE(page.contains(u"Quillet"_qs));
    EXPECT_FALSE(page.contains(u"AFX_IDS_APP_TITLE"_qs));
}

TEST_F(GridPrintTest, AnUnwritablePathAbortsTheJob) {
    makeLabelled(3, 3);
    const PrintedPdf pdf = print(m_dir.path());
    EXPECT_FALSE(pdf.printed);
    EXPECT_TRUE(QDir(m_dir.path()).exists());
}

// The job reports each row as it measures it, then each page as it prints
// it, with the job's page count, and the file is a whole document once the
// last page is out.
TEST_F(GridPrintTest, EveryRowAndPageIsReportedAsTheJobReachesIt) {
    makeLabelled(400, 3);
    const QString file = m_dir.filePath(u"reported.pdf"_qs);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    QList<int> rows;
    QList<int> pages;
    int pageCount = 0;
    ASSERT_TRUE(grid->PrintTo(printer, [&](const GridPrintProgress& progress) {
        if (!progress.printing) {
            EXPECT_TRUE(pages.isEmpty()) << "a row measured after a page printed";
            EXPECT_EQ(progress.total, 400);
            rows.append(progress.done);
        } else if (pages.isEmpty() || pages.last() != progress.done) {
            pages.append(progress.done);
            pageCount = progress.total;
        }
        return true;
    }));
    const int expectedPages = grid->GetPrintMetrics().pageCount;
    ASSERT_GT(expectedPages, 2);
    EXPECT_EQ(pageCount, expectedPages);
    ASSERT_EQ(rows.size(), 400);
    ASSERT_EQ(pages.size(), expectedPages);
    for (int row = 1; row <= 400; ++row) {
        EXPECT_EQ(rows[row - 1], row);
    }
    for (int page = 1; page <= expectedPages; ++page) {
        EXPECT_EQ(pages[page - 1], page);
    }
    const QRegularExpression pageCountLine(u"^Pages:\\s+(\\d+)$"_qs,
                                           QRegularExpression::MultilineOption);
    EXPECT_EQ(pageCountLine.match(runPoppler(u"pdfinfo"_qs, {file})).captured(1).toInt(),
              expectedPages);
}

// A job that ends before its last page, cancelled or because the grid
// changed shape while the windows ran between its pages, writes no part of
// a document: the file that was there stays as it was.
TEST_F(GridPrintTest, AJobEndedBeforeItsLastPageLeavesTheFileAsItWas) {
    const struct {
        const char* name;
        std::function<bool(CGridCtrl&)> afterSecondPage;
    } cases[] = {
        {"cancelled", [](CGridCtrl&) { return false; }},
        {"rows added", [](CGridCtrl& g) { return g.SetRowCount(g.GetRowCount() + 50); }},
        {"emptied", [](CGridCtrl& g) { return g.SetRowCount(1); }},
    };
    makeLabelled(400, 3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        grid->SetRowCount(400);
        const QString file = m_dir.filePath(u"old.pdf"_qs);
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("the earlier document");
        old.close();
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        int lastReported = 0;
        EXPECT_FALSE(grid->PrintTo(printer, [&](const GridPrintProgress& progress) {
            if (!progress.printing) {
                return true;
            }
            lastReported = progress.done;
            return progress.done < 2 || c.afterSecondPage(*grid);
        }));
        EXPECT_EQ(lastReported, 2) << "the job went on after it ended";
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), QByteArray("the earlier document"));
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{u"old.pdf"_qs})
            << "a temporary file was left behind";
    }
}

// The log of the job's run, in a file of the test's own.
class PrintLog {
public:
    explicit PrintLog(const QString& path) : m_path(path), m_previous(kSetLogPath(QString())) {
        kSetLogPath(path);
    }
    ~PrintLog() { kSetLogPath(m_previous); }
    PrintLog(const PrintLog&) = delete;
    PrintLog& operator=(const PrintLog&) = delete;

    QString text() const {
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QString m_path;
    QString m_previous;
};

// What a job whose file could not be written leaves: the reason in its
// error and in the log, and the file it would have replaced as it was.
void expectUnwritten(const CGridCtrl& grid, const PrintLog& log, const QString& file,
                     const QString& reason) {
    EXPECT_EQ(grid.GetPrintError().toStdString(),
              (u"Could not print to: "_qs + file + u'\n' + reason).toStdString());
    EXPECT_TRUE(
        log.text().contains(u"CGridCtrl::Print: could not print to "_qs + file + u": "_qs + reason))
        << log.text().toStdString();
    ExpectEarlierDocumentAlone(file);
}

// A job on a full disk ends at the first page the file could not take, or,
// when the disk fills after the last page, at the file's final save; either
// way it says why and leaves the file as it was. A page of many columns is
// larger than the file's buffer and goes to the disk at once, where the
// write that fills the disk takes only a part of it.
TEST_F(GridPrintTest, AFileOnAFullDiskSaysWhyAndStaysAsItWas) {
    enum class Filled { First, ByThePages, AtTheLastPage };
    const struct {
        const char* name;
        int rows;  // many pages fill the file's buffer; few fit on the disk
        int cols;
        Filled filled;
    } cases[] = {
        {"full from the start", 3000, 3, Filled::First},
        {"filled before the final save", 150, 3, Filled::AtTheLastPage},
        {"filled by pages smaller than the buffer", 3000, 3, Filled::ByThePages},
        {"filled by pages larger than the buffer", 3000, 20, Filled::ByThePages},
    };
    const PrintLog log(m_dir.filePath(u"print.log"_qs));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delete grid;
        makeLabelled(c.rows, c.cols);
        const QString folder = m_dir.filePath(QString::fromLatin1(c.name));
        FullFileSystem disk(folder);
        if (!disk.IsMounted()) {
            GTEST_SKIP() << disk.SkipReason().toStdString();
        }
        const QString file = folder + u"/grid.pdf"_qs;
        WriteEarlierDocument(file);
        if (c.filled == Filled::First) {
            ASSERT_TRUE(disk.Fill());
        }
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        int lastPage = 0;
        int pagesOnAFullDisk = 0;
        EXPECT_FALSE(grid->PrintTo(printer, [&](const GridPrintProgress& progress) {
            const bool nextPage = progress.printing && lastPage != progress.done;
            if (c.filled == Filled::AtTheLastPage && nextPage && progress.done == progress.total) {
                EXPECT_TRUE(disk.Fill());
            }
            if (nextPage && disk.IsFull()) {
                ++pagesOnAFullDisk;
            }
            lastPage = progress.printing ? progress.done : 0;
            return true;
        }));
        if (c.filled == Filled::AtTheLastPage) {
            EXPECT_EQ(lastPage, grid->GetPrintMetrics().pageCount) << "the pages did not all print";
        } else {
            EXPECT_LT(lastPage, grid->GetPrintMetrics().pageCount / 2)
                << "the job went on printing into a file that took no more";
        }
        if (c.filled == Filled::ByThePages) {
            // The last block of the disk may still hold the start of one
            // more page.
            EXPECT_LE(pagesOnAFullDisk, 1) << "the job went on after the file refused a page";
        }
        expectUnwritten(*grid, log, file, u"No space left on device"_qs);
    }
}

// Print tells the user in an error box why its file could not be written,
// here into a folder without write permission; a job that prints leaves no
// earlier job's error behind.
TEST_F(GridPrintTest, PrintShowsWhyItsFileCouldNotBeWritten) {
    makeLabelled(20, 3);
    const PrintLog log(m_dir.filePath(u"print.log"_qs));
    const QString locked = m_dir.filePath(u"locked"_qs);
    ASSERT_TRUE(QDir().mkpath(locked));
    const QString file = locked + u"/grid.pdf"_qs;
    WriteEarlierDocument(file);
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
    {
        const PermissionsObeyed obeyed;
        EXPECT_FALSE(print(file).printed);
    }
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    expectUnwritten(*grid, log, file, u"Permission denied"_qs);
    ASSERT_EQ(services.popups.size(), 1U);
    EXPECT_EQ(services.popups[0].text, grid->GetPrintError());
    EXPECT_EQ(services.popups[0].type, kPopupError);
    EXPECT_TRUE(services.statusTexts.empty()) << "a failed job is no cancelled one";

    EXPECT_TRUE(print().printed);
    EXPECT_TRUE(grid->GetPrintError().isEmpty());
    EXPECT_EQ(services.popups.size(), 1U);
}

// The words of a page's header band (above every cell) and footer band
// (below every cell); cells read "H<col>", "L<row>" or "c<row>x<col>".
struct PageBands {
    QList<PrintedWord> header;
    QList<PrintedWord> footer;
};

PageBands bandsOf(const QList<PrintedWord>& words) {
    static const QRegularExpression cell(u"^(H\\d\\d|L\\d{4}|c\\d+x\\d+)$"_qs);
    double cellsTop = std::numeric_limits<double>::max();
    double cellsBottom = std::numeric_limits<double>::lowest();
    for (const PrintedWord& word : words) {
        if (cell.match(word.text).hasMatch()) {
            cellsTop = std::min(cellsTop, word.box.top());
            cellsBottom = std::max(cellsBottom, word.box.bottom());
        }
    }
    PageBands bands;
    for (const PrintedWord& word : words) {
        if (word.box.bottom() <= cellsTop) {
            bands.header.append(word);
        } else if (word.box.top() >= cellsBottom) {
            bands.footer.append(word);
        }
    }
    return bands;
}

// Two words lie over each other: they share more than a sliver across and
// over half their height (the boxes of two lines stacked in a band touch).
bool overlap(const PrintedWord& a, const PrintedWord& b) {
    const QRectF common = a.box.intersected(b.box);
    return common.width() > 0.5 && common.height() > 0.5 * std::min(a.box.height(), b.box.height());
}

// The band's lines as they read, top to bottom, words left to right.
QStringList linesOf(QList<PrintedWord> words) {
    std::sort(words.begin(), words.end(),
              [](const PrintedWord& a, const PrintedWord& b) { return a.box.top() < b.box.top(); });
    QList<QList<PrintedWord>> lines;
    for (const PrintedWord& word : words) {
        if (lines.isEmpty() || word.box.top() > lines.last().first().box.center().y()) {
            lines.emplaceBack();
        }
        lines.last().append(word);
    }
    QStringList texts;
    for (QList<PrintedWord>& line : lines) {
        std::sort(line.begin(), line.end(), [](const PrintedWord& a, const PrintedWord& b) {
            return a.box.left() < b.box.left();
        });
        QStringList parts;
        for (const PrintedWord& word : line) {
            parts << word.text;
        }
        texts << parts.join(u' ');
    }
    return texts;
}

// Whether a line shows `text` whole, or cut short with an ellipsis after at
// least its first word.
bool reads(const QStringList& lines, const QString& text) {
    const qsizetype firstWord = text.section(u' ', 0, 0).size();
    for (const QString& line : lines) {
        for (qsizetype length = text.size(); length >= firstWord; --length) {
            if (line.contains(length == text.size() ? text : text.left(length) + u'\u2026')) {
                return true;
            }
        }
    }
    return false;
}

// The titles of the header and the page number and date of the footer, on
// pages and grids of every width: a band's texts stay on the page, never
// lie over each other, and read whole or cut short after their first word.
// Where the page has room, the window's title stays centred.
TEST_F(GridPrintTest, TheHeaderAndFooterTextsStayApartAndOnThePage) {
    const QString shortTitle = u"Element list"_qs;
    const QString longTitle =
        u"Interface utilisation of every core router in the northern region, each hour"_qs;
    const QPageSize a4(QPageSize::A4);
    const QPageSize narrow(QSizeF(70, 297), QPageSize::Millimeter);
    const struct {
        const char* name;
        int cols;
        const QString& title;
        bool atScreenScale;
        const QPageSize& paper;
        bool roomy;
    } layouts[] = {
        {"six columns", 6, shortTitle, false, a4, true},
        {"two columns", 2, shortTitle, false, a4, false},
        {"one column", 1, shortTitle, false, a4, false},
        {"a 76-character title", 3, longTitle, false, a4, false},
        {"a 70 mm wide page at screen scale", 6, shortTitle, true, narrow, false},
        {"a 70 mm wide page, fitted", 6, shortTitle, false, narrow, true},
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        delete grid;
        grid = nullptr;
        owner.setWindowTitle(layout.title);
        makeLabelled(5, layout.cols);
        grid->SetPrintAtScreenScale(layout.atScreenScale);
        const PrintedPdf pdf = print({}, layout.paper);
        ASSERT_TRUE(pdf.printed);
        ASSERT_FALSE(pdf.pageWords.isEmpty());
        const PageBands bands = bandsOf(pdf.pageWords[0]);
        const QRectF page(QPointF(0, 0), pdf.pageWords[0].first().page);
        for (const QList<PrintedWord>* band : {&bands.header, &bands.footer}) {
            for (qsizetype i = 0; i < band->size(); ++i) {
                const PrintedWord& word = (*band)[i];
                EXPECT_TRUE(page.contains(word.box))
                    << word.text.toStdString() << " is off the page";
                for (qsizetype j = i + 1; j < band->size(); ++j) {
                    EXPECT_FALSE(overlap(word, (*band)[j]))
                        << word.text.toStdString() << " lies over "
                        << (*band)[j].text.toStdString();
                }
            }
        }
        const QStringList header = linesOf(bands.header);
        EXPECT_TRUE(reads(header, layout.title)) << header.join(u'|').toStdString();
        EXPECT_TRUE(reads(header, u"Quillet for Velnix"_qs)) << header.join(u'|').toStdString();
        const QStringList footer = linesOf(bands.footer);
        EXPECT_TRUE(reads(footer, kFormat(u"Page 1 of %d", pdf.pages)))
            << footer.join(u'|').toStdString();
        if (layout.roomy) {
            const QRectF title = pdf.word(0, layout.title.section(u' ', 0, 0)).box;
            const QRectF last = pdf.word(0, layout.title.section(u' ', -1)).box;
            EXPECT_NEAR((title.left() + last.right()) / 2, page.center().x(), 2.0);
        }
    }
}

}  // namespace
