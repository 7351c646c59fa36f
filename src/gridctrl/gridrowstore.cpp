/*
 * Keeps a grid's cells as one malloc'd block per row instead of an object per cell. Each block
 * holds a packed 64-bit record per cell, a column-sorted list of extras (item data or an owned
 * cell object), then a text area. Setters write into the record when the value fits its bit
 * fields. Otherwise, or when a text would overflow the row's text limit, they turn the cell into a
 * CGridCell through MakeObject/placeObject, and the record then only flags that its extra holds
 * the object. Any call that reshapes a row moves its block, so earlier Row pointers and text views
 * go stale and m_moves counts each such move.
 */
#include "gridctrl/gridrowstore.h"

#include "gridctrl/gridcell.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

// One per cell with item data or an object, kept sorted by col in each row so findExtra can
// binary-search and ResizeRow can cut a prefix.
struct CGridRowStore::Extra {
    std::uint32_t col;
    std::uint32_t isObject;
    qintptr word;  // the item data, or the cell object
};

// A row's block: this header, `cols` records, `extrasRoom` extras (the item
// data of records and the cell objects, in the order of their columns),
// then `textRoom` bytes of texts. A text's place is its offset in them.
struct CGridRowStore::Row {
    std::uint32_t cols;
    // Extras in use; extrasRoom is the capacity allocated, and the gap between them lets addExtra
    // insert without a new block.
    std::uint32_t extras;
    std::uint32_t extrasRoom;
    // Bytes of the text area handed out so far; new texts go at the end, and texts that are
    // replaced stay behind as dead bytes until reshape packs the row.
    std::uint32_t textUsed;
    std::uint32_t textRoom;
    std::uint32_t spare;  // keeps the records on eight bytes

    // The header is six 32-bit fields (24 bytes), so the records after it start on an eight-byte
    // boundary.
    static std::size_t BytesFor(std::size_t cols, std::size_t extrasRoom, std::size_t textRoom) {
        return sizeof(Row) + cols * sizeof(std::uint64_t) + extrasRoom * sizeof(Extra) + textRoom;
    }
    std::size_t Bytes() const { return BytesFor(cols, extrasRoom, textRoom); }
    std::uint64_t* Records() { return reinterpret_cast<std::uint64_t*>(this + 1); }
    const std::uint64_t* Records() const {
        return reinterpret_cast<const std::uint64_t*>(this + 1);
    }
    // The sections are found by pointer arithmetic on `cols` and `extrasRoom`, so those two fields
    // must never change without a new block.
    Extra* Extras() { return reinterpret_cast<Extra*>(Records() + cols); }
    const Extra* Extras() const { return reinterpret_cast<const Extra*>(Records() + cols); }
    char* Texts() { return reinterpret_cast<char*>(Extras() + extrasRoom); }
    const char* Texts() const { return reinterpret_cast<const char*>(Extras() + extrasRoom); }
};

// A cell's record, packed into 64 bits: where its text lies among the row's
// texts, its length in units, whether it is kept two bytes a unit, whether
// the cell is an object or has item data (both among the row's extras),
// its state bits and the number of its format in the store's table.
class CGridRowStore::Record {
public:
    // A plain value wrapper: setters return *this so a changed record can be built in one chain
    // and written back with Bits().
    explicit Record(std::uint64_t bits) : m_bits(bits) {}
    std::uint64_t Bits() const { return m_bits; }

    std::size_t At() const { return field(kAtShift, kAtBits); }
    qsizetype Units() const { return static_cast<qsizetype>(field(kUnitsShift, kUnitsBits)); }
    bool Wide() const { return field(kWideShift, 1) != 0; }
    bool IsObject() const { return field(kObjectShift, 1) != 0; }
    bool HasData() const { return field(kDataShift, 1) != 0; }
    unsigned State() const { return static_cast<unsigned>(field(kStateShift, kStateBits)); }
    std::uint32_t FormatIndex() const {
        return static_cast<std::uint32_t>(field(kFormatShift, kFormatBits));
    }
    // Two bytes a unit when wide, so 5 wide units span 10 bytes of the row's texts.
    std::size_t TextBytes() const { return static_cast<std::size_t>(Units()) * (Wide() ? 2 : 1); }

