// The data grid's rows handed out: CSV files, the clipboard's text and HTML
// table, and the debug dump.

#include "grid/clipboardformats.h"
#include "grid/delimitedtext.h"
#include "mygridfixture.h"
#include "settings/wholefile.h"
#include "support/fullfilesystem.h"
#include "support/urlcatcher.h"

#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QRegularExpression>

#include <numeric>

namespace {

// An unreadable or missing file yields an empty string, so the comparisons fail instead of the
// test stopping.
QString fileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class MyGridExportTest : public MyGridTest {
protected:
    // Every test writes the same name in the temp folder, so each save replaces the previous one.
    QString csvPath() const { return tempFolder() + QStringLiteral("/grid.csv"); }
};

TEST_F(MyGridExportTest, FileFieldsAreQuotedWithLineBreaksFlattened) {
    // "&#13;&#10;" puts a CR LF inside the second cell. The file flattens it to one space, giving
    // "one two".
    ASSERT_TRUE(load(GridXml({{"a", "A", ""}, {"b", "B", "[S]"}},
                             {{"say &quot;hi&quot;", "one&#13;&#10;two"}, {"x,y", "z"}})));
    // The first flag false writes all shown rows, and the second false leaves out hidden columns.
    // 1 means the save succeeded.
    ASSERT_EQ(grid->SaveAsCSV(false, false, csvPath()), 1);
    // The load sorts the rows: the header first, then either order.
    QStringList lines = fileText(csvPath()).split(u'\n');
    // Files quote every field, the header too, and end lines with a bare "\n".
    EXPECT_EQ(lines.takeFirst(), u"\"A\",\"B\"");
    EXPECT_EQ(lines.takeLast(), u"") << "every line ends";
    // Sorting the data lines makes the check independent of the order the load sorted them into.
    lines.sort();
    EXPECT_EQ(lines, QStringList({u"\"say \"\"hi\"\"\",\"one two\""_qs, u"\"x,y\",\"z\""_qs}));
}

TEST_F(MyGridExportTest, HiddenColumnsOnlyWhenAskedAndHiddenRowsNever) {
    ASSERT_TRUE(load(GridXml({{"name", "Name", ""}, {"secret", "Secret", "[H]"}},
                             {{"alpha", "s1"}, {"beta", "s2"}})));
    // Only the row matching "beta" stays shown; alpha is hidden, and no output below may contain
    // it.
    grid->FilterRows(u"beta"_qs, CMyGrid::kFilterHide);
    struct Case {
        bool hidden;
        QString file;
    };
    const Case cases[] = {
        {false, u"\"Name\"\n\"beta\"\n"_qs},
        {true, u"\"Name\",\"Secret\"\n\"beta\",\"s2\"\n"_qs},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(grid->SaveAsCSV(false, c.hidden, csvPath()), 1);
        EXPECT_EQ(fileText(csvPath()), c.file) << c.hidden;
    }
    ExportRows rows;
    // With the second flag true the collected rows start with the header line "Name". The collect
    // with both flags false further down gives no header.
    grid->CollectRows(false, true, rows);
    // Clipboard text ends rows with CR LF and quotes no field here, since neither text holds a
    // comma, quote or line break.
    EXPECT_EQ(CMyGrid::BuildCsvText(rows), "Name\r\nbeta\r\n");
    // Selected but hidden is not copied either.
    grid->SetSelectedRange(1, 0, grid->GetRowCount() - 1, grid->GetColumnCount() - 1);
    EXPECT_EQ(grid->ClipboardData(true)->text(), u"Name\r\nbeta\r\n");
}

// A locked column is never selected, so the selected rows are found over
// every column, not by one.
TEST_F(MyGridExportTest, SelectedRowsBesideALockedColumnAreWritten) {
    // "[LOCKED]" turns the key column into a fixed column, as the next assertion checks.
    ASSERT_TRUE(load(GridXml({{"key", "Key", "[LOCKED]"}, {"name", "Name", ""}},
                             {{"k1", "alpha"}, {"k2", "beta"}, {"k3", "gamma"}})));
    ASSERT_EQ(grid->GetFixedColumnCount(), 1);
    const int nameCol = grid->FindColumnByName(u"name"_qs);
    for (const QString& name : {u"beta"_qs, u"gamma"_qs}) {
        const int row = grid->FindRowByText(nameCol, name);
        ASSERT_GT(row, 0);
        // Only the name cells get CELL_SELECTED. The key cells stay unselected, and the rows must
        // still be found.
        grid->SetItemState(row, nameCol, grid->GetItemState(row, nameCol) | CELL_SELECTED);
    }
    // The first flag true writes only the selected rows, so three lines are expected: the header,
    // beta and gamma.
    ASSERT_EQ(grid->SaveAsCSV(true, false, csvPath()), 1);
    const QStringList lines = fileText(csvPath()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    // The header and each written row still carry the key column even though no key cell was
    // selected.
    EXPECT_TRUE(lines[0].contains(u"\"Key\"") && lines[0].contains(u"\"Name\""));
    EXPECT_EQ(lines.filter(u"\"beta\""_qs).size(), 1);
    EXPECT_EQ(lines.filter(u"\"gamma\""_qs).size(), 1);
}

TEST_F(MyGridExportTest, AnUnwritableTargetKeepsTheOldFileAndSaysSo) {
    ASSERT_TRUE(load(GridXml({{"name", "Name", ""}}, {{"alpha"}})));
    ASSERT_EQ(WriteStringToFile(csvPath(), u"old"_qs), 1);
    // Write permission is removed from the folder. The probe checks whether that really stops
    // writing, since root is not stopped, and the failure checks run only when it does.
    ASSERT_TRUE(QFile::setPermissions(tempFolder(), QFile::ReadOwner | QFile::ExeOwner));
    const bool writable = QFile(tempFolder() + u"/probe"_qs).open(QIODevice::WriteOnly);
    if (!writable) {
        // A failed save returns 0, leaves the earlier "old" content in place and shows a popup
        // naming the path.
        EXPECT_EQ(grid->SaveAsCSV(false, false, csvPath()), 0);
        EXPECT_EQ(fileText(csvPath()), u"old");
        ASSERT_FALSE(ui.popups.empty());
        EXPECT_EQ(ui.popups.back().text, u"Failed to save grid data in: "_qs + csvPath());
    }
    // Write permission comes back first, so in the next step only the missing folder can make the
    // save fail.
    QFile::setPermissions(tempFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Running as root writes anyway: a target inside a missing folder fails too.
    const QString missing = tempFolder() + u"/none/grid.csv"_qs;
    EXPECT_EQ(grid->SaveAsCSV(false, false, missing), 0);
    EXPECT_EQ(ui.popups.back().text, u"Failed to save grid data in: "_qs + missing);
}

// On a full disk the export fails as a whole: the file it would replace
// stays as it was, and the user is told.
TEST_F(MyGridExportTest, AFullDiskKeepsTheOldExportAndSaysSo) {
    const QString folder = tempFolder() + u"/full"_qs;
    FullFileSystem disk(folder);
    if (!disk.IsMounted()) {
        GTEST_SKIP() << disk.SkipReason().toStdString();
    }
    ASSERT_TRUE(load(GridXml({{"name", "Name", ""}}, {{"alpha"}, {"beta"}})));
    const QString path = folder + u"/grid.csv"_qs;
    // The first save, made while the disk still has room, provides the old file that the failed
    // export must leave untouched.
    ASSERT_EQ(grid->SaveAsCSV(false, false, path), 1);
    const QString old = fileText(path);
    ASSERT_FALSE(old.isEmpty());
    ASSERT_TRUE(disk.Fill());

    // Both flags true asks for different content than the first save. The unchanged file therefore
    // shows that nothing of the new export was written over it.
    EXPECT_EQ(grid->SaveAsCSV(true, true, path), 0);
    EXPECT_EQ(fileText(path), old);
    ASSERT_FALSE(ui.popups.empty());
    EXPECT_EQ(ui.popups.back().text, u"Failed to save grid data in: "_qs + path);
}

// Large exports are built and encoded a piece at a time: no row may be lost,
// cut or garbled where one piece ends and the next begins.
TEST_F(MyGridExportTest, ExportsOfManyPiecesArriveWhole) {
    constexpr int kRows = 5000;
    // The vector is reserved up front so it never reallocates while rows holds constData pointers
    // into its elements.
    std::vector<QByteArray> texts;
    texts.reserve(2 * kRows);
    std::vector<std::vector<const char*>> rows;
    QStringList fileLines;
    QStringList clipboardLines;
    QStringList htmlRows;
    for (int i = 0; i < kRows; ++i) {
        const QByteArray number = QByteArray::number(i);
        // Each row has a comma plus characters beyond ASCII in the name, and XML entities for
        // quotes, a line break and "<&>" in the note, so a piece boundary can fall inside a
        // multi-byte character or an escape.
        texts.push_back("r" + number + " Z\xc3\xbcrich, \xe2\x82\xac");
        texts.push_back("say &quot;hi&quot;&#10;\xf0\x9d\x84\x9e " + number + " &lt;&amp;&gt;");
        rows.push_back({texts[texts.size() - 2].constData(), texts.back().constData()});
        const QString name = QString::fromUtf8("r" + number + " Z\xc3\xbcrich, \xe2\x82\xac");
        const QString note = QString::fromUtf8("\xf0\x9d\x84\x9e " + number + " <&>");
        // The file quotes every field, doubles the inner quotes and flattens the note's line break
        // to a space.
        fileLines << u"\""_qs + name + u"\",\"say \"\"hi\"\" "_qs + note + u"\""_qs;
        // The clipboard quotes the name for its comma and the note for its quotes, and keeps the
        // line break as CR LF inside the quotes.
        clipboardLines << u"\""_qs + name + u"\",\"say \"\"hi\"\"\r\n"_qs + note + u"\""_qs;
        // HTML leaves quotes raw and escapes the rest. note.chopped(3) drops the raw "<&>" so that
        // its escaped form "&lt;&amp;&gt;" can follow.
        htmlRows << u"<tr><td nowrap >"_qs + name + u"</td> <td nowrap >say \"hi\"\r\n"_qs +
                        note.chopped(3) + u"&lt;&amp;&gt;</td> </tr>"_qs;
    }
    ASSERT_TRUE(load(GridXml({{"name", "Name", ""}, {"note", "Note", ""}}, rows)));
    fileLines.sort();
    clipboardLines.sort();
    htmlRows.sort();

    ASSERT_EQ(grid->SaveAsCSV(false, false, csvPath()), 1);
    const QString file = fileText(csvPath());
    // More than twice kPieceCharacters guarantees at least two boundaries between pieces.
    ASSERT_GT(file.size(), 2 * Utf8Pieces::kPieceCharacters);
    QStringList lines = file.split(u'\n');
    EXPECT_EQ(lines.takeFirst(), u"\"Name\",\"Note\"");
    EXPECT_EQ(lines.takeLast(), u"");
    lines.sort();
    EXPECT_EQ(lines, fileLines);

    ExportRows collected;
    grid->CollectRows(false, false, collected);
    const QString text = QString::fromUtf8(CMyGrid::BuildCsvText(collected));
    // A line break inside a quoted field stays; each row starts with "r.
    lines = text.split(QRegularExpression(u"\r\n(?=\"r|$)"_qs));
    EXPECT_EQ(lines.takeLast(), u"");
    lines.sort();
    EXPECT_EQ(lines, clipboardLines);

    QByteArray html("<p>");
    CMyGrid::AppendHtmlTable(collected, html);
    QString table = QString::fromUtf8(html);
    // The table is appended after the "<p>" already in the buffer, which must survive.
    ASSERT_TRUE(table.startsWith(u"<p><table border=0>")) << "appended after what was there";
    ASSERT_TRUE(table.endsWith(u"</table>"));
    // sliced(19) drops "<p><table border=0>" (3 + 16 characters) and chopped(8) drops "</table>".
    // The lookbehind splits after each "</tr>" and keeps the tag on its row.
    lines = table.sliced(19).chopped(8).split(QRegularExpression(u"(?<=</tr>)"_qs),
                                              Qt::SkipEmptyParts);
    lines.sort();
    EXPECT_EQ(lines, htmlRows);
}

// One row of a plain grid control holding the texts with those formats,
// handed out with the quoting its columns ask for.
class ExportRowFixture {
public:
    // quote sets the column's forced quoting, and format is given to SetItemFormat for that cell.
    struct Cell {
        const char16_t* text;
        bool quote;
        unsigned format;
    };
    explicit ExportRowFixture(std::initializer_list<Cell> cells) {
        m_grid.SetRowCount(1);
        m_grid.SetColumnCount(static_cast<int>(cells.size()));
        std::vector<ExportRows::Column> columns;
        int col = 0;
        for (const Cell& cell : cells) {
            m_grid.SetItemText(0, col, QString::fromUtf16(cell.text));
            m_grid.SetItemFormat(0, col, cell.format);
            columns.push_back({col++, cell.quote});
        }
        // The export covers row 0 only, with one column per cell in the order given.
        rows = ExportRows(m_grid, {0}, std::move(columns));
    }
    ExportRows rows;

private:
    CGridCtrl m_grid;
};

TEST_F(MyGridExportTest, ClipboardTextQuotesWhatWouldSplitARow) {
    // Only "text" is quoted on request. "1,234", the doubled quotes and the CR LF are quoted
    // because each would otherwise split a field or a row, and "plain" stays bare.
    const ExportRowFixture row{{u"plain", false, 0}, {u"text", true, 0}, {u"1,234", false, 0},
                               {u"say \"hi\"", false, 0}, {u"a\r\nb", false, 0}};
    EXPECT_EQ(QString::fromUtf8(CMyGrid::BuildCsvText(row.rows)),
              u"plain,\"text\",\"1,234\",\"say \"\"hi\"\"\",\"a\r\nb\"\r\n");
}

// Each cell is encoded once for both formats, plain ASCII without the
// encoder: what a format treats specially must be found wherever it sits,
// also after the first character beyond ASCII.
TEST_F(MyGridExportTest, ClipboardFormatsFindSpecialsBeyondAscii) {
    struct Case {
        const char16_t* text;
        unsigned format;
        QByteArray csv;
        QByteArray html;
    };
    const Case cases[] = {
        {u"", 0, "", "<td nowrap ></td> "},
        {u"Zürich, CH", 0, "\"Z\xc3\xbcrich, CH\"", "<td nowrap >Z\xc3\xbcrich, CH</td> "},
        {u"€ \"x\"", 0x2, "\"\xe2\x82\xac \"\"x\"\"\"",
         "<td nowrap  align=right >\xe2\x82\xac \"x\"</td> "},
        {u"\U0001D11E<b>&", 0x3, "\xf0\x9d\x84\x9e<b>&",
         "<td nowrap  align=right  align=center >\xf0\x9d\x84\x9e&lt;b&gt;&amp;</td> "},
        {u"é\r\nà", 0x1, "\"\xc3\xa9\r\n\xc3\xa0\"",
         "<td nowrap  align=center >\xc3\xa9\r\n\xc3\xa0</td> "},
        // Half a pair: the replacement character, never joined with what
        // follows.
        {u"x\xD800", 0, "x\xef\xbf\xbd", "<td nowrap >x\xef\xbf\xbd</td> "},
    };
    for (const Case& c : cases) {
        // Each case is a one-cell row, so the CSV is the field plus the row's CR LF and the HTML
        // is one cell inside one row.
        const ExportRowFixture row{{c.text, false, c.format}};
        const std::string name = QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(CMyGrid::BuildCsvText(row.rows), c.csv + "\r\n") << name;
        QByteArray html;
        CMyGrid::AppendHtmlTable(row.rows, html);
        EXPECT_EQ(html, "<table border=0><tr>" + c.html + "</tr></table>") << name;
    }
}

// The formats make room for the rest of a copy at the rate of its first
// rows: rows that grow far longer after those, or shrink, must still
// arrive whole, also past the size at which a block asks for large pages.
TEST_F(MyGridExportTest, ClipboardRowsOfChangingLengthArriveWhole) {
    struct Case {
        const char* name;
        int shortRows;
        int longRows;
        bool longFirst;
    };
    const Case cases[] = {
        {"short rows, then rows 100 times longer", 300, 3000, false},
        {"long rows, then short ones", 300, 300, true},
    };
    for (const Case& c : cases) {
        const int rowCount = c.shortRows + c.longRows;
        CGridCtrl plain;
        plain.SetRowCount(rowCount);
        plain.SetColumnCount(1);
        QByteArray csv;
        QByteArray html = "<table border=0>";
        for (int row = 0; row < rowCount; ++row) {
            // isLong is true when the row lies on the long side of longRows. With longFirst false,
            // rows 0 to 2999 end in "s" and rows 3000 to 3299 carry 2000 x's. With longFirst true,
            // rows 0 to 299 are long and rows 300 to 599 short.
            const bool isLong = (row < c.longRows) == c.longFirst;
            const QByteArray text = QByteArray::number(row) + (isLong ? QByteArray(2000, 'x') : "s");
            plain.SetItemText(row, 0, QString::fromLatin1(text));
            csv += text + "\r\n";
            html += "<tr><td nowrap >" + text + "</td> </tr>";
        }
        // iota fills 0 to rowCount - 1, so every row is exported in its grid order.
        std::vector<int> rows(static_cast<size_t>(rowCount));
        std::iota(rows.begin(), rows.end(), 0);
        // The single column 0 has no forced quoting, and no text has a comma, so the CSV is the
        // bare texts.
        const ExportRows collected(plain, std::move(rows), {{0, false}});
        EXPECT_EQ(CMyGrid::BuildCsvText(collected), csv) << c.name;
        QByteArray built;
        CMyGrid::AppendHtmlTable(collected, built);
        EXPECT_EQ(built, html + "</table>") << c.name;
    }
}

TEST_F(MyGridExportTest, HtmlTableAlignsAndEscapes) {
    const ExportRowFixture row{{u"<b>&", false, 0x2}, {u"c", false, 0x1}};
    QByteArray html;
    CMyGrid::AppendHtmlTable(row.rows, html);
    EXPECT_EQ(html,
              "<table border=0><tr><td nowrap  align=right >&lt;b&gt;&amp;</td> "
              "<td nowrap  align=center >c</td> </tr></table>");
    // Bytes 33, 66, 99 from low to high come out in reverse order as "#996633".
    EXPECT_EQ(CMyGrid::ColorToHtml(0x00336699), u"#996633");
}

TEST_F(MyGridExportTest, HtmlFormatOffsetsCountUtf8Bytes) {
    for (const QString& fragment : {u"<table></table>"_qs, u"<td>Zürich €</td>"_qs}) {
        // The offsets are counted in bytes of the fragment's UTF-8. "Zürich €" has more bytes than
        // characters, so counting characters would shift both end fields.
        const QByteArray block = BuildHtmlFormatBlock(fragment.toUtf8());
        const qsizetype n = fragment.toUtf8().size();
        const auto field = [&block](const char* name) {
            const qsizetype at = block.indexOf(name) + qstrlen(name);
            // Each field is read as the 8 characters after its name.
            return block.mid(at, 8).toLongLong();
        };
        EXPECT_EQ(field("StartHTML:"), 97);
        EXPECT_EQ(field("StartFragment:"), 111);
        // Only the end fields move with the fragment, by its n bytes. The start fields and the
        // headers before the fragment stay fixed.
        EXPECT_EQ(field("EndFragment:"), 136 + n);
        EXPECT_EQ(field("EndHTML:"), 172 + n);
        EXPECT_EQ(block.size(), 172 + n);
        EXPECT_TRUE(block.mid(97).startsWith("<html>"));
        EXPECT_TRUE(block.mid(111).startsWith("<!--StartFragment -->"));
        EXPECT_TRUE(block.mid(136 + n).startsWith("<!--EndFragment-->"));
    }
}

TEST_F(MyGridExportTest, CopyPutsTextAndHtmlOfTheSelectedRows) {
    ASSERT_TRUE(load(
        GridXml({{"name", "Name", ""}, {"note", "Note", "[S]"}}, {{"a&lt;b", "x"}, {"c", "y,z"}})));
    // With nothing selected, only the header is copied. The "[S]" column's head is quoted and the
    // other is not.
    grid->CopyToClipboard(true);
    const QMimeData* headerOnly = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(headerOnly, nullptr);
    EXPECT_EQ(headerOnly->text(), u"Name,\"Note\"\r\n");

    grid->SetSelectedRange(1, 0, 2, 1);
    grid->CopyToClipboard(false);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QStringList lines = data->text().split(u"\r\n"_qs);
    EXPECT_EQ(lines.takeLast(), u"") << "every row ends";
    lines.sort();
    // "a&lt;b" loads as "a<b": the text keeps the character, and the HTML escapes it back.
    EXPECT_EQ(lines, QStringList({u"a<b,\"x\""_qs, u"c,\"y,z\""_qs}));
    EXPECT_TRUE(data->html().contains(u"<td nowrap >a&lt;b</td>"));
    EXPECT_TRUE(data->html().startsWith(u"<html><body>"));
    // No NUL character may follow the text.
    EXPECT_FALSE(data->text().contains(QChar(0)));
}

TEST_F(MyGridExportTest, DebugDumpIsATextFileOpenedByTheDesktop) {
    ASSERT_TRUE(load(GridXml({{"name", "Name", ""}, {"secret", "Secret", "[H]"}}, {{"a", "b"}})));
    // The catcher records the file URLs passed to be opened, so the dump's path can be read back.
    UrlCatcher catcher({u"file"_qs});
    grid->OnDebugGrid();
    ASSERT_EQ(catcher.urls.size(), 1);
    const QString path = catcher.urls[0].toLocalFile();
    EXPECT_TRUE(path.endsWith(u".txt"));
    const QString dump = fileText(path);
    EXPECT_TRUE(dump.startsWith(u"CMyGrid::OnDebugGrid()...\n\n"));
    EXPECT_TRUE(dump.contains(u"[MAIN GRID]"));
    EXPECT_TRUE(dump.contains(u"This is how the XML Columns are mapped to Grid Columns:\n"));
    // Each mapping line shows the XML column's number, its name, the grid column's number and the
    // heading.
    EXPECT_TRUE(dump.contains(
        u"|       1 | name            |       1 | Name                 |                      |"));
}

}  // namespace
