#pragma once

// The console's grid window: a rectangle of cells in rows and columns whose
// first rows and columns are fixed headers that do not scroll. The cells are
// kept a row at a time (CGridRowStore): a plain cell is a small record until
// a caller asks for its object, and cells made by the cell factory are
// objects. In virtual mode the grid holds no cells and asks its owner for
// each cell's content when it needs it. The grid reports to its owner
// (CGridOwner) with notification records.
//
// Row heights and column widths keep running sums (CGridSizes), so sizes,
// positions, the visible range, hit-testing and scrolling cost O(log n) per
// call at a million rows. Selection is a map keyed on the full (row,
// column). Painting happens in the viewport's paint event, double-buffered
// by Qt's backing store.

#include "gridctrl/gridcellid.h"
#include "gridctrl/griddefaultcell.h"
#include "gridctrl/griddroptarget.h"
#include "gridctrl/grideditstart.h"
#include "gridctrl/griditeminfo.h"
#include "gridctrl/gridrowstore.h"
#include "gridctrl/gridsizes.h"
#include "gridctrl/inplaceedit.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QSet>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

class CCellTextWidths;
class CGridCellBase;
class CGridCellView;
class CGridOwner;
class CTitleTip;
class QFileDevice;
class QMimeData;
class QPagedPaintDevice;
class QPainter;
class QPrintDialog;
class QPrinter;
class QSaveFile;

// Grid-line choices.
enum GridLines : int { GVL_NONE = 0, GVL_HORZ = 1, GVL_VERT = 2, GVL_BOTH = 3 };

// The print layout: heights and the gap between the header band and the
// headings count character heights, margins average character widths.
struct GridPrintSettings {
    int colours = 1;
    int headerLines = 2;
    int footerLines = 2;
    int leftMargin = 4;
    int rightMargin = 4;
    // Kept with the others for the callers that set them; nothing reads them.
    int spareFirst = 1;
    int spareSecond = 1;
    int gapLines = 1;
};

// How far a print job got: while it lays out its pages, measuring the
// texts of each row for the columns' printed widths, `done` rows of
// `total`; then, printing, page `done` of `total`.
struct GridPrintProgress {
    bool printing = false;
    int done = 0;
    int total = 0;
};

// The grid lines a printed cell draws besides its bottom and right edges:
// its left and top edges, and whether the lines start at the cell's own
// left and top rather than one pixel before, over the neighbour's line.
struct GridPrintedLines {
    bool leftEdge = false;
    bool topEdge = false;
    bool horizontalFromLeft = false;
    bool verticalFromTop = false;
};

// The scroll codes of the scroll handlers.
enum GridScrollCode : int {
    SB_LINEUP = 0,
    SB_LINELEFT = 0,
    SB_LINEDOWN = 1,
    SB_LINERIGHT = 1,
    SB_PAGEUP = 2,
    SB_PAGELEFT = 2,
    SB_PAGEDOWN = 3,
    SB_PAGERIGHT = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_TOP = 6,
    SB_LEFT = 6,
    SB_BOTTOM = 7,
    SB_RIGHT = 7,
    SB_ENDSCROLL = 8,
};

// Scroll-bar state bits.
constexpr unsigned GVSB_HORZ = 0x1;
constexpr unsigned GVSB_VERT = 0x2;

// The states of the mouse: what a button press started, or what the
// pointer hovers over.
enum GridMouseMode : int {
    MOUSE_NOTHING = 0,
    MOUSE_SELECT_ALL = 1,
    MOUSE_SELECT_COL = 2,
    MOUSE_SELECT_ROW = 3,
    MOUSE_SELECT_CELLS = 4,
    MOUSE_OVER_ROW_DIVIDE = 6,
    MOUSE_SIZING_ROW = 7,
    MOUSE_OVER_COL_DIVIDE = 8,
    MOUSE_SIZING_COL = 9,
    MOUSE_PREPARE_EDIT = 10,
    MOUSE_PREPARE_DRAG = 11,
    MOUSE_DRAGGING = 12,
    MOUSE_PRESSED_HEADER = 13,
    MOUSE_MOVING_COLUMN = 14,
};
// The control id of the in-place editor.
constexpr int kInPlaceEditId = 8;

// The selection's key: the full row and column.
constexpr quint64 SelectionKey(int row, int col) {
    return (static_cast<quint64>(static_cast<quint32>(col)) << 32) | static_cast<quint32>(row);
}

// The cell factory: makes the cells of a grid.
using GridCellFactory = std::function<CGridCellBase*()>;
// The compare function of sorting: < 0, 0 or > 0.
using GridCompareFunction = int (*)(const CGridCellBase*, const CGridCellBase*, qintptr);
// The virtual-mode display callback (its result is not used).
using GridCallback = bool (*)(GridDisplayInfo*, qintptr);