    Record& SetText(std::size_t at, qsizetype units, bool wide) {
        setField(kAtShift, kAtBits, at);
        setField(kUnitsShift, kUnitsBits, static_cast<std::uint64_t>(units));
        setField(kWideShift, 1, wide ? 1 : 0);
        return *this;
    }
    Record& SetObject(bool object) {
        setField(kObjectShift, 1, object ? 1 : 0);
        return *this;
    }
    Record& SetHasData(bool data) {
        setField(kDataShift, 1, data ? 1 : 0);
        return *this;
    }
    Record& SetState(unsigned state) {
        setField(kStateShift, kStateBits, state);
        return *this;
    }
    Record& SetFormatIndex(std::uint32_t index) {
        setField(kFormatShift, kFormatBits, index);
        return *this;
    }

    // The largest state the 8 state bits hold; SetState and recordOf send anything above 255 to an
    // object.
    static constexpr unsigned kMostState = (1u << 8) - 1;

private:
    static constexpr int kAtShift = 0;
    static constexpr int kAtBits = 24;
    static constexpr int kUnitsShift = 24;
    static constexpr int kUnitsBits = 22;
    static constexpr int kWideShift = 46;
    static constexpr int kObjectShift = 47;
    static constexpr int kDataShift = 48;
    static constexpr int kStateShift = 49;
    static constexpr int kStateBits = 8;
    static constexpr int kFormatShift = 57;
    static constexpr int kFormatBits = 7;
    // The fields fill exactly 64 bits, and each limit named in the header matches the width of its
    // field here.
    static_assert(kStateShift + kStateBits == kFormatShift && kFormatShift + kFormatBits == 64);
    static_assert((std::size_t(1) << kAtBits) - 1 == std::size_t(kMostRowTextBytes));
    static_assert((qsizetype(1) << kUnitsBits) - 1 == kMostRecordUnits);
    static_assert(std::size_t(1) << kFormatBits == kMostFormats);

    std::uint64_t field(int shift, int bits) const {
        return (m_bits >> shift) & ((std::uint64_t(1) << bits) - 1);
    }
    // The value is masked to the field's width, so an oversize value would lose its high bits;
    // callers check the limits before they call.
    void setField(int shift, int bits, std::uint64_t value) {
        const std::uint64_t mask = ((std::uint64_t(1) << bits) - 1) << shift;
        m_bits = (m_bits & ~mask) | ((value << shift) & mask);
    }

    std::uint64_t m_bits;
};

namespace {

// Whether every unit lies below 256: one pass without a branch a unit.
bool isLatin1(QStringView text) {
    // OR-ing every unit leaves a result below 0x100 only if no unit has a bit above the low eight
    // set, e.g. 0x41|0xE9 = 0xE9 passes but 0x41|0x3B1 fails.
    char16_t all = 0;
    const char16_t* units = text.utf16();
    for (qsizetype at = 0; at < text.size(); ++at) {
        all |= units[at];
    }
    return all < 0x100;
}

}  // namespace

// Truncate(0) frees every block and deletes the cell objects the rows own.
CGridRowStore::~CGridRowStore() {
    Clear();
}

// This store starts empty, so the swap leaves `other` with no rows; both counters go up so that
// rows gathered from either store are gathered again.
CGridRowStore::CGridRowStore(CGridRowStore&& other) noexcept : m_grid(other.m_grid) {
    swap(other);
}

CGridRowStore& CGridRowStore::operator=(CGridRowStore&& other) noexcept {
    if (this != &other) {
        Clear();
        swap(other);
        // swap does not touch m_grid, so the grid is copied over separately.
        m_grid = other.m_grid;
    }
    return *this;
}

void CGridRowStore::swap(CGridRowStore& other) noexcept {
    m_rows.swap(other.m_rows);
    m_formats.swap(other.m_formats);
    std::swap(m_lastFormat, other.m_lastFormat);
    std::swap(m_moves, other.m_moves);
    ++m_moves;
    ++other.m_moves;
}

// Checks the last index returned first, since neighbouring cells mostly share a format, then scans
// linearly. Formats are never removed, so an index stays valid for the store's life. Once 128
// distinct formats are held, any new one gets kMostFormats and must live in an object.
std::uint32_t CGridRowStore::formatIndex(unsigned format) {
    if (m_lastFormat < m_formats.size() && m_formats[m_lastFormat] == format) {
        return m_lastFormat;
    }
    const auto found = std::find(m_formats.begin(), m_formats.end(), format);
    if (found != m_formats.end()) {
        return m_lastFormat = static_cast<std::uint32_t>(found - m_formats.begin());
    }
    if (m_formats.size() == kMostFormats) {
        return kMostFormats;
    }
    m_formats.push_back(format);
    return m_lastFormat = static_cast<std::uint32_t>(m_formats.size() - 1);
}

