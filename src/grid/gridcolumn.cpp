/*
 * Maps column property texts to token flags through one table, and stores cell sort values as
 * single words. Small values are packed into the word itself, and the others live in CellValue
 * records taken from a pool that is never destroyed. MakeCellValueWord builds a word,
 * ReadCellValueWord and CellValueRecord read it, and DeleteCellValueWord or DeleteMany give
 * records back to the pool, while TrimPool returns room no longer in use.
 */
#include "grid/gridcolumn.h"

#include "gridctrl/gridcellpool.h"

#include <array>
#include <utility>
#include <vector>

namespace {

// Each text maps to the flag of the same token in the header's enum. GridColumnTokens searches for
// these texts as substrings, while GridColumnTokenFlag matches them exactly.
constexpr std::array<std::pair<QStringView, std::uint32_t>, 28> kGridColumnTokenTexts{{
    {u"[H]", kTokenHidden},
    {u"[LOCKED]", kTokenLocked},
    {u"[PKEY]", kTokenKey},
    {u"[S]", kTokenText},
    {u"[ICON]", kTokenIcon},
    {u"[NS]", kTokenNoSort},
    {u"[TX]", kTokenTranslate},
    {u"[MODE]", kTokenMode},
    {u"[BYTES]", kTokenBytes},
    {u"[KBYTES]", kTokenKBytes},
    {u"[SECS]", kTokenSecs},
    {u"[MINS]", kTokenMins},
    {u"[POLLRATE]", kTokenPollRate},
    {u"[DEVSP]", kTokenDevSpeed},
    {u"[D]", kTokenDouble},
    {u"[DATAHOURS]", kTokenDataHours},
    {u"[N]", kTokenNumber},
    {u"[IP]", kTokenAddress},
    {u"[U]", kTokenUtc},
    {u"[DATE]", kTokenDate},
    {u"[DS]", kTokenDaySeconds},
    {u"[CASE]", kTokenCase},
    {u"[ET]", kTokenElapsed},
    {u"[R]", kTokenRight},
    {u"[L]", kTokenLeft},
    {u"[C]", kTokenCentre},
    {u"[TIME]", kTokenTime},
    {u"[JOBTIME]", kTokenJobTime},
}};

}  // namespace

// Every token text begins with '[', so a text without one holds no token and skips the table scan.
// Example: "[S][NS]" gives kTokenText | kTokenNoSort.
std::uint32_t GridColumnTokens(QStringView properties) {
    std::uint32_t tokens = 0;
    if (!properties.contains(u'[')) {
        return tokens;
    }
    for (const auto& [text, flag] : kGridColumnTokenTexts) {
        if (properties.contains(text)) {
            tokens |= flag;
        }
    }
    return tokens;
}

// The match is exact and case-sensitive, so "[s]" or "[S] " gives 0.
std::uint32_t GridColumnTokenFlag(QStringView token) {
    for (const auto& [text, flag] : kGridColumnTokenTexts) {
        if (text == token) {
            return flag;
        }
    }
    return 0;
}

// A token the table does not know falls back to a substring search of the property text.
bool GridColumn::HasToken(QStringView token) const {
    const std::uint32_t flag = GridColumnTokenFlag(token);
    return flag != 0 ? Has(flag) : colprops.contains(token);
}

// colprops grows with every call, while propsCopy holds only this call's text cut to 50
// characters. Tokens are recomputed over the whole grown text, so a token split across two
// appended pieces is still found.
void GridColumn::AppendProps(const QString& text) {
    colprops += text;
    propsCopy = text.left(50);
    tokens = GridColumnTokens(colprops);
}

namespace {

// Never destroyed: the disposer may still free a grid's records, or trim the
// pool, while the program's statics go, and this pool can be made after the
// disposer.
CGridCellPool& valuePool() {
    static auto* const pool = new CGridCellPool(sizeof(CellValue));
    return *pool;
}

}  // namespace

// The size is ignored: every slot is sizeof(CellValue), and CellValue is final, so no larger
// subclass can ask for one.
void* CellValue::operator new(std::size_t) {
    return valuePool().Allocate();
}

// Wraps the throwing form and turns bad_alloc into null, which MakeCellValueWord returns as word
// 0.
void* CellValue::operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Deleting null does nothing, as for the global delete.
void CellValue::operator delete(void* value) noexcept {
    if (value != nullptr) {
        valuePool().Free(value);
    }
}