class CGridCtrl : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit CGridCtrl(int rows = 0, int cols = 0, int fixedRows = 0, int fixedCols = 0,
                       QWidget* parent = nullptr);
    ~CGridCtrl() override;

    // Window -------------------------------------------------------------
    bool Create(const QRect& rect, QWidget* parent, int controlId, unsigned style = 0);
    int GetDlgCtrlID() const;
    void SetDlgCtrlID(int controlId);
    // Null reports to the parent widget when it is a CGridOwner.
    void SetOwner(CGridOwner* owner) { m_owner = owner; }
    CGridOwner* GetOwner() const;

    // Cells and addressing ----------------------------------------------
    // The cell's object, made from its record the first time: it stays the
    // cell's until the cell goes. Readers of many cells ask GetCellView.
    CGridCellBase* GetCell(int row, int col) const;
    // The cell to read (draw, measure, print, compare): its object when it
    // has one, else a cell filled from its record that stays valid until
    // the next GetCellView. Makes no object.
    const CGridCellBase* GetCellView(int row, int col) const;
    bool SetCell(int row, int col, CGridCellBase* cell);
    virtual CGridCellBase* CreateCell(int row, int col);
    virtual void DestroyCell(int row, int col);
    // The factory of the cells CreateCell makes; without one (null) the grid
    // makes plain cells, a new row's all at once.
    void SetCellFactory(GridCellFactory factory) { m_cellFactory = std::move(factory); }
    unsigned GetItemState(int row, int col) const;
    bool SetItemState(int row, int col, unsigned state);
    bool IsValid(int row, int col) const;
    bool IsValid(const CCellID& cell) const { return IsValid(cell.row, cell.col); }
    bool IsValid(const CCellRange& range) const;
    CCellRange GetCellRange() const;
    CCellRange GetSelectedCellRange() const;
    CCellID GetNextItem(CCellID start, unsigned flags) const;
    bool IsCellEditable(const CCellID& cell) const;
    bool IsCellSelected(int row, int col) const;
    bool IsCellFixed(int row, int col) const;
    void SetCompareFunction(GridCompareFunction compare) { m_compare = compare; }
    GridCompareFunction GetCompareFunction() const { return m_compare; }
    static int TextCompare(const CGridCellBase* first, const CGridCellBase* second, qintptr);
    void SetSortColumn(int col);
    int GetSortColumn() const { return m_sortColumn; }
    void SetSortAscending(bool ascending) { m_sortAscending = ascending; }
    bool GetSortAscending() const { return m_sortAscending; }
    void SetGridLines(int lines);
    int GetGridLines() const { return m_gridLines; }
    // `invalidate` false: what the switch-on shows is already on screen
    // (rows added below the visible ones), so only the scroll bars change.
    // While drawing is held off the pane keeps what it shows; a paint asked
    // for meanwhile is made good at the switch-on in any case.
    void SetRedraw(bool allow, bool resetScrollBars = false, bool invalidate = true);
    bool IsRedrawAllowed() const { return m_allowRedraw; }
    void Refresh();
    int GetLastClickedRow() const { return m_lastClickedRow; }
    int GetPreviousClickedRow() const { return m_previousClickedRow; }
    CGridDefaultCell* GetDefaultCell(bool fixedRow, bool fixedCol) const;
    void SetImageList(const QList<QPixmap>* images) { m_imageList = images; }
    const QList<QPixmap>* GetImageList() const { return m_imageList; }

    // Virtual mode and the owner ----------------------------------------
    void SetVirtualMode(bool virtualMode);
    bool GetVirtualMode() const { return m_virtualMode; }
    void SetCallbackFunc(GridCallback callback, qintptr parameter);
    qintptr SendMessageToParent(int row, int col, int code);
    // Every notification passes here on its way to the owner; a derived
    // grid may act on it first. The default hands it to the owner (0
    // without one).
    virtual qintptr OnNotify(GridNotifyHeader* header);
    qintptr RequestCellDisplayInfo(GridDisplayInfo* info);
    qintptr SendCacheHint(const CCellRange& range);
    // Posts the grid's control id to the owner as a command, after the
    // event in hand is done.
    void PostCommandToOwner();

    // Switches -----------------------------------------------------------
    void SetEditable(bool editable) { m_editable = editable; }
    bool IsEditable() const { return m_editable; }
    void SetModified(bool modified = true, int row = -1, int col = -1);
    bool GetModified(int row = -1, int col = -1) const;
    void EnableDragAndDrop(bool enable) { m_enableDragAndDrop = enable; }
    bool GetDragAndDrop() const { return m_enableDragAndDrop; }
    void EnableSelection(bool enable);
    bool IsSelectable() const { return m_enableSelection; }
    void SetListMode(bool listMode);
    bool GetListMode() const { return m_listMode; }
    void SetSingleRowSelection(bool single) { m_singleRowSelection = single; }
    void SetSingleColSelection(bool single) { m_singleColSelection = single; }
    void SetFixedColumnSelection(bool selects) { m_fixedColumnSelection = selects; }
    bool GetFixedColumnSelection() const { return m_fixedColumnSelection; }
    void SetFixedRowSelection(bool selects) { m_fixedRowSelection = selects; }
    bool GetFixedRowSelection() const { return m_fixedRowSelection; }
    void SetHeaderSort(bool sortOnClick) { m_sortOnClick = sortOnClick; }
    bool GetHeaderSort() const { return m_sortOnClick; }
    void EnableColumnReorder(bool reorder) { m_allowColumnReorder = reorder; }
    bool GetColumnReorder() const { return m_allowColumnReorder; }
    void SetAutoSizeStyle(int style) { m_autoSizeStyle = style; }
    int GetAutoSizeStyle() const { return m_autoSizeStyle; }
    void SetTitleTipBackClr(GridColour colour) { m_crTTipBackClr = colour; }
    GridColour GetTitleTipBackClr() const { return m_crTTipBackClr; }
    void SetTitleTipTextClr(GridColour colour) { m_crTTipTextClr = colour; }
    GridColour GetTitleTipTextClr() const { return m_crTTipTextClr; }
    void SetHandleTabKey(bool handle) { m_handleTabKey = handle; }
    bool GetHandleTabKey() const { return m_handleTabKey; }
    // Qt's backing store already double-buffers every paint; the switch is
    // kept for the callers that set it.
    void SetDoubleBuffering(bool buffer) { m_doubleBuffer = buffer; }
    bool GetDoubleBuffering() const { return m_doubleBuffer; }
    void EnableTitleTips(bool enable) { m_titleTips = enable; }
    bool GetTitleTips() const { return m_titleTips; }
    void SetTrackFocusCell(bool track) { m_trackFocusCell = track; }
    bool GetTrackFocusCell() const { return m_trackFocusCell; }
    void SetFrameFocusCell(bool frame) { m_frameFocusCell = frame; }
    bool GetFrameFocusCell() const { return m_frameFocusCell; }
    bool GetPrintColours() const { return m_printSettings.colours != 0; }
    void SetPrintColours(bool colours) { m_printSettings.colours = colours ? 1 : 0; }
    void SetBkColor(GridColour colour) { m_crBkColour = colour; }
    GridColour GetBkColor() const { return m_crBkColour; }
    void SetGridLineColor(GridColour colour) { m_crGridLineColour = colour; }
    GridColour GetGridLineColor() const { return m_crGridLineColour; }
    int GetMouseMode() const { return m_mouseMode; }
    CCellID GetLeftClickDownCell() const { return m_leftClickDownCell; }
    CCellID GetColumnDragTarget() const { return m_columnDragTarget; }
    void EnableRowResize(bool allow) { m_allowRowResize = allow; }
    void EnableColumnResize(bool allow) { m_allowColumnResize = allow; }
    void EnableHiddenColUnhide(bool allow) { m_hiddenColUnhide = allow; }
    void EnableHiddenRowUnhide(bool allow) { m_hiddenRowUnhide = allow; }
    void SetRowsSizeToZero(bool allow) { m_rowsSizeToZero = allow; }
    // Whether the main window's properties pane is shown, as the view that
    // holds the pane tells; without one it counts as hidden.
    void SetPropertiesPaneShown(std::function<bool()> shown) {
        m_propertiesPaneShown = std::move(shown);
    }
    bool IsPropertiesPaneShown() const { return m_propertiesPaneShown && m_propertiesPaneShown(); }

    // Editing state (the in-place editor keeps its cell here) ------------
    CGridCellBase* GetEditingCell() const { return m_editingCell; }
    void SetEditingCell(CGridCellBase* cell, CInPlaceEdit* editor = nullptr);
    CInPlaceEdit* GetInPlaceEdit() const { return m_inPlaceEdit; }
    // The end of an in-place edit: the text goes to the cell, and the key
    // that ended it is replayed and opens the next cell's editor.
    virtual void OnEndLabelEdit(const CInPlaceEditEnding& ending);

    // The title tip over a cell whose text does not fit -------------------
    bool IsTitleTipShown() const;
    CCellID GetTitleTipCell() const { return m_titleTipCell; }
    CTitleTip* GetTitleTip() const { return m_titleTip.get(); }
    void HideTitleTip();

    // Rows, columns and items --------------------------------------------
    int GetRowCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nCols; }
    int GetFixedRowCount() const { return m_nFixedRows; }
    int GetFixedColumnCount() const { return m_nFixedCols; }
    bool SetRowCount(int rows);
    bool SetColumnCount(int cols);
    bool SetFixedRowCount(int fixedRows);
    bool SetFixedColumnCount(int fixedCols);
    bool DeleteRow(int row);
    bool DeleteAllItems();
    // Hands the cells over to the caller and empties the grid as
    // DeleteAllItems does; the caller deletes them (an editor still open is
    // closed first).
    CGridRowStore TakeAllCells();
    bool SetItem(const GridItemInfo* item);
    bool GetItem(GridItemInfo* item) const;
    bool SetItemText(int row, int col, const QString& text);
    QString GetItemText(int row, int col) const;
    // The same without a copy (a byte a unit for most texts): valid until
    // the cell's row changes or, in virtual mode, another cell is asked for.
    QAnyStringView GetItemTextView(int row, int col) const;
    bool SetItemData(int row, int col, qintptr data);
    qintptr GetItemData(int row, int col) const;
    bool SetItemImage(int row, int col, int image);
    bool SetItemFormat(int row, int col, unsigned format);
    // The format the cell draws with (its default cell's when it has none).
    unsigned GetItemFormat(int row, int col) const;
    bool SetItemBkColour(int row, int col, GridColour colour);
    bool SetItemFgColour(int row, int col, GridColour colour);
    // Stores the item's masked fields (text, data, image, format, colours,
    // font, margin; not the state) in its cell the way a load fills a
    // grid: no edit marks. Colours, images, fonts and margins other than
    // the default make the cell an object.
    void StoreItem(const GridItemInfo& item);
    // Room in the row for texts of `textUnits` units and `data` item data
    // to come, so that a row filled at once is made once; and the room its
    // texts no longer use given back.
    void ReserveRowRoom(int row, qsizetype textUnits, int data);
    void FitRowRoom(int row);
    // The bytes the grid's rows of cells take, their cell objects' included.
    size_t GetCellBytes() const { return m_rowData.Bytes(); }

    // Selection and focus -------------------------------------------------
    CCellID SetFocusCell(int row, int col);
    CCellID SetFocusCell(const CCellID& cell) { return SetFocusCell(cell.row, cell.col); }
    CCellID GetFocusCell() const { return m_idCurrentCell; }
    void SetSelectedRange(int minRow, int minCol, int maxRow, int maxCol, bool forceRepaint = false,
                          bool selectCells = true);
    void SetSelectedRange(const CCellRange& range, bool forceRepaint = false,
                          bool selectCells = true);
    void ResetSelectedRange();
    void ClearSelectedRange();
    void SelectAllCells();
    bool SelectColumns(CCellID cell, bool forceRepaint = false, bool selectCells = true);
    bool SelectRows(CCellID cell, bool forceRepaint = false, bool selectCells = true);
    bool SelectCells(CCellID cell, bool forceRepaint = false, bool selectCells = true);
    void SelectByMouseMode(CCellID cell);
    // Selects one row over all its columns alone and scrolls it into view.
    void SelectRow(int row);
    // The rows below the first selected cell whose cell in that column is
    // selected, and that first row.
    int GetSelectedRowCount() const;
    bool IsRowSelected(int row) const;
    // The distinct texts of `col` in those rows, each after a comma, up to
    // `limit` (0 for all); their number goes to `count`.
    QString GetSelectedValuesOfColumn(int col, int& count, int limit = 0) const;

    // Sorting, sizing and moving -----------------------------------------
    bool SortItems(GridCompareFunction compare, int col, bool ascending, qintptr data = 0);
    bool SortItems(int col, bool ascending, qintptr data = 0);
    bool SortRowRange(GridCompareFunction compare, int col, bool ascending, qintptr data, int low,
                      int high);
    // Sorts the rows by a key `keyOf` takes once from each row's cell of
    // `col` (which may be null), with the caller's three-way compare of two
    // keys.
    template <typename KeyOf, typename Compare>
    bool SortItemsByKey(int col, bool ascending, KeyOf keyOf, Compare compare);
    // The same with the key `keyOfRow` takes from the row's number, for a
    // caller that reads the row's cells itself.
    template <typename KeyOfRow, typename Compare>
    bool SortItemsByRowKey(int col, bool ascending, KeyOfRow keyOfRow, Compare compare);
    // Sorts by an order found elsewhere (on a worker, from keys taken while
    // GetCellLayoutChanges() was `changes`): the scrollable rows' numbers in
    // their new places. False, and nothing moves, when the cells were added,
    // removed or moved since, or the order is no permutation of the rows.
    bool ApplySortedOrder(int col, bool ascending, const std::vector<int>& order, quint64 changes);
    // The same a slice at a time: the rows of the order (the numbers of
    // rows `low` on, in their new places) are gathered while the grid still
    // shows the old order, so that no turn of the event loop moves a large
    // grid's rows; ApplySortedRows then takes them in one step. Gathering
    // and applying fail, and nothing moves, when the grid's cells were
    // added, removed or moved since BeginSortedRows, or the order is no
    // permutation of its rows.
    struct SortedRows {
        std::vector<int> order;
        int low = 0;
        quint64 changes = 0;
        size_t gathered = 0;
        CGridRowStore::Rows rows;
        quint64 rowMoves = 0;
        CGridSizes heights;
        quint64 heightChanges = 0;
        std::vector<bool> seen;
        bool sameHeights = true;
    };
    SortedRows BeginSortedRows(std::vector<int> order, int low) const;
    // Gathers up to `most` more rows of the order.
    bool GatherSortedRows(SortedRows& sorted, size_t most) const;
    // Gathers the rest and takes the order, sorted by `col`.
    bool ApplySortedRows(int col, bool ascending, SortedRows& sorted);
    // Counts every change of which cell object sits where: rows or columns
    // added, removed, sorted or moved.
    quint64 GetCellLayoutChanges() const { return m_cellLayoutChanges; }
    bool AutoSizeColumn(int col, int style = 0, bool resetScrollBars = true);
    bool AutoSizeRow(int row, bool resetScrollBars = true);
    void AutoSizeColumns(int style = 0);
    // Sizes a column of positive width to its fixed rows and to `dataWidth`,
    // the widest extent the caller measured among its data rows (so that a
    // long load measures each of its first rows once). The fixed rows may
    // take the maximum width fraction of the client width, the data
    // `dataFraction` of it; the column never narrows below what its fixed
    // rows need.
    bool FitColumnToText(int col, int dataWidth, float dataFraction);
    // The widest cell extent among rows first .. last of `col`.
    int WidestExtent(int col, int firstRow, int lastRow);
    // The widest extent of the cells added so far, and how far it answers
    // for the cells to come: a cell estimated no wider than `covered` is
    // no wider than `widest`.
    struct ColumnExtent {
        int widest = 0;
        qreal covered = -1;
    };
    // Adds the extent of the cell at (row, col); a text layout measures only
    // a cell that may be wider than the widest so far. True when the widest
    // grew.
    bool AddToExtent(int row, int col, ColumnExtent& extent);
    void MoveColumn(int from, int to);

    // Geometry -----------------------------------------------------------
    int GetRowHeight(int row) const;
    int GetColumnWidth(int col) const;
    bool SetRowHeight(int row, int height);
    bool SetColumnWidth(int col, int width);
    int GetFixedRowHeight() const;
    int GetFixedColumnWidth() const;
    long long GetVirtualHeight() const;
    long long GetVirtualWidth() const;
    void SetMaxColumnWidthFraction(float fraction);
    float GetMaxColumnWidthFraction() const { return m_maxColumnWidthFraction; }
    CCellID GetFirstScrollableCell(bool forceRecompute = false);
    CCellRange GetVisibleScrollableRange(QRect* rect = nullptr, bool forceRecompute = false);
    bool GetCellOrigin(int row, int col, QPoint& origin);
    bool GetCellOrigin(const CCellID& cell, QPoint& origin) {
        return GetCellOrigin(cell.row, cell.col, origin);
    }
    bool GetCellRect(int row, int col, QRect& rect);
    QPoint GetCellRelativePoint(int row, int col, QPoint point);
    bool IsCellVisible(int row, int col);
    bool IsCellVisible(const CCellID& cell) { return IsCellVisible(cell.row, cell.col); }
    CCellID GetCellFromPt(QPoint point, bool allowFixedCells = true);
    bool IsOverRowBorder(QPoint point);
    bool IsOverColumnBorder(QPoint point);
    bool InvalidateCellRect(int row, int col);
    void EnsureVisible(int row, int col);
    void EnsureVisible(const CCellID& cell) { EnsureVisible(cell.row, cell.col); }
    void EnsureRowVisible(int row) { EnsureVisible(row, 0); }
    void ResetScrollBars();
    unsigned GetScrollBarState() const { return m_scrollBars; }
    int GetVScrollMax() const { return m_nVScrollMax; }
    int GetHScrollMax() const { return m_nHScrollMax; }
    int GetVScrollPage() const { return m_vScrollPage; }
    int GetHScrollPage() const { return m_hScrollPage; }
    int GetScrollPos(Qt::Orientation orientation) const;
    void SetScrollPos(Qt::Orientation orientation, int position);
    // The scroll handlers, with the scroll codes above.
    void OnVScroll(int code, int thumbPosition = 0);
    void OnHScroll(int code, int thumbPosition = 0);
    void SetWheelScrollLines(int lines) { m_nRowsPerWheelNotch = lines; }
    int GetWheelScrollLines() const { return m_nRowsPerWheelNotch; }
    // Shows (or, drawn again, hides) the column-drag marker at a cell's
    // left or right edge.
    void SetColumnDragMarker(const CCellID& cell, bool atLeft);
    void ClearColumnDragMarker();

    // Painting -----------------------------------------------------------
    virtual void OnDraw(QPainter& painter, const QRect& clip);
    void EraseBackground(QPainter& painter, const QRect& clip);
    bool RedrawCell(int row, int col, QPainter* painter = nullptr, bool unfocused = false);
    bool RedrawCell(const CCellID& cell, QPainter* painter = nullptr) {
        return RedrawCell(cell.row, cell.col, painter, false);
    }
    bool RedrawRow(int row);

    // Printing -----------------------------------------------------------
    // Without a dialog runs the print dialog (all pages, with Qt's print to
    // PDF file); with one, prints to the printer the caller's dialog chose.
    // The pages show as they print, with a Cancel that ends the job. True
    // when the job printed.
    bool Print(QPrintDialog* dialog = nullptr);
    // Told between the steps of a job, a row measured or a cell of a page
    // printed, and after each page; answering false ends the job. The one
    // told may let the windows run meanwhile. Once the job has ended, a
    // step that cannot stop halfway (a page the device writes, the file's
    // sync) still tells it until the step is over, so that the windows go
    // on running; its answer no longer counts.
    using PrintProgressReport = std::function<bool(const GridPrintProgress& progress)>;
    // The whole job on one printer, so a print preview shows the same pages.
    // A PDF file is written whole or not at all: a job ended early, one
    // whose grid changed shape while the windows ran between its steps, or
    // one whose file could not be written, leaves the file as it was. False
    // for such a job.
    bool PrintTo(QPrinter& printer, const PrintProgressReport& report = {});
    // Why the last job wrote no file, as its box says it: the file and the
    // reason. Empty when the job printed, or ended without a file's fault.
    const QString& GetPrintError() const { return m_printError; }
    void SetPrintSettings(const GridPrintSettings& settings) { m_printSettings = settings; }
    const GridPrintSettings& GetPrintSettings() const { return m_printSettings; }
    // On: the page keeps three quarters of the screen's scale and wide grids
    // split into column pages. Off: the grid's width fills the page width.
    void SetPrintAtScreenScale(bool screenScale) { m_printAtScreenScale = screenScale; }
    bool GetPrintAtScreenScale() const { return m_printAtScreenScale; }

    // Edit commands --------------------------------------------------------
    bool CanCut() const;
    bool CanCopy() const;
    bool CanPaste() const;
    bool CanSelectAll() const { return m_enableSelection; }
    // Sets a cell's text the way an edit does: the owner may veto the edit
    // or the new text, and an accepted text marks the cell modified.
    void EditCellText(int row, int col, const QString& text);
    CGridDropTarget& GetDropTarget() { return m_dropTarget; }

    // The virtual operations, in their order --------------------------------
    virtual void CutSelection();
    virtual QMimeData* CopySelection();
    virtual bool PasteIntoGrid(CCellID cell, const QMimeData* data, bool selectRange);
    virtual void OnBeginDrag();
    virtual Qt::DropAction OnDragEnter(const QMimeData* data, Qt::KeyboardModifiers keys,
                                       QPoint point);
    virtual Qt::DropAction OnDragOver(const QMimeData* data, Qt::KeyboardModifiers keys,
                                      QPoint point);
    virtual void OnDragLeave();
    virtual bool OnDrop(const QMimeData* data, Qt::DropAction action, QPoint point);
    virtual void OnEditCut();
    virtual void OnEditCopy();
    virtual void OnEditPaste();
    virtual void OnEditSelectAll();
    virtual void OnBeginPrinting(QPainter& painter);
    virtual void OnPrint(QPainter& painter);
    virtual void OnEndPrinting(QPainter& painter);
    // `rect` runs along the row: each cell starts right of the previous one.
    virtual void PrintColumnRange(int firstCol, int endCol, int& row, QRect& rect,
                                  QPainter& painter, bool& firstLine);
    virtual void PrintFixedRows(QPainter& painter);
    virtual void PrintHeader(QPainter& painter);
    virtual void PrintFooter(QPainter& painter);
    virtual void PrintFixedColumns(QPainter& painter);
    virtual QPixmap MakeDragImage(QPoint& hotSpot);
    virtual void OnHeaderColumnClick(const CCellID& cell);
    virtual void OnHeaderRowClick(const CCellID& cell);
    virtual void OnCellEditStart(int row, int col, QPoint point, GridEditStart start);
    virtual void OnCellEditEnd(int row, int col, const QString& text);
    virtual bool CheckEditedText(int row, int col, const QString& text);
    virtual void StopEditing();
    // OnDraw, CreateCell and DestroyCell are declared above.
    virtual QString GetColumnHeaderTip(int col) const;
    // After MoveColumn: a derived grid that keeps column numbers of its
    // own follows the move.
    virtual void OnColumnMoved(int from, int to) {
        (void)from;
        (void)to;
    }

    // The page being printed: its first row and column, the end of its
    // columns, the band being drawn and the job's pages. Printing sets it
    // page by page.
    struct PrintPage {
        int firstRow = 0;
        int firstCol = 0;
        int endCol = 0;  // exclusive
        QRect area;
        // The page's own first column, also while the headings print from 0.
        int firstBodyCol = 0;
        int currentPage = 0;
        int minPage = 1;
        int maxPage = 0xFFFF;
    };
    PrintPage& GetPrintPage() { return m_printPage; }
    // What OnBeginPrinting measured for the job, in the page's logical units
    // (the device page excepted, in printer pixels).
    struct PrintMetrics {
        int charWidth = 0;
        int charHeight = 0;
        int bodyHeight = 0;
        int bodyWidth = 0;
        int pageWidth = 0;
        int pageHeight = 0;
        int deviceWidth = 0;
        int deviceHeight = 0;
        int columnPages = 0;
        int pageCount = 0;
    };
    const PrintMetrics& GetPrintMetrics() const { return m_printMetrics; }