// The new block has no extra or text room; the first text or data set on it will reshape it.
// Negative counts clamp to zero, and fixedCols above cols marks every cell fixed.
CGridRowStore::Row* CGridRowStore::makeRow(int cols, int fixedCols, Look fixed, Look normal) {
    const auto count = static_cast<std::size_t>(std::max(cols, 0));
    auto* row = static_cast<Row*>(std::malloc(Row::BytesFor(count, 0, 0)));
    if (row == nullptr) {
        throw std::bad_alloc();
    }
    *row = Row{static_cast<std::uint32_t>(count), 0, 0, 0, 0, 0};
    const auto firstNormal = std::min(static_cast<std::size_t>(std::max(fixedCols, 0)), count);
    std::fill_n(row->Records(), firstNormal, recordOf(fixed));
    std::fill(row->Records() + firstNormal, row->Records() + count, recordOf(normal));
    return row;
}

// A record that holds the look, or the nearest one for a look that only an
// object holds (see lookNeedsObject).
std::uint64_t CGridRowStore::recordOf(Look look) {
    // Registering the format here also ensures m_formats is never empty once a row exists, so
    // Format and ReadRecord can index it.
    const std::uint32_t index = formatIndex(look.format);
    return Record(0)
        .SetState(look.state <= Record::kMostState ? look.state : 0)
        .SetFormatIndex(index < kMostFormats ? index : 0)
        .Bits();
}

// Calls formatIndex, so asking may add the format to the table.
bool CGridRowStore::lookNeedsObject(Look look) {
    return look.state > Record::kMostState || formatIndex(look.format) >= kMostFormats;
}

// The cells of the columns from `first` on, made as records, take the look
// of their place where a record cannot hold it.
void CGridRowStore::giveLooks(std::size_t at, int first, int fixedCols, Look fixed, Look normal) {
    const bool fixedNeeds = lookNeedsObject(fixed);
    const bool normalNeeds = lookNeedsObject(normal);
    if (!fixedNeeds && !normalNeeds) {
        return;
    }
    // Fixed and normal columns are judged separately: e.g. a normal state of 300 makes objects
    // only for columns at or past fixedCols.
    for (int col = first; col < ColumnsOf(at); ++col) {
        const bool isFixed = col < fixedCols;
        if (isFixed ? fixedNeeds : normalNeeds) {
            CGridCellBase* cell = MakeObject(at, col);
            cell->SetState(isFixed ? fixed.state : normal.state);
            cell->SetFormat(isFixed ? fixed.format : normal.format);
        }
    }
}

// makeRow throws before anything changes; the catch undoes the push and frees the block, and
// giveLooks' objects with it.
void CGridRowStore::AppendRow(int cols, int fixedCols, Look fixed, Look normal) {
    Row* made = makeRow(cols, fixedCols, fixed, normal);
    try {
        m_rows.push_back(made);
        giveLooks(m_rows.size() - 1, 0, fixedCols, fixed, normal);
    } catch (const std::bad_alloc&) {
        if (!m_rows.empty() && m_rows[m_rows.size() - 1] == made) {
            m_rows.pop_back();
        }
        freeRow(made);
        throw;
    }
}

void CGridRowStore::AppendRow(std::span<CGridCellBase* const> cells) {
    // The empty looks give every cell state 0 and format 0 until it is replaced.
    Row* made = makeRow(static_cast<int>(cells.size()), 0, {}, {});
    try {
        m_rows.push_back(made);
    } catch (const std::bad_alloc&) {
        freeRow(made);
        throw;
    }
    const std::size_t at = m_rows.size() - 1;
    try {
        // Reserves one extra per cell up front, so each placeObject below finds room without
        // moving the block again.
        Reserve(at, 0, static_cast<int>(cells.size()));
    } catch (const std::bad_alloc&) {
        freeRow(m_rows[at]);
        m_rows.pop_back();
        throw;
    }
    for (std::size_t col = 0; col < cells.size(); ++col) {
        // The new cells are records, so ReplaceObject hands back null and the delete does nothing;
        // a null in `cells` leaves an empty record.
        delete ReplaceObject(at, static_cast<int>(col), cells[col]);
    }
}

