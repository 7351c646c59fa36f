// CGridCtrl: the text exchange of a grid. Copying and dragging give the
// selection's cells as lines of TAB-separated fields; pasting and dropping
// read such text into the cells, the way an edit would write them; the drag
// operations show where a drop would land.

#include "gridctrl/gridcellbase.h"
#include "gridctrl/gridctrl.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QMimeData>
#include <QPainter>

namespace {

// Fields of a pasted line: a line that holds a TAB came from a grid or a
// spreadsheet and splits at TABs only, so that "1,234" stays one number;
// any other line splits at commas.
QStringList pastedFields(const QString& line) {
    // A line that holds a TAB anywhere splits only at TABs, so "1,234\tx" gives "1,234" and "x",
    // while "a, b" gives "a" and "b". Each field is trimmed, which also removes the '\r' that a
    // CRLF line keeps after the caller splits at '\n'.
    const QChar separator = line.contains(u'\t') ? QChar(u'\t') : QChar(u',');
    QStringList fields = line.split(separator);
    for (QString& field : fields) {
        field = field.trimmed();
    }
    return fields;
}

// Holding Ctrl asks for a copy; any other keys offer a move, which OnBeginDrag carries out by
// emptying the dragged cells.
Qt::DropAction effectOfKeys(Qt::KeyboardModifiers keys) {
    return (keys & Qt::ControlModifier) != 0 ? Qt::CopyAction : Qt::MoveAction;
}

}  // namespace

// Returns a new QMimeData that the caller hands to the clipboard or to a QDrag. Returns nullptr
// when the selection's bounding range does not fit the grid, and no text is built in that case.
QMimeData* CGridCtrl::CopySelection() {
    const CCellRange range = GetSelectedCellRange();
    if (!IsValid(range)) {
        return nullptr;
    }
    // In virtual mode the owner is told which block is about to be read, and at the end it is told
    // an empty range.
    if (m_virtualMode) {
        SendCacheHint(range);
    }
    // Separators follow every field and line but those of the range's last
    // column and row, whether those show or not.
    QString text;
    for (int row = range.minRow; row <= range.maxRow; ++row) {
        // A hidden row adds no line and no line break, and a hidden column adds no field.
        // Unselected cells inside the bounding range still add an empty field, so the block keeps
        // its shape: selecting (0,0)="A" and (1,2)="F" gives "A\t\t\r\n\t\tF".
        if (GetRowHeight(row) <= 0) {
            continue;
        }
        for (int col = range.minCol; col <= range.maxCol; ++col) {
            if (GetColumnWidth(col) <= 0) {
                continue;
            }
            if (IsCellSelected(row, col)) {
                text += GetItemText(row, col);
            }
            if (col < range.maxCol) {
                text += u'\t';
            }
        }
        if (row < range.maxRow) {
            text += u"\r\n";
        }
    }
    if (m_virtualMode) {
        SendCacheHint(CCellRange());
    }
    auto* data = new QMimeData;
    data->setText(text);
    return data;
}

// Returns false only when the start cell is invalid or read-only, the grid is not editable, or
// there is no text; otherwise it returns true, even if no cell was written. Each write goes
// through EditCellText, so the owner's vetoes and the text checks apply cell by cell.
bool CGridCtrl::PasteIntoGrid(CCellID cell, const QMimeData* data, bool selectRange) {
    if (!IsValid(cell) || !m_editable || (GetItemState(cell.row, cell.col) & CELL_READONLY) != 0 ||
        data == nullptr || !data->hasText()) {
        return false;
    }
    // Lines split at '\n' only. An empty line, such as the one after a final "\n", writes nothing
    // but still uses up a row, because the field loop breaks on it and the row still advances.
    const QStringList lines = data->text().split(u'\n');
    CCellRange pasted;
    int row = cell.row;
    for (const QString& line : lines) {
        // Rows and columns with no height or width are skipped, so the pasted block spreads over
        // the cells that show. Anything past the last row or column is dropped.
        while (row < m_nRows && GetRowHeight(row) <= 0) {
            ++row;
        }
        if (row >= m_nRows) {
            break;
        }
        int col = cell.col;
        for (const QString& field : pastedFields(line)) {
            if (line.isEmpty()) {
                break;
            }
            while (col < m_nCols && GetColumnWidth(col) <= 0) {
                ++col;
            }
            if (col >= m_nCols) {
                break;
            }
            EditCellText(row, col, field);
            SetItemState(row, col, GetItemState(row, col) & ~CELL_SELECTED);
            // During this grid's own drag, each cell the drop writes is recorded, so that
            // OnBeginDrag does not empty it after a move.
            if (m_ownDragRunning) {
                m_pastedCells.insert(SelectionKey(row, col));
            }
            // The first written cell fixes the min corner. Rows and columns only move forward, so
            // later cells only push the max corner out.
            pasted = pasted.IsValid()
                         ? CCellRange(pasted.minRow, pasted.minCol, qMax(pasted.maxRow, row),
                                      qMax(pasted.maxCol, col))
                         : CCellRange(row, col, row, col);
            ++col;
        }
        ++row;
    }
    // The new selection starts at the requested cell, not at the first cell that shows, and ends
    // at the far corner that was written.
    if (selectRange && pasted.IsValid()) {
        SetSelectedRange(cell.row, cell.col, pasted.maxRow, pasted.maxCol, true, true);
    } else {
        ResetSelectedRange();
        Refresh();
    }
    return true;
}