protected:
    // The mouse and key handlers; points are in the viewport's coordinates.
    virtual void OnLButtonDown(Qt::KeyboardModifiers keys, QPoint point);
    virtual void OnMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers keys, QPoint point);
    virtual void OnLButtonUp(Qt::KeyboardModifiers keys, QPoint point);
    virtual void OnLButtonDblClk(Qt::KeyboardModifiers keys, QPoint point);
    virtual void OnRButtonDown(Qt::KeyboardModifiers keys, QPoint point);
    virtual void OnRButtonUp(Qt::KeyboardModifiers keys, QPoint point);
    virtual void OnTimer();
    // True when the key was the grid's; false leaves it to the default.
    virtual bool OnKeyDown(QKeyEvent* event);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // Tells the user, through the program's pop-up boxes, that a growth failed.
    static void reportOutOfMemory();
    void applySystemColours();
    void applyFont(const QFont& font);
    void connectScrollBars();
    void onScrollAction(Qt::Orientation orientation, int action);
    void scrollBy(Qt::Orientation orientation, int code, int thumbPosition);
    // Repeats one line scroll `count` times, with the steps' end computed in
    // one go where the rows allow it.
    void lineScroll(Qt::Orientation orientation, bool forward, int count);
    void postScroll(int code, int count);
    int scrollBarMaximum(Qt::Orientation orientation) const;
    int firstScrollableIndex(const CGridSizes& sizes, int fixedCount, int position) const;
    int maxVisibleIndex(const CGridSizes& sizes, int fixed, int first, int limit,
                        int& extent) const;
    int indexFromOffset(const CGridSizes& sizes, int fixedCount, int fixedSize, int topLeft,
                        int offset, bool allowFixed) const;
    void drawCellGroup(QPainter& painter, const QRect& clip, int firstRow, int lastRow, int top,
                       int firstCol, int lastCol, int left, bool scrollable);
    bool drawCell(QPainter& painter, CGridCellBase* cell, int row, int col, const QRect& rect,
                  bool erase, bool unfocused);
    void drawColumnDragMarker(QPainter& painter);
    void setDropHighlight(const CCellID& cell, bool on);
    // True when a character started editing.
    bool typedCharacters(const QString& text, bool fromInputMethod);
    bool acceptsTypedCharacter(QChar character, bool tabCounts) const;
    void redrawFixedCellsOf(const CCellID& cell, const CCellID& other);
    void dropSelectionOutside(int rows, int cols);
    void setFixedState(int row, int col, unsigned add, unsigned remove);
    bool growRows(int rows);
    // Appends the cells of `row`; std::bad_alloc leaves the rows as they were.
    void appendRow(int row);
    // The looks of the row's fixed columns and of its others.
    std::pair<CGridRowStore::Look, CGridRowStore::Look> looksOfRow(int row) const;
    bool growColumns(int cols);
    CGridCellBase* virtualCell(int row, int col) const;
    // Whether the store holds the cell (not in virtual mode).
    bool holdsCell(int row, int col) const;
    CGridCellBase* cellView(int row, int col) const;
    // The cell to draw, print or pass a mouse event to: GetCellView's, not
    // const, for the cells' own hooks.
    CGridCellBase* cellAt(int row, int col) const;
    bool setItemField(int row, int col, unsigned mask,
                      const std::function<void(GridItemInfo&)>& fill);
    void fillDisplayItem(GridItemInfo& item, int row, int col) const;
    qintptr notifyOwner(GridNotifyHeader* header);
    // Mouse helpers.
    void hoverAt(QPoint point, Qt::MouseButtons buttons);
    void showTitleTipFor(QPoint point, Qt::MouseButtons buttons);
    bool pointInCellText(const CCellID& cell, QPoint point);
    void releaseOnSelectedCell(QPoint point, QPoint relative, bool rowChanged);
    void beginSizing(QPoint point, bool columns);
    int clampedTrackingPosition(QPoint point, bool columns) const;
    void endSizing(QPoint point, bool columns);
    void moveColumnDrag(QPoint point);
    void endColumnDrag();
    void drawTrackingLine(QPainter& painter);
    int borderIndexForDoubleClick(const CGridSizes& sizes, int index, int offsetInCell) const;
    // Key helpers.
    int nextShownIndex(const CGridSizes& sizes, int fixed, int index, bool forward) const;
    CCellID keyTarget(QKeyEvent* event, bool& leaveGrid);
    // Sizing helpers: a cell's text and how it shows it, read from its
    // record or its object; the extent of a cell of plain text in a line,
    // from the widths of its font, false for a cell that needs a layout;
    // and those widths.
    struct CellLook {
        QAnyStringView text;
        unsigned format = 0;
        unsigned state = 0;
        const CGridCellFont* font = nullptr;
        unsigned margin = 0;
        int image = -1;
    };
    bool readLook(int row, int col, CellLook& look) const;
    bool estimateExtent(const CellLook& look, qreal& extent);
    CCellTextWidths& textWidths(const QFont& font);
    // Sorting helpers.
    bool beginSort(int col, bool ascending);
    void applyRowOrder(const std::vector<int>& order, int low);
    void takeRowOrder(SortedRows& sorted);
    // Sorts rows low .. high by the key `keyOfRow` takes from each.
    template <typename KeyOfRow, typename Compare>
    bool sortRowsByKey(bool ascending, int low, int high, KeyOfRow keyOfRow, Compare compare);
    CTitleTip& titleTip();
    // Printing helpers: the first non-empty window title above the grid, and
    // the cells of the page's rows over a column range from (0, 0); a column
    // ending at `widthLimit` or beyond ends the range unless it is its first.
    QString printAncestorTitle() const;
    // A header or footer band's two texts, kept apart and on the page.
    void drawPrintBand(QPainter& painter, const QRect& band, const QString& first,
                       bool firstCentred, const QString& second) const;
    bool printShowingProgress(QPrinter& printer);
    // The job on the printer: to its own device, or to a PDF file it
    // replaces only once the document is whole.
    bool printDocument(QPrinter& printer);
    // The pages onto the device; `printer`, when the device is one, is
    // aborted when the job ends early; `file`, when the pages go to one,
    // ends the job at the first page it could not take.
    bool printPages(QPagedPaintDevice& device, QPrinter* printer, const QFileDevice* file);
    // Runs `work`, which touches nothing the windows use (a page the device
    // compresses, a file it syncs), on a thread of its own, reporting the
    // job meanwhile so that the windows run, until the work is over even
    // once the job has ended; its result.
    bool printAside(const std::function<bool()>& work);
    // The job's file could not be written: says so in the log, keeps the
    // text for the box and drops what was written. False.
    bool printFileFailed(QSaveFile& file, const QString& reason);
    // Between two steps of the job: reports how far it got, and ends it when
    // the report says so or the grid changed shape meanwhile. False once
    // the job has ended.
    bool printGoesOn();
    using PrintLineRule = std::function<GridPrintedLines(int row, int col, bool firstCell)>;
    void printCellBlock(QPainter& painter, int firstCol, int endCol, int widthLimit,
                        const PrintLineRule& linesOf);
    // The width each column prints at, a row at a time; false when the job
    // ended meanwhile. Then the width a column prints at, and the sum over
    // the first `count`.
    bool measurePrintedColumns(const QPaintDevice& device);
    int printedColumnWidth(int col) const;
    int printedColumnsWidth(int count) const;

