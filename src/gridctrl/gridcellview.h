#pragma once

// A cell kept as a record (CGridRowStore) seen through the cell interface,
// for the grid's readers of many cells: it draws, measures, prints and takes
// the mouse hooks as a plain cell of the same values does, reading them from
// the record only when asked. A setter makes the cell an object first and
// sets that, so a view never holds a value of its own. One view serves one
// cell at a time: the grid moves it to the next.

#include "gridctrl/gridcellbase.h"

#include <QString>

class CGridRowStore;

class CGridCellView final : public CGridCellBase {
public:
    explicit CGridCellView(CGridCtrl* grid, CGridRowStore& store) : m_grid(grid), m_store(store) {}

    // Shows the record at (row, col), which must be a record.
    void MoveTo(int row, int col);

    void SetText(QString text) override;
    void SetImage(int image) override;
    void SetData(qintptr data) override;
    void SetState(unsigned state) override;
    void SetFormat(unsigned format) override;
    void SetTextColour(GridColour colour) override;
    void SetBackColour(GridColour colour) override;
    void SetFont(const CGridCellFont* font) override;
    void SetMargin(unsigned margin) override;
    void SetGrid(CGridCtrl*) override {}
    void SetCoords(int, int) override {}

    QString GetText() const override;
    QStringView GetTextView() const override;
    int GetImage() const override { return -1; }
    qintptr GetData() const override;
    unsigned GetFormat() const override;
    GridColour GetTextColour() const override { return CLR_DEFAULT; }
    GridColour GetBackColour() const override { return CLR_DEFAULT; }
    const CGridCellFont* GetFont() const override;
    CGridCtrl* GetGrid() const override { return m_grid; }
    unsigned GetMargin() const override;
    bool IsDefaultFont() const override { return true; }
    // An edited cell is an object: a record is never the one edited.
    bool IsEditing() const override { return false; }
    bool Edit(int row, int col, QRect rect, QPoint point, int controlId,
              GridEditStart start) override;

private:
    CGridCellBase& object() const;

    CGridCtrl* m_grid;
    CGridRowStore& m_store;
    int m_row = 0;
    int m_col = 0;
    // The text as UTF-16 when a caller asks for it as a view; refilled in
    // its own room.
    mutable QString m_wide;
};
