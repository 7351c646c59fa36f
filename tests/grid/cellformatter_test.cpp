// The cell formatter's tokens: display text, value kind and sort value,
// alignment, header against data cells, row colours; and CompareCells.

#include "grid/cellformatter.h"
#include "framework/klog.h"
#include "gridctrl/gridcell.h"
#include "gridctrl/gridfixture.h"
#include "mygridfixture.h"
#include "settings/datetimeformat.h"
#include "support/temphome.h"

#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>

namespace {

// Gathers one formatted cell: the grid item the formatter filled and, when it stored one, the
// value it attached to the item. kind() gives 0 when the formatter attached no value, as plain
// tokens such as [L] and [C] do.
struct Formatted {
    GridItemInfo item;
    std::optional<CellValue> value;
    QString text() const { return item.strText; }
    std::uint32_t kind() const { return value ? value->kind : 0u; }
};

}  // namespace

// Each test formats cells in its own temporary home, with logging started there and the time zone
// fixed. This keeps clock and date tokens from depending on the machine the test runs on.
class CellFormatterTest : public TempHomeTest {
protected:
    void SetUp() override {
        TempHomeTest::SetUp();
        kInit(QStringLiteral("grid"), tempFolder() + QStringLiteral("/f.log"),
              tempFolder() + QStringLiteral("/f.dbg"), 0);
        // The caller's TZ is saved before it is replaced, so TearDown can put it back. An unset TZ
        // is saved as empty, and setZone then unsets it again.
        m_savedTz = qgetenv("TZ");
        setZone("UTC0");
    }
    void TearDown() override {
        setZone(m_savedTz);
        TempHomeTest::TearDown();
    }
    static void setZone(const QByteArray& zone) {
        if (zone.isEmpty()) {
            qunsetenv("TZ");
        } else {
            qputenv("TZ", zone);
        }
        // tzset makes the C library read TZ again. Without this call, a zone changed in the middle
        // of a test would not reach the local-time conversions.
        tzset();
    }

    // Formats one cell through a column that carries only the given tokens. The column is cleared
    // first, so tokens from an earlier call cannot leak in. Row 1 is a data row and row 0 is the
    // header row.
    Formatted format(const char* props, const QString& text, int row = 1, unsigned flags = 0,
                     CMyGrid* grid = nullptr) {
        m_column.Clear();
        m_column.AppendProps(QString::fromUtf8(props));
        Formatted result;
        result.item.row = row;
        QString raw = text;
        // The value the formatter attaches is read back from the item's lParam word and then
        // deleted. The word is then zeroed, so no value outlives the call and each test owns only
        // its copy in Formatted.
        EXPECT_EQ(FormatCell(m_column, result.item, raw, m_style, flags, grid), 1);
        CellValue value;
        if (ReadCellValueWord(result.item.lParam, value)) {
            result.value = value;
        }
        DeleteCellValueWord(result.item.lParam);
        result.item.lParam = 0;
        return result;
    }

    GridColumn m_column;
    CellFormatStyle m_style;
    QByteArray m_savedTz;
};