// Only extras flagged as objects are deleted; item data words are not owned by the store.
void CGridRowStore::freeRow(Row* row) const {
    const Extra* extras = row->Extras();
    for (std::uint32_t at = 0; at < row->extras; ++at) {
        if (extras[at].isObject != 0) {
            delete reinterpret_cast<CGridCellBase*>(extras[at].word);
        }
    }
    std::free(row);
}

// Pops from the back, freeing each block with its objects.
void CGridRowStore::Truncate(std::size_t rows) {
    while (m_rows.size() > rows) {
        freeRow(m_rows[m_rows.size() - 1]);
        m_rows.pop_back();
    }
}

void CGridRowStore::EraseRow(std::size_t at) {
    freeRow(row(at));
    m_rows.erase(at);
}

int CGridRowStore::ColumnsOf(std::size_t at) const {
    return static_cast<int>(row(at)->cols);
}

// Computes the bytes of the texts still referenced, allocates a block with that plus the requested
// text and extra room, and copies the records and extras unchanged. Texts are then packed in
// column order and each record's offset rewritten, which drops the dead bytes left by replaced
// texts and by columns that ResizeRow removed.
CGridRowStore::Row* CGridRowStore::reshape(std::size_t at, std::size_t textBytes,
                                           std::size_t extras) {
    Row* old = row(at);
    const std::uint64_t* records = old->Records();
    std::size_t live = 0;
    for (std::uint32_t col = 0; col < old->cols; ++col) {
        const Record record(records[col]);
        if (!record.IsObject() && record.Units() > 0) {
            // A wide text may need a byte to align.
            live += record.TextBytes() + (record.Wide() ? 1 : 0);
        }
    }
    // Room is what is in use plus what is asked for; any spare room the old block had is not
    // carried over.
    const std::size_t extrasRoom = old->extras + extras;
    const std::size_t textRoom = live + textBytes;
    auto* made = static_cast<Row*>(std::malloc(Row::BytesFor(old->cols, extrasRoom, textRoom)));
    if (made == nullptr) {
        throw std::bad_alloc();
    }
    *made = Row{old->cols,
                old->extras,
                static_cast<std::uint32_t>(extrasRoom),
                0,
                static_cast<std::uint32_t>(textRoom),
                0};
    std::copy_n(old->Extras(), old->extras, made->Extras());
    std::uint64_t* madeRecords = made->Records();
    std::size_t used = 0;
    for (std::uint32_t col = 0; col < old->cols; ++col) {
        Record record(records[col]);
        if (!record.IsObject() && record.Units() > 0) {
            // Moves a wide text to an even offset so its char16_t view is aligned: with used = 3,
            // a wide text starts at 4.
            used += record.Wide() ? used % 2 : 0;
            std::memcpy(made->Texts() + used, old->Texts() + record.At(), record.TextBytes());
            record.SetText(used, record.Units(), record.Wide());
            used += record.TextBytes();
        }
        madeRecords[col] = record.Bits();
    }
    made->textUsed = static_cast<std::uint32_t>(used);
    std::free(old);
    m_rows[at] = made;
    // The block has moved, so any Row* or text view taken before is stale.
    ++m_moves;
    return made;
}

// Negative counts mean zero; the block is only rebuilt when either section lacks the room, and
// then it is also packed.
void CGridRowStore::Reserve(std::size_t at, qsizetype bytes, int data) {
    const Row* current = row(at);
    const std::size_t wanted = static_cast<std::size_t>(std::max<qsizetype>(bytes, 0));
    const std::size_t extras = static_cast<std::size_t>(std::max(data, 0));
    if (current->textRoom - current->textUsed < wanted ||
        current->extrasRoom - current->extras < extras) {
        reshape(at, wanted, extras);
    }
}