public:
    // The column a cell of `col` is in after moving `from` to `to`.
    static int movedColumn(int col, int from, int to);

private:
    // Colours remembered from the system, and the grid's own.
    GridColour m_crBkColour;
    GridColour m_crGridLineColour{0xC0C0C0};
    GridColour m_crWindowText;
    GridColour m_crWindowColour;
    GridColour m_cr3DFace;
    GridColour m_crShadow;
    GridColour m_crTTipBackClr;
    GridColour m_crTTipTextClr;

    bool m_virtualMode = false;
    qintptr m_callbackParameter = 0;
    GridCallback m_callback = nullptr;
    int m_gridLines = GVL_BOTH;
    bool m_editable = true;
    bool m_modified = false;
    bool m_enableDragAndDrop = false;
    bool m_allowColumnReorder = true;
    bool m_listMode = false;
    bool m_singleRowSelection = false;
    bool m_singleColSelection = false;
    bool m_allowRedraw = true;
    // What the window asked to be painted while drawing was held off.
    QRegion m_heldPaint;
    bool m_enableSelection = true;
    bool m_fixedColumnSelection = true;
    bool m_fixedRowSelection = true;
    bool m_sortOnClick = false;
    bool m_handleTabKey = true;
    bool m_doubleBuffer = true;
    bool m_titleTips = true;
    unsigned m_scrollBars = 0;
    bool m_trackFocusCell = true;
    bool m_frameFocusCell = true;
    int m_autoSizeStyle = 3;

    int m_nRows = 0;
    int m_nFixedRows = 0;
    int m_nCols = 0;
    int m_nFixedCols = 0;
    CGridSizes m_rowHeights;
    CGridSizes m_colWidths;
    int m_nVScrollMax = 0;
    int m_nHScrollMax = 0;
    int m_vScrollPage = 0;
    int m_hScrollPage = 0;

    GridCellFactory m_cellFactory;
    // Normal, fixed column, fixed row, fixed in both.
    std::array<std::unique_ptr<CGridDefaultCell>, 4> m_defaultCells;
    const QList<QPixmap>* m_imageList = nullptr;
    // Mutable: asking for a cell's object changes how it is kept, not what
    // it holds.
    mutable CGridRowStore m_rowData{this};
    quint64 m_cellLayoutChanges = 0;

    int m_mouseMode = 0;
    CCellID m_idCurrentCell;
    CCellID m_idTopLeftCell;
    CCellID m_dragMarkerCell;
    bool m_dragMarkerAtLeft = false;
    int m_previousClickedRow = -1;
    int m_lastClickedRow = -1;
    int m_nRowsPerWheelNotch = 3;
    int m_wheelRemainder = 0;

    QHash<quint64, CCellID> m_selectedCellMap;
    QHash<quint64, CCellID> m_prevSelectedCellMap;

    CCellID m_lastDragOverCell;
    // The cells a paste filled while this grid's own drag ran; other pastes
    // are not kept.
    bool m_ownDragRunning = false;
    QSet<quint64> m_pastedCells;
    CGridDropTarget m_dropTarget;
    CCellID m_leftClickDownCell;
    PrintPage m_printPage;
    PrintMetrics m_printMetrics;
    GridPrintSettings m_printSettings;
    bool m_printAtScreenScale = false;
    // The first row of each row band and the first column of each column
    // page of the job.
    std::vector<int> m_printRowStarts;
    std::vector<int> m_printColStarts;
    std::vector<int> m_printColWidths;
    std::optional<QFont> m_printerFont;
    // The job running: whom it reports to, how far it got, the grid's shape
    // it was laid out for, whether its pages still read the grid (once they
    // are all printed, a change of the grid's shape no longer matters), and
    // whether it ended early.
    struct PrintJob {
        PrintProgressReport report;
        GridPrintProgress progress;
        int rows = 0;
        int cols = 0;
        bool readingGrid = true;
        bool ended = false;
    };
    PrintJob m_printJob;
    QString m_printError;
    bool m_printing = false;
    bool m_sortAscending = true;
    int m_sortColumn = -1;
    GridCompareFunction m_compare = nullptr;
    float m_maxColumnWidthFraction = 1.0f;

    CGridOwner* m_owner = nullptr;
    CGridCellBase* m_editingCell = nullptr;
    QPointer<CInPlaceEdit> m_inPlaceEdit;
    std::unique_ptr<CTitleTip> m_titleTip;
    CCellID m_titleTipCell;

    // The mouse state machine.
    bool m_leftButtonDown = false;
    bool m_rightButtonDown = false;
    QPoint m_leftClickDownPoint;
    QPoint m_lastMousePoint;
    // Where the pointer was at the last mouse event, for the auto-scroll.
    QPoint m_pointerPoint;
    CCellID m_selectionStartCell;
    CCellID m_columnDragTarget;
    QBasicTimer m_autoScrollTimer;
    bool m_allowRowResize = true;
    bool m_allowColumnResize = true;
    bool m_hiddenColUnhide = true;
    bool m_hiddenRowUnhide = true;
    bool m_rowsSizeToZero = true;
    // The row or column a border drag sizes, its origin and the tracking
    // line's position (-1 when none shows).
    int m_sizingIndex = -1;
    int m_sizingOrigin = 0;
    int m_trackingLine = -1;
    bool m_deliveringContextMenu = false;
    std::function<bool()> m_propertiesPaneShown;
    // Virtual mode: the record and cell GetCell fills, one per grid.
    mutable GridDisplayInfo m_virtualRecord;
    mutable std::unique_ptr<CGridCell> m_virtualCell;
    // The cell GetCellView shows a record through.
    mutable std::unique_ptr<CGridCellView> m_viewCell;
    // The text widths of the fonts measured lately, the latest first.
    std::vector<std::unique_ptr<CCellTextWidths>> m_textWidths;
};