TEST_F(CellFormatterTest, ValueTokensOfDataCells) {
    struct Case {
        const char* props;
        const char16_t* raw;
        const char16_t* shown;
        std::uint32_t kind;
        qint64 integer;
        unsigned alignment;
    };
    // Worked rows: [BYTES] 3072 is exactly 3×1024 and shows "3 KB", while 1536 stays in bytes.
    // [ET] "0-1:2:3" is 3600+120+3 = 3723 seconds. "2-26:00:00" is 2×86400 + 26×3600 = 266400, and
    // the 26 hours carry into the day to show 3-02:00:00. [DS] 46800 is 13×3600, shown as 01:00
    // PM. [MODE] 16877 is octal 40755.
    const std::vector<Case> cases = {
        {"[BYTES]", u"1536", u"1536 B", 'I', 1536, DT_RIGHT},
        {"[BYTES]", u"3072", u"3 KB", 'I', 3072, DT_RIGHT},
        {"[BYTES]", u"", u"", 'I', 0, DT_RIGHT},
        {"[KBYTES]", u"1", u"1024 B", 'I', 1, DT_RIGHT},
        {"[KBYTES]", u"2048", u"2 MB", 'I', 2048, DT_RIGHT},
        {"[SECS]", u"0", u"1 sec", 'I', 0, DT_CENTER},
        {"[DEVSP]", u"0", u" ", 'I', 0, DT_CENTER},
        {"[DEVSP]", u"1000000:512000", u"1M:512K", 'I', 1000000, DT_CENTER},
        {"[N]", u"42", u"42", 'I', 42, DT_RIGHT},
        {"[N]", u"n/a", u"n/a", 'C', 0x0FFFFFFFFFFFFFFFLL, DT_RIGHT},
        {"[MODE]", u"16877", u"drwxr-xr-x-", 'I', 16877, DT_CENTER},
        {"[ET]", u"0-1:2:3", u"01:02:03", 'I', 3723, DT_LEFT},
        {"[ET]", u"2-26:00:00", u"3-02:00:00", 'I', 266400, DT_LEFT},
        {"[CASE]", u"Abc", u"Abc", 'C', 0, DT_LEFT},
        {"[L]", u"plain", u"plain", 0, 0, DT_LEFT},
        {"[R][N]", u"7", u"7", 'I', 7, DT_RIGHT},
        {"[C]", u"mid", u"mid", 0, 0, DT_CENTER},
        {"[DS]", u"46800", u"01:00 PM", 'I', 46800, DT_LEFT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.props) + " " + QString::fromUtf16(c.raw).toStdString());
        const Formatted f = format(c.props, QString::fromUtf16(c.raw));
        EXPECT_EQ(f.text(), QStringView(c.shown));
        EXPECT_EQ(f.kind(), c.kind);
        // The integer is checked for every integer cell. For a text cell it is checked only when
        // the case gives one, as the n/a sort value for [N] does.
        if (f.value && c.kind == 'I') {
            EXPECT_EQ(f.value->integer, c.integer);
        }
        if (f.value && c.kind == 'C' && c.integer != 0) {
            EXPECT_EQ(f.value->integer, c.integer);
        }
        // Every data cell is vertically centred, whatever its horizontal alignment.
        EXPECT_EQ(f.item.nFormat & (DT_CENTER | DT_RIGHT), c.alignment);
        EXPECT_EQ(f.item.nFormat & DT_VCENTER, unsigned(DT_VCENTER));
    }
}

TEST_F(CellFormatterTest, RealTokensAndNonNumbers) {
    // A negative poll rate shows as its magnitude with an asterisk. Its real value sorts just
    // below the plain rate of the same size.
    const Formatted poll = format("[POLLRATE]", QStringLiteral("-5"));
    EXPECT_EQ(poll.text(), u"5 min*");
    EXPECT_EQ(poll.kind(), std::uint32_t('D'));
    const Formatted plain = format("[POLLRATE]", QStringLiteral("5"));
    EXPECT_LT(poll.value->real, plain.value->real);  // sorts just before a plain 5

    const Formatted real = format("[D]", QStringLiteral("2.5"));
    EXPECT_EQ(real.kind(), std::uint32_t('D'));
    EXPECT_DOUBLE_EQ(real.value->real, 2.5);
    // Text that is not a number turns a [D] cell into a text cell, and its real value is set to
    // the large constant checked here.
    const Formatted notReal = format("[D]", QStringLiteral("none"));
    EXPECT_EQ(notReal.kind(), std::uint32_t('C'));
    EXPECT_DOUBLE_EQ(notReal.value->real, 1152921504606846976.0);

    const Formatted hours = format("[DATAHOURS]", QStringLiteral("1"));
    EXPECT_EQ(hours.text(), FormatSeconds(3600, 1));
    const Formatted mins = format("[MINS]", QStringLiteral("2"));
    EXPECT_EQ(mins.text(), FormatSeconds(120, 2));
}