namespace {

// The word's low bit tells a value written into it from a record's
// address, which the pool's slots keep even; the next three bits hold the
// kind, the rest the number.
constexpr quintptr kInlineBit = 1;
constexpr int kNumberShift = 4;
// 2^59 − 1: shifted left by 4, a number in this range still fits the value bits of a signed 64-bit
// word.
constexpr qint64 kMostInlineNumber = (qint64(1) << (63 - kNumberShift)) - 1;
enum InlineKind : quintptr { kInlineInteger = 0, kInlineCaseText = 1, kInlineSortNumber = 2 };

}  // namespace

// A value is packed only when nothing but `integer` carries data (real 0, sortText empty, integer
// within ±kMostInlineNumber) and its kind and sortNumber form one of three pairs. Example: integer
// 5 of kind kInteger gives (5 << 4) | (0 << 1) | 1 = 81, and kCaseText 5 gives 83. Any other value
// moves into a pool record whose even address is the word; if that allocation fails the word is 0,
// the same as no value.
qintptr MakeCellValueWord(CellValue&& value) {
    if (value.kind == CellValue::kNoValue) {
        return 0;
    }
    const bool fits = value.real == 0.0 && value.sortText.isEmpty() &&
                      value.integer <= kMostInlineNumber && value.integer >= -kMostInlineNumber;
    quintptr kind = 0;
    bool inlined = fits;
    if (value.kind == CellValue::kInteger && !value.sortNumber) {
        kind = kInlineInteger;
    } else if (value.kind == CellValue::kCaseText && !value.sortNumber) {
        kind = kInlineCaseText;
    } else if (value.kind == CellValue::kSortText && value.sortNumber) {
        kind = kInlineSortNumber;
    } else {
        inlined = false;
    }
    if (inlined) {
        return static_cast<qintptr>((static_cast<quintptr>(value.integer) << kNumberShift) |
                                    (kind << 1) | kInlineBit);
    }
    return reinterpret_cast<qintptr>(new (std::nothrow) CellValue(std::move(value)));
}

// A clear low bit means the word is a record's address, and the record is copied out. Otherwise
// the arithmetic shift by 4 restores the number with its sign and bits 1–3 give the kind: 83 gives
// 5 and kind 1, kCaseText.
bool ReadCellValueWord(qintptr word, CellValue& value) {
    if (word == 0) {
        return false;
    }
    if ((static_cast<quintptr>(word) & kInlineBit) == 0) {
        value = *reinterpret_cast<const CellValue*>(word);
        return true;
    }
    value = CellValue();
    value.integer = static_cast<qint64>(word) >> kNumberShift;
    switch ((static_cast<quintptr>(word) >> 1) & 0x7) {
        case kInlineInteger:
            value.kind = CellValue::kInteger;
            break;
        case kInlineCaseText:
            value.kind = CellValue::kCaseText;
            break;
        default:
            value.kind = CellValue::kSortText;
            value.sortNumber = true;
            break;
    }
    return true;
}

// Word 0 and packed words both give null, so DeleteCellValueWord does nothing for them.
CellValue* CellValueRecord(qintptr word) {
    return (static_cast<quintptr>(word) & kInlineBit) == 0 ? reinterpret_cast<CellValue*>(word)
                                                           : nullptr;
}

void DeleteCellValueWord(qintptr word) {
    delete CellValueRecord(word);
}

QString CellValue::SortText() const {
    if (!sortNumber) {
        return sortText;
    }
    char16_t digits[kSortNumberDigits];
    WriteSortNumber(integer, digits);
    return QString::fromUtf16(digits, kSortNumberDigits);
}

// Fills from the last digit backwards, one hex digit per 4 bits, and drops the bits above the
// 48th. For 0 to 2^48 − 1 the text therefore sorts as the number does. Example: 26 gives
// 00000000001A.
void WriteSortNumber(qint64 number, char16_t (&digits)[kSortNumberDigits]) {
    for (qsizetype at = kSortNumberDigits - 1; at >= 0; --at) {
        digits[at] = u"0123456789ABCDEF"[number & 0xF];
        number >>= 4;
    }
}

void CellValue::TrimPool() {
    valuePool().TrimSpares();
}

// Runs each destructor by hand, then hands all slots to FreeMany at once instead of one Free per
// record as operator delete does. Every pointer must be a live pool record, since null is not
// skipped.
void CellValue::DeleteMany(std::span<CellValue*> values) {
    std::vector<void*> slots;
    slots.reserve(values.size());
    for (CellValue* value : values) {
        value->~CellValue();
        slots.push_back(value);
    }
    valuePool().FreeMany(slots);
}