// Counts the live text bytes without the alignment bytes, then reshapes with no extra room when
// text room exceeds live by more than 16 bytes plus an eighth, or any extra slot is free. For 800
// live bytes, 916 or fewer bytes of room are left alone.
void CGridRowStore::Trim(std::size_t at) {
    const Row* current = row(at);
    std::size_t live = 0;
    for (std::uint32_t col = 0; col < current->cols; ++col) {
        const Record record(current->Records()[col]);
        live += record.IsObject() ? 0 : record.TextBytes();
    }
    // A few spare bytes are not worth a copy of the row.
    if (current->textRoom > live + 16 + live / 8 || current->extrasRoom > current->extras) {
        reshape(at, 0, 0);
    }
}

// Changes the record count, which moves every later section, so a new block is always built; an
// unchanged count returns at once.
void CGridRowStore::ResizeRow(std::size_t at, int cols, int fixedCols, Look fixed, Look normal) {
    Row* old = row(at);
    const auto count = static_cast<std::uint32_t>(std::max(cols, 0));
    if (count == old->cols) {
        return;
    }
    const Extra* oldExtras = old->Extras();
    std::uint32_t kept = 0;
    // Extras are sorted by col, so the ones to keep are a prefix: with count 3 and extras at cols
    // 0, 2, 5, the first two are kept.
    while (kept < old->extras && oldExtras[kept].col < count) {
        ++kept;
    }
    // The texts keep their places: the cells dropped leave theirs unused
    // until the row is next packed.
    auto* made = static_cast<Row*>(std::malloc(Row::BytesFor(count, kept, old->textRoom)));
    if (made == nullptr) {
        throw std::bad_alloc();
    }
    *made = Row{count, kept, kept, old->textUsed, old->textRoom, 0};
    const std::uint32_t shared = std::min(count, old->cols);
    std::copy_n(old->Records(), shared, made->Records());
    for (std::uint32_t col = shared; col < count; ++col) {
        // Cells added by growing take their look as AppendRow's cells do, by their column's place
        // against fixedCols.
        made->Records()[col] = recordOf(static_cast<int>(col) < fixedCols ? fixed : normal);
    }
    std::copy_n(oldExtras, kept, made->Extras());
    // Texts are copied byte for byte at the same offsets, so the kept records' offsets stay valid.
    std::memcpy(made->Texts(), old->Texts(), old->textUsed);
    for (std::uint32_t extra = kept; extra < old->extras; ++extra) {
        if (oldExtras[extra].isObject != 0) {
            delete reinterpret_cast<CGridCellBase*>(oldExtras[extra].word);
        }
    }
    std::free(old);
    m_rows[at] = made;
    ++m_moves;
    // Only the new columns may need objects for their look.
    giveLooks(at, static_cast<int>(shared), fixedCols, fixed, normal);
}

// Rotates the records, then renumbers the extras to match. For from=1, to=3, records a,b,c,d
// become a,c,d,b, and an extra at col 1 goes to 3 while cols 2 and 3 drop to 1 and 2. Out-of-range
// or equal columns change nothing.
void CGridRowStore::MoveColumn(std::size_t at, int from, int to) {
    Row* moving = row(at);
    const auto cols = static_cast<int>(moving->cols);
    if (from == to || from < 0 || to < 0 || from >= cols || to >= cols) {
        return;
    }
    std::uint64_t* records = moving->Records();
    if (from < to) {
        std::rotate(records + from, records + from + 1, records + to + 1);
    } else {
        std::rotate(records + to, records + from, records + from + 1);
    }
    Extra* extras = moving->Extras();
    for (std::uint32_t extra = 0; extra < moving->extras; ++extra) {
        auto col = static_cast<int>(extras[extra].col);
        if (col == from) {
            col = to;
        } else if (from < to && col > from && col <= to) {
            --col;
        } else if (to < from && col >= to && col < from) {
            ++col;
        }
        extras[extra].col = static_cast<std::uint32_t>(col);
    }
    // Renumbering can break the col order, which findExtra's binary search needs.
    std::sort(extras, extras + moving->extras,
              [](const Extra& first, const Extra& second) { return first.col < second.col; });
}

// Binary search on the column-sorted extras; null when the column has none.
CGridRowStore::Extra* CGridRowStore::findExtra(Row* in, int col) const {
    Extra* extras = in->Extras();
    Extra* end = extras + in->extras;
    Extra* found = std::lower_bound(
        extras, end, static_cast<std::uint32_t>(col),
        [](const Extra& extra, std::uint32_t wanted) { return extra.col < wanted; });
    return found != end && found->col == static_cast<std::uint32_t>(col) ? found : nullptr;
}