// Each selected cell is emptied through EditCellText, so read-only cells and cells the owner
// vetoes keep their text.
void CGridCtrl::CutSelection() {
    if (!m_editable) {
        return;
    }
    const QList<CCellID> cells = m_selectedCellMap.values();
    for (const CCellID& cell : cells) {
        EditCellText(cell.row, cell.col, QString());
    }
}

// The owner hears GVN_BEGINLABELEDIT first, and a negative reply stops the edit. The new text is
// stored before CheckEditedText and GVN_ENDLABELEDIT so that both see it; if either one fails, the
// old text goes back.
void CGridCtrl::EditCellText(int row, int col, const QString& text) {
    if (!m_editable || !IsValid(row, col) || (GetItemState(row, col) & CELL_READONLY) != 0 ||
        SendMessageToParent(row, col, GVN_BEGINLABELEDIT) < 0) {
        return;
    }
    const QString old = GetItemText(row, col);
    if (text == old) {
        return;
    }
    SetItemText(row, col, text);
    if (!CheckEditedText(row, col, text) || SendMessageToParent(row, col, GVN_ENDLABELEDIT) < 0) {
        SetItemText(row, col, old);
        return;
    }
    SetModified(true, row, col);
    RedrawCell(row, col);
}

void CGridCtrl::OnEditPaste() {
    if (!m_editable) {
        return;
    }
    // The target is the selection's top-left cell, else the current cell, else the first
    // scrollable cell.
    CCellID target = GetSelectedCellRange().GetTopLeft();
    if (!IsValid(target)) {
        target = m_idCurrentCell;
    }
    if (!IsValid(target)) {
        target = GetFirstScrollableCell(true);
    }
    if (!IsValid(target)) {
        return;
    }
    // An open editor of that cell takes the text itself.
    CInPlaceEdit* editor = m_inPlaceEdit;
    // Object returns null for a cell held only as a record. So the open editor takes the paste
    // only when the target has a cell object and that object is the one being edited.
    const CGridCellBase* cell = holdsCell(target.row, target.col)
                                    ? m_rowData.Object(static_cast<size_t>(target.row), target.col)
                                    : nullptr;
    if (editor != nullptr && cell != nullptr && cell == m_editingCell) {
        editor->paste();
        return;
    }
    PasteIntoGrid(target, QGuiApplication::clipboard()->mimeData(), true);
}

void CGridCtrl::OnBeginDrag() {
    if (!m_enableDragAndDrop) {
        return;
    }
    QMimeData* data = CopySelection();
    if (data == nullptr) {
        return;
    }
    const CCellRange range = GetSelectedCellRange();
    SendMessageToParent(range.minRow, range.minCol, GVN_BEGINDRAG);
    m_mouseMode = MOUSE_DRAGGING;
    // A drop into this same grid pastes before the drag ends, and the paste
    // clears the selection: the dragged cells are remembered, and a move
    // empties those the paste did not fill.
    const QList<CCellID> dragged = m_selectedCellMap.values();
    m_pastedCells.clear();
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    QPoint hotSpot;
    const QPixmap image = MakeDragImage(hotSpot);
    if (!image.isNull()) {
        drag->setPixmap(image);
        drag->setHotSpot(hotSpot);
    }
    // This flag is set only while exec runs, so PasteIntoGrid records cells only for drops made
    // during this grid's own drag.
    m_ownDragRunning = true;
    const Qt::DropAction result = drag->exec(Qt::CopyAction | Qt::MoveAction);
    m_ownDragRunning = false;
    m_mouseMode = 0;
    // For example, dragging A1:A2 down onto A2:A3 writes A2 again, so after the move only A1 is
    // emptied.
    if (result == Qt::MoveAction) {
        for (const CCellID& cell : dragged) {
            if (!m_pastedCells.contains(SelectionKey(cell.row, cell.col))) {
                EditCellText(cell.row, cell.col, QString());
            }
        }
    }
    m_pastedCells.clear();
}