TEST_F(CellFormatterTest, AddressesIconsAndDates) {
    // Address sort text gives two hex digits to each part and four to the port: 10 is 0A and 80 is
    // 0050. In the table, 999 and 300 are capped at FF, while negative or non-numeric parts and
    // empty parts give 00. A fifth part fills the port place, and later parts are dropped. A port
    // of 65536 gives the five digits 10000, and a port of -1 gives FFFFFFFF.
    const Formatted address = format("[IP]", QStringLiteral("10.0.0.1:80"));
    EXPECT_EQ(address.kind(), std::uint32_t('S'));
    EXPECT_EQ(address.value->SortText(), u"0A0000010050");
    const struct {
        const char16_t* text;
        const char16_t* key;
    } keys[] = {
        {u"999.1", u"FF0100000000"},
        {u"", u"000000000000"},
        {u"::", u"000000000000"},
        {u"192.168.1.254", u"C0A801FE0000"},
        {u" 1 . 2 .3.4: 65536", u"0102030410000"},
        {u"-1.300.a.4:-1", u"00FF0004FFFFFFFF"},
        {u"1.2.3.4.5.6", u"010203040005"},
        {u"1..3", u"010003000000"},
    };
    for (const auto& [text, key] : keys) {
        EXPECT_EQ(MakeAddressSortKey(text), QStringView(key))
            << QStringView(text).toString().toStdString();
    }

    // The style's image indices are set so the icon checks can tell a folder from a file. Text
    // ending in a slash counts as a folder: its sort text gains a "!!" prefix, and its background
    // stays the default.
    m_style.folderImage = 2;
    m_style.fileImage = 1;
    const Formatted folder = format("[L][ICON]", QStringLiteral("logs/"));
    EXPECT_EQ(folder.value->SortText(), u"!!logs/");
    EXPECT_EQ(folder.item.iImage, 2);
    EXPECT_TRUE(folder.item.crBkClr.IsDefault());
    EXPECT_EQ(format("[ICON]", QStringLiteral("a.txt")).item.iImage, 1);

    // A negative [U] value keeps -5 as its integer but shows the same text as the large value
    // given here. Zero shows as "0".
    const Formatted negative = format("[U]", QStringLiteral("-5"));
    const Formatted shownInstead = format("[U]", QStringLiteral("2082690000"));
    EXPECT_EQ(negative.text(), shownInstead.text());
    EXPECT_EQ(negative.value->integer, -5);
    EXPECT_EQ(format("[U]", QStringLiteral("0")).text(), u"0");
}

TEST_F(CellFormatterTest, HeaderCellsAreAlignedAndColouredButNotRewritten) {
    // Row 0 is a header. There [BYTES] leaves "Size" as it is, and [R] adds bottom alignment. The
    // warning flag is ignored, because header colours always apply.
    const Formatted head = format("[BYTES][R]", QStringLiteral("Size"), 0, kRowWarning);
    EXPECT_EQ(head.text(), u"Size");
    EXPECT_EQ(head.item.nFormat & (DT_RIGHT | DT_BOTTOM), unsigned(DT_RIGHT | DT_BOTTOM));
    EXPECT_EQ(head.item.crBkClr, m_style.headBack);
    EXPECT_EQ(head.item.crFgClr, m_style.headFore);
    // A header's "<br>" becomes a CR LF line break, and the cell is set to break words.
    const Formatted twoLines = format("", QStringLiteral("Two<br>lines"), 0);
    EXPECT_EQ(twoLines.text(), u"Two\r\nlines");
    EXPECT_NE(twoLines.item.nFormat & DT_WORDBREAK, 0u);
}

TEST_F(CellFormatterTest, RowFlagsColourDataCellsAndFillEmptyOnes) {
    struct Case {
        unsigned flags;
        GridColour back;
        GridColour fore;
    };
    const std::vector<Case> cases = {
        {0, m_style.cellBack, m_style.cellFore},
        {kRowDisabled, m_style.disabledBack, m_style.disabledFore},
        {kRowInactive, m_style.disabledBack, m_style.disabledFore},
        {kRowHighlighted, m_style.highlightedBack, m_style.highlightedFore},
        {kRowWarning, m_style.warningBack, m_style.warningFore},
        {kRowError, m_style.errorBack, m_style.errorFore},
    };
    CMyGrid grid;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // An empty data cell becomes a single space when any row flag is set and stays empty with
        // no flag. Each flag picks its own back and fore colour from the style; disabled and
        // inactive share one pair.
        const Formatted f = format("", {}, 1, c.flags, &grid);
        EXPECT_EQ(f.item.crBkClr, c.back);
        EXPECT_EQ(f.item.crFgClr, c.fore);
        EXPECT_EQ(f.text(), c.flags != 0 ? u" " : u"");
    }
    // A flag name maps to its flag bit. An unknown name or an empty one gives 0.
    EXPECT_EQ(GridRowFlagsOf(u"warning"), unsigned(kRowWarning));
    EXPECT_EQ(GridRowFlagsOf(u"x"), 0u);
    EXPECT_EQ(GridRowFlagsOf(u""), 0u);
}

