#pragma once

// The cells of a grid, a row at a time. A row is one block: an eight-byte
// record for each cell, then the item data its cells hold and the cell
// objects it keeps, then the row's texts, a byte a unit for a text whose
// units all lie below 256 (as most do) and two otherwise. A row so costs
// about the bytes its texts came in and eight more a cell, where a cell
// object each took 64 bytes besides its text and a pointer to it.
//
// A cell that needs more than its record holds is a cell object the row
// keeps in the record's place: one with an image, colours, a font or a
// margin, a state beyond the eight state bits, a text too long for a
// record, a cell the grid's factory made, or one a caller asked for as an
// object (GetCell). A cell object stays where it is until its cell goes;
// a text handed out as a view, until its row changes.

#include "gridctrl/gridchunkedarray.h"

#include <QAnyStringView>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class CGridCellBase;
class CGridCtrl;

class CGridRowStore {
public:
    // The longest text a record holds, and the most text bytes a row's
    // records hold: a longer text, or one beyond, lives in a cell object.
    static constexpr qsizetype kMostRecordUnits = (qsizetype(1) << 22) - 1;
    static constexpr qsizetype kMostRowTextBytes = (qsizetype(1) << 24) - 1;
    // Distinct formats records hold; a cell of another lives in an object.
    static constexpr std::size_t kMostFormats = 128;

    // The state and format a new cell starts with.
    struct Look {
        unsigned state = 0;
        unsigned format = 0;
    };
    struct Row;
    using Rows = CGridChunkedArray<Row*>;

    // `grid` is the grid the cell objects made for records belong to.
    explicit CGridRowStore(CGridCtrl* grid = nullptr) : m_grid(grid) {}
    ~CGridRowStore();
    CGridRowStore(CGridRowStore&& other) noexcept;
    CGridRowStore& operator=(CGridRowStore&& other) noexcept;
    CGridRowStore(const CGridRowStore&) = delete;
    CGridRowStore& operator=(const CGridRowStore&) = delete;

    std::size_t size() const { return m_rows.size(); }
    bool empty() const { return m_rows.empty(); }
    void swap(CGridRowStore& other) noexcept;

    // Rows. All of them may throw std::bad_alloc and then leave the store
    // as it was.
    // A row of `cols` records with empty texts: the first `fixedCols` look
    // `fixed`, the others `normal`.
    void AppendRow(int cols, int fixedCols, Look fixed, Look normal);
    // A row of the cell objects, which it takes.
    void AppendRow(std::span<CGridCellBase* const> cells);
    // Drops the rows from `rows` on, with their cell objects.
    void Truncate(std::size_t rows);
    void EraseRow(std::size_t row);
    void Clear() { Truncate(0); }
    int ColumnsOf(std::size_t row) const;
    // The row takes `cols` cells: new ones are records that look as their
    // place does (see AppendRow); cells beyond go with their objects.
    void ResizeRow(std::size_t row, int cols, int fixedCols, Look fixed, Look normal);
    // The cells of the row from `from` to `to` move one place towards
    // `from`, and the cell at `from` takes place `to`.
    void MoveColumn(std::size_t row, int from, int to);
    // Room for `bytes` more text bytes and `data` more item data in the
    // row, so that the texts and data of a row given at once fit in one
    // allocation.
    void Reserve(std::size_t row, qsizetype bytes, int data);
    // Gives the room the row's texts no longer use back.
    void Trim(std::size_t row);

    // The rows in their order, and the same rows in another: for a sort
    // that gathers the new order while the store still holds the old one.
    // A row's block moves when the row grows or shrinks: Moves() counts
    // those, so that rows gathered before one are gathered again.
    const Rows& RowsInOrder() const { return m_rows; }
    quint64 Moves() const { return m_moves; }
    // Takes `rows`, which must hold each of this store's rows once.
    void Rearrange(Rows&& rows) {
        m_rows.swap(rows);
        ++m_moves;
    }

    // Cells.
    // The cell's object; null for a record.
    CGridCellBase* Object(std::size_t row, int col) const;
    // The cell's object, made from its record the first time.
    CGridCellBase* MakeObject(std::size_t row, int col);
    // The cell becomes `cell` (taken; null for an empty record), and the
    // object it was is handed back.
    CGridCellBase* ReplaceObject(std::size_t row, int col, CGridCellBase* cell);
    QAnyStringView Text(std::size_t row, int col) const;
    // A record's text, state and format in one look; false for a cell
    // object, which keeps them itself.
    bool ReadRecord(std::size_t row, int col, QAnyStringView& text, unsigned& state,
                    unsigned& format) const;
    QString TextString(std::size_t row, int col) const;
    void SetText(std::size_t row, int col, QStringView text);
    unsigned State(std::size_t row, int col) const;
    void SetState(std::size_t row, int col, unsigned state);
    unsigned Format(std::size_t row, int col) const;
    void SetFormat(std::size_t row, int col, unsigned format);
    qintptr Data(std::size_t row, int col) const;
    void SetData(std::size_t row, int col, qintptr data);

    // Frees every row; the item data of the records and the cell objects,
    // which the store no longer deletes, go to the callers.
    void Release(const std::function<void(qintptr)>& data,
                 const std::function<void(CGridCellBase*)>& object);

    // The bytes the rows take, their blocks' and the cell objects'.
    std::size_t Bytes() const;

private:
    struct Extra;
    class Record;

    Row* row(std::size_t at) const { return m_rows[at]; }
    // The number of the format in the table, added when new; kMostFormats
    // when the table is full.
    std::uint32_t formatIndex(unsigned format);
    std::uint64_t recordOf(Look look);
    bool lookNeedsObject(Look look);
    void giveLooks(std::size_t at, int first, int fixedCols, Look fixed, Look normal);
    CGridCellBase* object(const Row* row, int col) const;
    Row* makeRow(int cols, int fixedCols, Look fixed, Look normal);
    void freeRow(Row* row) const;
    // Makes the row's block hold `textBytes` and `extras` of room at least,
    // its live texts packed from the start; the block may move.
    Row* reshape(std::size_t at, std::size_t textBytes, std::size_t extras);
    Extra* findExtra(Row* row, int col) const;
    Extra& addExtra(std::size_t at, int col);
    void dropExtra(Row* row, int col);
    CGridCellBase* objectFor(std::size_t at, int col);
    // Makes the cell at (at, col), a record, the object `cell`.
    void placeObject(std::size_t at, int col, CGridCellBase* cell);

    CGridCtrl* m_grid = nullptr;
    Rows m_rows;
    std::vector<unsigned> m_formats;
    std::uint32_t m_lastFormat = 0;
    quint64 m_moves = 0;
};