Qt::DropAction CGridCtrl::OnDragEnter(const QMimeData* data, Qt::KeyboardModifiers keys,
                                      QPoint point) {
    if (!m_enableDragAndDrop || data == nullptr || !data->hasText()) {
        return Qt::IgnoreAction;
    }
    // The cell found here is the one OnDrop pastes into, so enter or over must run before a drop.
    m_lastDragOverCell = GetCellFromPt(point, false);
    if (!IsValid(m_lastDragOverCell) || !IsCellEditable(m_lastDragOverCell)) {
        return Qt::IgnoreAction;
    }
    setDropHighlight(m_lastDragOverCell, true);
    return effectOfKeys(keys);
}

Qt::DropAction CGridCtrl::OnDragOver(const QMimeData* data, Qt::KeyboardModifiers keys,
                                     QPoint point) {
    if (!m_enableDragAndDrop || !m_editable || data == nullptr || !data->hasText()) {
        return Qt::IgnoreAction;
    }
    // Outside the cells the highlight goes and the remembered cell is forgotten; a drop there
    // reaches PasteIntoGrid with an invalid cell, which returns false.
    const CCellID cell = GetCellFromPt(point, false);
    if (!IsValid(cell)) {
        OnDragLeave();
        m_lastDragOverCell = CCellID();
        return Qt::IgnoreAction;
    }
    // Over a read-only cell, the previous cell keeps its highlight and stays the remembered cell.
    if (!IsCellEditable(cell)) {
        return Qt::IgnoreAction;
    }
    if (cell != m_lastDragOverCell) {
        if (IsValid(m_lastDragOverCell)) {
            setDropHighlight(m_lastDragOverCell, false);
        }
        m_lastDragOverCell = cell;
        setDropHighlight(cell, true);
    }
    return effectOfKeys(keys);
}

void CGridCtrl::OnDragLeave() {
    if (IsValid(m_lastDragOverCell)) {
        setDropHighlight(m_lastDragOverCell, false);
    }
}

// The action and point passed in are ignored; the target is the cell remembered by the last enter
// or over.
bool CGridCtrl::OnDrop(const QMimeData* data, Qt::DropAction, QPoint) {
    m_mouseMode = 0;
    if (!m_enableDragAndDrop || !m_editable) {
        return false;
    }
    const CGridCellBase* target = GetCellView(m_lastDragOverCell.row, m_lastDragOverCell.col);
    if (target != nullptr && target->IsReadOnly()) {
        return false;
    }
    OnDragLeave();
    return PasteIntoGrid(m_lastDragOverCell, data, false);
}

// Only the drop-highlight bit changes; the cell's other state bits are kept.
void CGridCtrl::setDropHighlight(const CCellID& cell, bool on) {
    const unsigned state = GetItemState(cell.row, cell.col);
    SetItemState(cell.row, cell.col,
                 on ? state | CELL_DROPHIGHLIGHTED : state & ~CELL_DROPHIGHLIGHTED);
    RedrawCell(cell);
}

// Draws the current cell on its own, at the origin, over the normal default cell's background, or
// over the window colour when that background is the default. Returns a null pixmap when there is
// no current cell, rectangle or cell, and the drag then runs without an image.
QPixmap CGridCtrl::MakeDragImage(QPoint& hotSpot) {
    QRect rect;
    if (!IsValid(m_idCurrentCell) || !GetCellRect(m_idCurrentCell.row, m_idCurrentCell.col, rect)) {
        return {};
    }
    CGridCellBase* cell = cellAt(m_idCurrentCell.row, m_idCurrentCell.col);
    if (cell == nullptr) {
        return {};
    }
    // The hot spot is the bottom-right corner, so the image sits up and to the left of the
    // pointer.
    hotSpot = QPoint(rect.width(), rect.height());
    QPixmap image(rect.size());
    const GridColour back = GetDefaultCell(false, false)->GetBackColour();
    image.fill((back.IsDefault() ? m_crWindowColour : back).ToQColor());
    QPainter painter(&image);
    cell->Draw(painter, m_idCurrentCell.row, m_idCurrentCell.col, QRect(QPoint(0, 0), rect.size()),
               false);
    return image;
}