TEST_F(CellFormatterTest, ClockTokensGiveWayToRightAlignment) {
    // With [R] present, the clock token leaves the raw text alone. Without it, 3600 seconds shows
    // as 01:00 under the %H:%M format in the UTC0 zone set up earlier.
    m_style.timeFormat = QStringLiteral("%H:%M");
    const Formatted right = format("[R][TIME]", QStringLiteral("3600"));
    EXPECT_EQ(right.text(), u"3600");
    EXPECT_NE(right.item.nFormat & DT_RIGHT, 0u);
    const Formatted clock = format("[TIME]", QStringLiteral("3600.5"));
    EXPECT_EQ(clock.text(), u"01:00");
    EXPECT_EQ(clock.value->integer, 36000);
    const Formatted job = format("[JOBTIME]", QStringLiteral("3660.1"));
    EXPECT_EQ(job.text(), u"01:01 TZ");
    EXPECT_EQ(job.value->integer, 61 * 600 + 591);
}

TEST_F(CellFormatterTest, CompareCellsBothWays) {
    struct Pair {
        const char* props;
        const char16_t* a;
        const char16_t* b;
        int expected;  // sign of A against B
    };
    // 2147483648 is outside the 32-bit int range, so the [BYTES] pair checks that values compare
    // at full width. [CASE] compares case-sensitively, so "a" sorts after "B", while a column
    // without tokens puts "a" first. A folder sorts before a file in both directions.
    const std::vector<Pair> pairs = {
        {"[BYTES]", u"2147483648", u"536870912", 1},
        {"[N]", u"10", u"9", 1},
        {"[N]", u"5", u"n/a", -1},
        {"[ICON]", u"zeta/", u"alpha", -1},
        {"[ICON]", u"alpha", u"zeta/", 1},
        {"[IP]", u"10.0.0.2", u"9.0.0.1", 1},
        // A port of more than four digits makes a longer sort text, which
        // compares against the twelve digits of the others as text does.
        {"[IP]", u"10.0.0.1:65536", u"10.0.0.1:80", 1},
        {"[IP]", u"10.0.0.2", u"10.0.0.1:65536", 1},
        {"[CASE]", u"a", u"B", 1},
        {"", u"a", u"B", -1},
        {"[D]", u"1.5", u"1.5", 0},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(std::string(p.props) + " " + QString::fromUtf16(p.a).toStdString());
        // The formatter's own value word was deleted in format, so each cell gets a new word
        // holding a copy of the value, or 0 when there is none. Both words are freed after the
        // comparisons.
        auto cellOf = [&](const char16_t* text) {
            auto cell = std::make_unique<CGridCell>();
            Formatted f = format(p.props, QString::fromUtf16(text));
            cell->SetText(f.text());
            cell->SetData(f.value ? MakeCellValueWord(CellValue(*f.value)) : 0);
            return cell;
        };
        const auto a = cellOf(p.a);
        const auto b = cellOf(p.b);
        const int forward = CompareCells(a.get(), b.get(), 0);
        EXPECT_EQ((forward > 0) - (forward < 0), p.expected);
        // The reverse direction is checked for every token except [N].
        if (p.props != std::string("[N]")) {
            const int backward = CompareCells(b.get(), a.get(), 0);
            EXPECT_EQ((backward > 0) - (backward < 0), -p.expected);
        }
        DeleteCellValueWord(a->GetData());
        DeleteCellValueWord(b->GetData());
    }
    // Two null cells compare as equal.
    EXPECT_EQ(CompareCells(nullptr, nullptr, 0), 0);
}

// Packed heads only shorten compares: every pair of keys of a sort compares
// as it does without them, so the sort's order stays what users know.
TEST(CellSortHeads, KeysCompareAsTheirTextsDoWithAndWithoutHeads) {
    // The texts mix case, shared prefixes, long runs of digits, and non-ASCII letters, so some
    // heads are equal and leave the decision to the full text.
    const std::vector<QString> texts = {u"node-1.example.net"_qs,
                                        u"node-10.example.net"_qs,
                                        u"NODE-100.example.net"_qs,
                                        u"node-12345678.b"_qs,
                                        u"node-12345678.a"_qs,
                                        u"node-"_qs,
                                        u"Node-2"_qs,
                                        u"node-2"_qs,
                                        u"node-\u00e9"_qs,
                                        u"node-\u212a"_qs,
                                        u"node-k"_qs,
                                        u"node-L"_qs,
                                        u"node-1234567"_qs,
                                        u"node-12345678"_qs,
                                        u"node-123456789"_qs};
    std::vector<GridSortEntry<CellSortKey>> entries;
    for (const QString& text : texts) {
        entries.push_back({CellSortKey{false, 0, 0, 0.0, text, 0}, 0});
    }
    PackCellSortHeads(entries);
    EXPECT_NE(entries.front().key.head, 0u) << "the texts' ASCII heads are packed";
    for (const auto& first : entries) {
        for (const auto& second : entries) {
            const CellSortKey plainFirst{false, 0, 0, 0.0, first.key.text, 0};
            const CellSortKey plainSecond{false, 0, 0, 0.0, second.key.text, 0};
            EXPECT_EQ(CompareCellSortKeys(first.key, second.key),
                      CompareCellSortKeys(plainFirst, plainSecond))
                << first.key.text.toString().toStdString() << " against "
                << second.key.text.toString().toStdString();
        }
    }
    // A key with a value of its own leaves every head as it was.
    const QString seven = QStringLiteral("7");
    // A key that carries a value is added to the entries and every head is reset to 0. Packing
    // again must then leave the heads at 0.
    entries.push_back({CellSortKey{true, CellValue::kInteger, 7, 0.0, seven, 0}, 1});
    for (auto& entry : entries) {
        entry.key.head = 0;
    }
    PackCellSortHeads(entries);
    EXPECT_EQ(entries.front().key.head, 0u);
}

