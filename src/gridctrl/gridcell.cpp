/*
 * Gives the ordinary cell its storage and its own values. Cells of exactly sizeof(CGridCell) come
 * from one shared CGridCellPool, one at a time or a row at a time through MakeMany and DeleteMany,
 * and larger derived cells use the global heap. Image, colours, font and margin go in an Extras
 * record that is made only when a value other than the default is set. The getters fall back to
 * the grid's default cell. Whether the cell is being edited is kept by the grid, which Edit,
 * EndEdit, OnEndEdit and Reset read and clear.
 */
#include "gridctrl/gridcell.h"

#include "gridctrl/gridcellpool.h"
#include "gridctrl/gridctrl.h"
#include "gridctrl/griddefaultcell.h"
#include "gridctrl/inplaceedit.h"

#include <QPointer>

#include <new>
#include <typeinfo>
#include <vector>

namespace {

// Never destroyed: the disposer may still free a grid's cells, or trim the
// pool, while the program's statics go.
CGridCellPool& cellPool() {
    static auto* const pool = new CGridCellPool(sizeof(CGridCell));
    return *pool;
}

}  // namespace

// The choice is made by size, not type. A derived cell with members of its own is larger and goes
// to the heap, and operator delete gets the dynamic type's size through the virtual destructor, so
// each block goes back to where it came from.
void* CGridCell::operator new(std::size_t size) {
    return size == sizeof(CGridCell) ? cellPool().Allocate() : ::operator new(size);
}

void CGridCell::operator delete(void* cell, std::size_t size) {
    if (size == sizeof(CGridCell)) {
        cellPool().Free(cell);
    } else {
        ::operator delete(cell);
    }
}

void CGridCell::MakeMany(std::span<CGridCellBase*> cells, CGridCtrl* grid, unsigned state,
                         unsigned format) {
    // Kept from row to row: a row's slots cost no allocation of their own.
    thread_local std::vector<void*> slots;
    // AllocateMany is all or none, so on std::bad_alloc no slot is kept and `cells` is left
    // untouched, because the loop below is never reached.
    slots.resize(cells.size());
    cellPool().AllocateMany(slots);
    for (size_t at = 0; at < cells.size(); ++at) {
        // Constructed in the pool's slot, deleted through operator delete above.
        cells[at] = ::new (slots[at]) CGridCell(grid, state, format);
    }
}

void CGridCell::DeleteMany(std::span<CGridCellBase*> cells) {
    thread_local std::vector<void*> slots;
    slots.clear();
    for (CGridCellBase*& cell : cells) {
        // The null test must come first, since typeid of a dereferenced null pointer throws. Only
        // an exact CGridCell surely sits in a pool slot; any other kind goes through delete, which
        // picks pool or heap by size.
        if (cell != nullptr && typeid(*cell) == typeid(CGridCell)) {
            auto* plain = static_cast<CGridCell*>(cell);
            // The object is destroyed here, but its slot is kept so that every slot goes back in
            // one sorted FreeMany call.
            plain->~CGridCell();
            slots.push_back(plain);
        } else {
            delete cell;
        }
        // Entries are set null so the caller holds no pointer to a freed cell.
        cell = nullptr;
    }
    cellPool().FreeMany(slots);
}

void CGridCell::TrimPool() {
    cellPool().TrimSpares();
}

std::size_t CGridCell::PoolBytesInUse() {
    return cellPool().BytesInUse();
}

CGridCell::~CGridCell() = default;

CGridCell::Extras& CGridCell::extras() {
    // The record is made on first need only. A plain text cell keeps a null pointer here.
    if (!m_extras) {
        m_extras = std::make_unique<Extras>();
    }
    return *m_extras;
}

void CGridCell::SetImage(int image) {
    // Setting the default on a cell without a record makes none, since GetImage already reports -1
    // then. Once the record exists, even -1 is stored, so SetImage(5) followed by SetImage(-1)
    // reads back -1.
    if (m_extras || image != -1) {
        extras().image = image;
    }
}

void CGridCell::SetTextColour(GridColour colour) {
    if (m_extras || !colour.IsDefault()) {
        extras().text = colour;
    }
}

void CGridCell::SetBackColour(GridColour colour) {
    if (m_extras || !colour.IsDefault()) {
        extras().back = colour;
    }
}

// A null font drops only the cell's own font, which makes GetFont fall back to the default cell
// again. Other values are copied, into the cell's existing font when there is one.
void CGridCell::SetFont(const CGridCellFont* font) {
    if (font == nullptr) {
        if (m_extras) {
            m_extras->font.reset();
        }
        return;
    }
    Extras& side = extras();
    if (side.font) {
        *side.font = *font;
    } else {
        side.font = std::make_unique<CGridCellFont>(*font);
    }
}

void CGridCell::SetMargin(unsigned margin) {
    if (m_extras || margin != kUseDefault) {
        extras().margin = margin;
    }
}

unsigned CGridCell::GetFormat() const {
    if (m_format != kUseDefault) {
        return m_format;
    }
    const CGridDefaultCell* defaultCell = GetDefaultCell();
    return defaultCell != nullptr ? defaultCell->GetFormat() : 0;
}

const CGridCellFont* CGridCell::GetFont() const {
    if (m_extras && m_extras->font) {
        return m_extras->font.get();
    }
    const CGridDefaultCell* defaultCell = GetDefaultCell();
    return defaultCell != nullptr ? defaultCell->GetFont() : nullptr;
}

unsigned CGridCell::GetMargin() const {
    // With no record the margin counts as kUseDefault, so the default cell's margin, or 0 when
    // there is none, is used.
    const unsigned own = m_extras ? m_extras->margin : kUseDefault;
    if (own != kUseDefault) {
        return own;
    }
    const CGridDefaultCell* defaultCell = GetDefaultCell();
    return defaultCell != nullptr ? defaultCell->GetMargin() : 0;
}

bool CGridCell::IsEditing() const {
    // The grid holds the one editing cell, so this is a pointer comparison with it.
    return m_grid != nullptr && m_grid->GetEditingCell() == this;
}

void CGridCell::Reset() {
    CGridCellBase::Reset();
    // This is done before the values are cleared so that the grid no longer names this cell as the
    // one being edited.
    OnEndEdit();
    m_text.clear();
    m_data = 0;
    m_extras.reset();
    m_format = kUseDefault;
}

bool CGridCell::Edit(int row, int col, QRect rect, QPoint, int controlId, GridEditStart start) {
    if (m_grid == nullptr) {
        return false;
    }
    // A second Edit on the editing cell keeps the open editor and makes no new one.
    if (IsEditing()) {
        return true;
    }
    // The guard lets the end callback do nothing if the grid is destroyed before the editor
    // reports its end.
    QPointer<CGridCtrl> grid(m_grid);
    auto* editor = new CInPlaceEdit(m_grid->viewport(), rect, controlId, row, col, GetText(), start,
                                    [grid](const CInPlaceEditEnding& ending) {
                                        if (grid) {
                                            grid->OnEndLabelEdit(ending);
                                        }
                                    });
    m_grid->SetEditingCell(this, editor);
    return true;
}

void CGridCell::EndEdit() {
    if (IsEditing()) {
        // Ending goes through the editor, which reports through its callback; OnEndEdit is what
        // clears the grid's editing cell.
        if (CInPlaceEdit* editor = m_grid->GetInPlaceEdit()) {
            editor->EndEdit();
        }
    }
}

void CGridCell::OnEndEdit() {
    if (IsEditing()) {
        m_grid->SetEditingCell(nullptr);
    }
}
