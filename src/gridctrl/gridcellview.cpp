/*
 * Shows one stored record through the cell interface, one position at a time. MoveTo sets the
 * position and caches the stored state, and the getters read text, data and format from the row
 * store at that position. Image, colours, font and margin are never held by a record, so these
 * come from fixed defaults or the default cell. Every setter and Edit first turns the cell into an
 * object through the store, then forwards the call to it.
 */
#include "gridctrl/gridcellview.h"

#include "gridctrl/gridctrl.h"
#include "gridctrl/griddefaultcell.h"
#include "gridctrl/gridrowstore.h"

#include <algorithm>
#include <type_traits>

void CGridCellView::MoveTo(int row, int col) {
    m_row = row;
    m_col = col;
    // IsReadOnly and the other state tests read the stored state itself.
    m_state = m_store.State(static_cast<size_t>(row), col);
}

CGridCellBase& CGridCellView::object() const {
    // The store's MakeObject gives the cell at the current position as an object. Once a setter
    // has gone through it, the store holds that object rather than a record.
    return *m_store.MakeObject(static_cast<size_t>(m_row), m_col);
}

void CGridCellView::SetText(QString text) {
    object().SetText(std::move(text));
}

void CGridCellView::SetImage(int image) {
    object().SetImage(image);
}

void CGridCellView::SetData(qintptr data) {
    object().SetData(data);
}

void CGridCellView::SetState(unsigned state) {
    object().SetState(state);
    // The cached copy is updated too, so IsReadOnly and the other tests that read m_state agree
    // with the new state.
    m_state = state;
}

void CGridCellView::SetFormat(unsigned format) {
    object().SetFormat(format);
}

void CGridCellView::SetTextColour(GridColour colour) {
    object().SetTextColour(colour);
}

void CGridCellView::SetBackColour(GridColour colour) {
    object().SetBackColour(colour);
}

void CGridCellView::SetFont(const CGridCellFont* font) {
    object().SetFont(font);
}

void CGridCellView::SetMargin(unsigned margin) {
    object().SetMargin(margin);
}

QString CGridCellView::GetText() const {
    return m_store.TextString(static_cast<size_t>(m_row), m_col);
}

QStringView CGridCellView::GetTextView() const {
    const QAnyStringView text = m_store.Text(static_cast<size_t>(m_row), m_col);
    // The view can be UTF-16, Latin-1 or UTF-8. Only the UTF-16 case points into the store; the
    // other two are converted into m_wide, so the result stays valid only until the next call on
    // this view.
    return text.visit([this](auto view) -> QStringView {
        if constexpr (std::is_same_v<decltype(view), QStringView>) {
            return view;
        } else if constexpr (std::is_same_v<decltype(view), QLatin1StringView>) {
            m_wide.resize(view.size());
            // Each Latin-1 byte widens to the UTF-16 unit of the same value, for example the byte
            // 0xE9 becomes 0x00E9. The byte is read as uchar first so that it is not
            // sign-extended.
            std::transform(
                view.data(), view.data() + view.size(), reinterpret_cast<char16_t*>(m_wide.data()),
                [](char byte) { return static_cast<char16_t>(static_cast<uchar>(byte)); });
            return m_wide;
        } else {
            m_wide = view.toString();
            return m_wide;
        }
    });
}

qintptr CGridCellView::GetData() const {
    return m_store.Data(static_cast<size_t>(m_row), m_col);
}

unsigned CGridCellView::GetFormat() const {
    // A record's format can be kUseDefault. It then falls back like an object's format: the
    // default cell's format, or 0 when there is none.
    const unsigned format = m_store.Format(static_cast<size_t>(m_row), m_col);
    if (format != kUseDefault) {
        return format;
    }
    const CGridDefaultCell* defaultCell = GetDefaultCell();
    return defaultCell != nullptr ? defaultCell->GetFormat() : 0;
}

const CGridCellFont* CGridCellView::GetFont() const {
    // A record has no font or margin of its own, so the default cell's values are used, as for an
    // object without Extras.
    const CGridDefaultCell* defaultCell = GetDefaultCell();
    return defaultCell != nullptr ? defaultCell->GetFont() : nullptr;
}

unsigned CGridCellView::GetMargin() const {
    const CGridDefaultCell* defaultCell = GetDefaultCell();
    return defaultCell != nullptr ? defaultCell->GetMargin() : 0;
}

bool CGridCellView::Edit(int row, int col, QRect rect, QPoint point, int controlId,
                         GridEditStart start) {
    return object().Edit(row, col, rect, point, controlId, start);
}