TEST_F(CellFormatterTest, ElapsedTimes) {
    QString shown;
    // 3605 is one hour plus 5 seconds. The shown text is padded to two digits per field, and a day
    // prefix such as "1-" is kept.
    EXPECT_EQ(ParseElapsedTime(u"1:00:05", shown), 3605);
    EXPECT_EQ(shown, u"01:00:05");
    EXPECT_EQ(ParseElapsedTime(u"1-0:0:0", shown), 86400);
    EXPECT_EQ(shown, u"1-00:00:00");
}

// A job at 23:30 UTC on New Year's Eve is on New Year's Day ten hours east:
// the local date is later, so the day list moves forward, although the day
// of the year (1 against 365) is smaller.
TEST_F(CellFormatterTest, JobTimeDaysMoveWithTheDateAcrossNewYear) {
    // In a POSIX TZ string a negative offset lies east of UTC, so XYZ-10 is ten hours ahead and
    // XYZ+10 ten hours behind.
    setZone("XYZ-10");
    struct Case {
        const char16_t* days;
        const char16_t* moved;
    };
    const std::vector<Case> cases = {
        {u"M,W", u"Tu,Th "},
        {u"Sa", u"Su "},
        {u"Monthly on Day 30", u"Monthly on Day 1"},
        {u"Daily", u"Daily"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.days).toStdString());
        CMyGrid grid;
        // Saving preferences on reset is turned off, so building these throwaway grids writes
        // nothing to the temporary home.
        grid.SetSavePrefsOnReset(false);
        grid.BeginLoad();
        grid.SetColumnCount(2);
        grid.SetRowCount(2);
        // Row 0 is fixed as the header, which leaves row 1 as the only data row for the day list
        // and the job time.
        grid.SetFixedRowCount(1);
        grid.AddColumn(QStringLiteral("Days"), QStringLiteral("Days"), {});
        grid.AddColumn(QStringLiteral("At"), QStringLiteral("At"), QStringLiteral("[JOBTIME]"));
        grid.SetupColumn(1);
        grid.SetupColumn(2);
        grid.SetCellText(1, 1, QString::fromUtf16(c.days));
        // 2025-12-31 23:30 UTC.
        grid.SetCellText(1, 2, QStringLiteral("1767223800"));
        // A weekly list moves each day forward by one, as in Sa to Su, and gains a trailing space.
        // "Daily" stays as it is.
        EXPECT_EQ(grid.GetItemText(1, 0), QStringView(c.moved));
    }
    setZone("XYZ+10");
    CMyGrid west;
    west.SetSavePrefsOnReset(false);
    west.BeginLoad();
    west.SetColumnCount(2);
    west.SetRowCount(2);
    west.AddColumn(QStringLiteral("Days"), QStringLiteral("Days"), {});
    west.AddColumn(QStringLiteral("At"), QStringLiteral("At"), QStringLiteral("[JOBTIME]"));
    west.SetupColumn(1);
    west.SetupColumn(2);
    west.SetCellText(1, 1, QStringLiteral("M,W"));
    // 2026-01-01 05:00 UTC is New Year's Eve ten hours west: back a day.
    west.SetCellText(1, 2, QStringLiteral("1767243600"));
    EXPECT_EQ(west.GetItemText(1, 0), u"Su,Tu ");
}