// When full, grows the room by half again plus one (4 slots become 7). The reshape moves the
// block, so callers must fetch the row again after this call. Inserts at the sorted place for
// `col`.
CGridRowStore::Extra& CGridRowStore::addExtra(std::size_t at, int col) {
    Row* in = row(at);
    if (in->extras == in->extrasRoom) {
        in = reshape(at, 0, 1 + in->extras / 2);
    }
    Extra* extras = in->Extras();
    Extra* end = extras + in->extras;
    Extra* place = std::lower_bound(
        extras, end, static_cast<std::uint32_t>(col),
        [](const Extra& extra, std::uint32_t wanted) { return extra.col < wanted; });
    // Shifts the tail up one slot to open the place; the room check above guarantees the slot past
    // `end` exists.
    std::move_backward(place, end, end + 1);
    *place = Extra{static_cast<std::uint32_t>(col), 0, 0};
    ++in->extras;
    return *place;
}

// Closes the gap over the dropped extra; the room is kept for the next addExtra.
void CGridRowStore::dropExtra(Row* in, int col) {
    if (Extra* extra = findExtra(in, col)) {
        std::move(extra + 1, in->Extras() + in->extras, extra);
        --in->extras;
    }
}

// Checks the record's flag before searching, so cells without objects cost no search.
CGridCellBase* CGridRowStore::object(const Row* in, int col) const {
    if (!Record(in->Records()[col]).IsObject()) {
        return nullptr;
    }
    const Extra* extra = findExtra(const_cast<Row*>(in), col);
    return extra != nullptr ? reinterpret_cast<CGridCellBase*>(extra->word) : nullptr;
}

CGridCellBase* CGridRowStore::Object(std::size_t at, int col) const {
    return object(row(at), col);
}

// Reads state, format, data and text from the record before placeObject, because placeObject
// reuses the data's extra for the object and clears the text from the record.
CGridCellBase* CGridRowStore::MakeObject(std::size_t at, int col) {
    if (CGridCellBase* cell = Object(at, col)) {
        return cell;
    }
    auto* cell = new CGridCell;
    try {
        // If any step throws, the new cell is deleted and the record is left as it was.
        cell->SetGrid(m_grid);
        cell->SetState(State(at, col));
        cell->SetFormat(Format(at, col));
        cell->SetData(Data(at, col));
        cell->SetText(TextString(at, col));
        placeObject(at, col, cell);
    } catch (const std::bad_alloc&) {
        delete cell;
        throw;
    }
    return cell;
}

// The caller owns the returned object. With a null cell, the object's extra is dropped, or the
// record's item data if there was no object, and the record is reset to an empty text with state 0
// (its format index is kept).
CGridCellBase* CGridRowStore::ReplaceObject(std::size_t at, int col, CGridCellBase* cell) {
    CGridCellBase* before = Object(at, col);
    if (cell == nullptr) {
        if (before != nullptr) {
            dropExtra(row(at), col);
        } else {
            // Setting data to zero removes the record's data extra and its flag.
            SetData(at, col, 0);
        }
        std::uint64_t& record = row(at)->Records()[col];
        record = Record(record).SetText(0, 0, false).SetObject(false).SetState(0).Bits();
        return before;
    }
    if (before != nullptr) {
        // The extra already belongs to this column, so only the pointer changes and the block
        // stays where it is.
        findExtra(row(at), col)->word = reinterpret_cast<qintptr>(cell);
        return before;
    }
    placeObject(at, col, cell);
    return nullptr;
}

// The record's cell becomes the object: its item data, if any, makes room
// for it among the row's extras, and its text goes.
void CGridRowStore::placeObject(std::size_t at, int col, CGridCellBase* cell) {
    // When the record has item data, its extra is taken over by the object, so a cell never holds
    // both. The data's value is lost here, which is why MakeObject copies it first.
    Row* in = row(at);
    Extra* extra = Record(in->Records()[col]).HasData() ? findExtra(in, col) : nullptr;
    if (extra == nullptr) {
        // addExtra may reshape, so the row is fetched again before its records are used.
        extra = &addExtra(at, col);
        in = row(at);
    }
    extra->isObject = 1;
    extra->word = reinterpret_cast<qintptr>(cell);
    std::uint64_t& record = in->Records()[col];
    record = Record(record).SetText(0, 0, false).SetHasData(false).SetObject(true).Bits();
}

