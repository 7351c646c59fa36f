#include "grid/gridcolumn.h"

#include "gridctrl/gridcellpool.h"

#include <array>
#include <utility>
#include <vector>

namespace {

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

std::uint32_t GridColumnTokenFlag(QStringView token) {
    for (const auto& [text, flag] : kGridColumnTokenTexts) {
        if (text == token) {
            return flag;
        }
    }
    return 0;
}

bool GridColumn::HasToken(QStringView token) const {
    const std::uint32_t flag = GridColumnTokenFlag(token);
    return flag != 0 ? Has(flag) : colprops.contains(token);
}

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

void* CellValue::operator new(std::size_t) {
    return valuePool().Allocate();
}

void* CellValue::operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void CellValue::operator delete(void* value) noexcept {
    if (value != nullptr) {
        valuePool().Free(value);
    }
}

void CellValue::TrimPool() {
    valuePool().TrimSpares();
}

void CellValue::DeleteMany(std::span<CellValue*> values) {
    std::vector<void*> slots;
    slots.reserve(values.size());
    for (CellValue* value : values) {
        value->~CellValue();
        slots.push_back(value);
    }
    valuePool().FreeMany(slots);
}