#include "gridctrl/gridquicksort.h"

template <typename KeyOfRow, typename Compare>
bool CGridCtrl::sortRowsByKey(bool ascending, int low, int high, KeyOfRow keyOfRow,
                              Compare compare) {
    using Key = std::decay_t<decltype(keyOfRow(0))>;
    std::vector<GridSortEntry<Key>>& entries = GridSortScratch<GridSortEntry<Key>>();
    entries.clear();
    entries.reserve(static_cast<size_t>(high - low + 1));
    for (int row = low; row <= high; ++row) {
        entries.push_back({keyOfRow(row), row});
    }
    GridQuickSort(entries, ascending, compare);
    std::vector<int>& order = GridSortScratch<int>();
    GridSortedRows(entries, order);
    entries.clear();
    applyRowOrder(order, low);
    return true;
}

template <typename KeyOfRow, typename Compare>
bool CGridCtrl::SortItemsByRowKey(int col, bool ascending, KeyOfRow keyOfRow, Compare compare) {
    if (!beginSort(col, ascending) || m_virtualMode || m_nRows - m_nFixedRows < 2) {
        return false;
    }
    return sortRowsByKey(ascending, m_nFixedRows, m_nRows - 1, keyOfRow, compare);
}

template <typename KeyOf, typename Compare>
bool CGridCtrl::SortItemsByKey(int col, bool ascending, KeyOf keyOf, Compare compare) {
    return SortItemsByRowKey(
        col, ascending, [this, col, &keyOf](int row) { return keyOf(GetCellView(row, col)); },
        compare);
}