// The view points into the row's block or into the object and is valid only until the row is
// reshaped or the cell changes. An empty record has offset 0 and length 0.
QAnyStringView CGridRowStore::Text(std::size_t at, int col) const {
    const Row* in = row(at);
    const Record record(in->Records()[col]);
    if (record.IsObject()) {
        const CGridCellBase* cell = object(in, col);
        return cell != nullptr ? QAnyStringView(cell->GetTextView()) : QAnyStringView();
    }
    const char* text = in->Texts() + record.At();
    if (record.Wide()) {
        return QStringView(reinterpret_cast<const char16_t*>(text), record.Units());
    }
    return QLatin1StringView(text, record.Units());
}

// Spares the caller three separate record decodes when drawing plain cells; object cells return
// false with the outputs untouched.
bool CGridRowStore::ReadRecord(std::size_t at, int col, QAnyStringView& text, unsigned& state,
                               unsigned& format) const {
    const Row* in = row(at);
    const Record record(in->Records()[col]);
    if (record.IsObject()) {
        return false;
    }
    const char* bytes = in->Texts() + record.At();
    text =
        record.Wide()
            ? QAnyStringView(QStringView(reinterpret_cast<const char16_t*>(bytes), record.Units()))
            : QAnyStringView(QLatin1StringView(bytes, record.Units()));
    state = record.State();
    format = m_formats[record.FormatIndex()];
    return true;
}

// Goes to the object directly to get its QString instead of going through a view.
QString CGridRowStore::TextString(std::size_t at, int col) const {
    const Row* in = row(at);
    if (Record(in->Records()[col]).IsObject()) {
        const CGridCellBase* cell = object(in, col);
        return cell != nullptr ? cell->GetText() : QString();
    }
    return Text(at, col).toString();
}

// Appends the text at the end of the row's text area; the cell's previous text stays as dead bytes
// until the next reshape. Text that cannot fit a record's limits goes to an object.
void CGridRowStore::SetText(std::size_t at, int col, QStringView text) {
    Row* in = row(at);
    if (Record(in->Records()[col]).IsObject()) {
        if (CGridCellBase* cell = object(in, col)) {
            cell->SetText(text.toString());
        }
        return;
    }
    const qsizetype units = text.size();
    // An empty text takes no bytes and only resets the record.
    if (units == 0) {
        std::uint64_t& record = in->Records()[col];
        record = Record(record).SetText(0, 0, false).Bits();
        return;
    }
    const bool wide = !isLatin1(text);
    const std::size_t bytes = static_cast<std::size_t>(units) * (wide ? 2 : 1);
    // The offset where the text would go: textUsed, rounded up to even for a wide text.
    auto startIn = [wide](const Row* r) {
        return std::size_t{r->textUsed} + (wide ? r->textUsed % 2 : 0);
    };
    // Example: with textUsed 100, room 110 and a 20-byte text, 120 > 110, so the new block gets
    // the live bytes plus 20+1+60. The +1 covers a wide text's alignment byte.
    if (units <= kMostRecordUnits && startIn(in) + bytes > in->textRoom) {
        // Grows by half again what the row holds, so that texts set one by
        // one cost a copy of the row now and then, not each time.
        in = reshape(at, bytes + 1 + (in->textUsed + bytes) / 2, 0);
    }
    // Checked after any reshape: a text longer than 22 bits of units, or one that would end past
    // the 24-bit offset limit, lives in an object.
    if (units > kMostRecordUnits ||
        startIn(in) + bytes > static_cast<std::size_t>(kMostRowTextBytes)) {
        MakeObject(at, col)->SetText(text.toString());
        return;
    }
    const std::size_t start = startIn(in);
    char* place = in->Texts() + start;
    if (wide) {
        std::memcpy(place, text.utf16(), bytes);
    } else {
        const char16_t* units16 = text.utf16();
        // Latin-1 units are below 256, so each is kept as its low byte.
        for (qsizetype unit = 0; unit < units; ++unit) {
            place[unit] = static_cast<char>(units16[unit]);
        }
    }
    in->textUsed = static_cast<std::uint32_t>(start + bytes);
    std::uint64_t& record = in->Records()[col];
    record = Record(record).SetText(start, units, wide).Bits();
}

// Objects keep their own state, which may exceed 255.
unsigned CGridRowStore::State(std::size_t at, int col) const {
    const Row* in = row(at);
    const Record record(in->Records()[col]);
    if (record.IsObject()) {
        const CGridCellBase* cell = object(in, col);
        return cell != nullptr ? cell->GetState() : 0;
    }
    return record.State();
}

// A record takes states up to 255; a larger state, or a cell that is already an object, goes
// through MakeObject.
void CGridRowStore::SetState(std::size_t at, int col, unsigned state) {
    std::uint64_t& record = row(at)->Records()[col];
    if (!Record(record).IsObject() && state <= Record::kMostState) {
        record = Record(record).SetState(state).Bits();
        return;
    }
    MakeObject(at, col)->SetState(state);
}

unsigned CGridRowStore::Format(std::size_t at, int col) const {
    const Row* in = row(at);
    const Record record(in->Records()[col]);
    if (record.IsObject()) {
        const CGridCellBase* cell = object(in, col);
        return cell != nullptr ? cell->GetFormat() : 0;
    }
    return m_formats[record.FormatIndex()];
}

// Goes to an object only when the cell is one already or the format table is full.
void CGridRowStore::SetFormat(std::size_t at, int col, unsigned format) {
    std::uint64_t& record = row(at)->Records()[col];
    if (!Record(record).IsObject()) {
        const std::uint32_t index = formatIndex(format);
        if (index < kMostFormats) {
            record = Record(record).SetFormatIndex(index).Bits();
            return;
        }
    }
    MakeObject(at, col)->SetFormat(format);
}

// Zero stands for no data: a record without the data flag returns 0.
qintptr CGridRowStore::Data(std::size_t at, int col) const {
    Row* in = row(at);
    const Record record(in->Records()[col]);
    if (record.IsObject()) {
        const CGridCellBase* cell = object(in, col);
        return cell != nullptr ? cell->GetData() : 0;
    }
    if (!record.HasData()) {
        return 0;
    }
    const Extra* extra = findExtra(in, col);
    return extra != nullptr ? extra->word : 0;
}

// A zero value removes the extra and clears the flag, and a nonzero value adds one. Data set and
// then set to zero leaves a free slot, which Trim can give back.
void CGridRowStore::SetData(std::size_t at, int col, qintptr data) {
    Row* in = row(at);
    const Record record(in->Records()[col]);
    if (record.IsObject()) {
        if (CGridCellBase* cell = object(in, col)) {
            cell->SetData(data);
        }
        return;
    }
    if (record.HasData()) {
        if (data != 0) {
            findExtra(in, col)->word = data;
            return;
        }
        dropExtra(in, col);
        in->Records()[col] = Record(record).SetHasData(false).Bits();
        return;
    }
    if (data == 0) {
        return;
    }
    // addExtra may move the block, so the record is fetched again from the current row.
    addExtra(at, col).word = data;
    std::uint64_t& bits = row(at)->Records()[col];
    bits = Record(bits).SetHasData(true).Bits();
}

// Calls takeObject for each non-null object and takeData for every item data word, including those
// already handed over, then frees the blocks without deleting anything.
void CGridRowStore::Release(const std::function<void(qintptr)>& takeData,
                            const std::function<void(CGridCellBase*)>& takeObject) {
    for (std::size_t at = 0; at < m_rows.size(); ++at) {
        Row* in = m_rows[at];
        const Extra* extras = in->Extras();
        for (std::uint32_t extra = 0; extra < in->extras; ++extra) {
            if (extras[extra].isObject != 0) {
                if (extras[extra].word != 0) {
                    takeObject(reinterpret_cast<CGridCellBase*>(extras[extra].word));
                }
            } else {
                takeData(extras[extra].word);
            }
        }
        std::free(in);
    }
    m_rows.clear();
}

// Counts each object as sizeof(CGridCell), whatever its actual type; memory the objects point to,
// such as their texts, is not included.
std::size_t CGridRowStore::Bytes() const {
    std::size_t bytes = 0;
    for (std::size_t at = 0; at < m_rows.size(); ++at) {
        const Row* in = m_rows[at];
        bytes += in->Bytes();
        for (std::uint32_t extra = 0; extra < in->extras; ++extra) {
            bytes += in->Extras()[extra].isObject != 0 ? sizeof(CGridCell) : 0;
        }
    }
    return bytes;
}
