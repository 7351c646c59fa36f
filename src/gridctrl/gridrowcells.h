#pragma once

// The cells of a grid, one vector of a row's cells for each row.

#include "gridctrl/gridchunkedarray.h"

#include <vector>

class CGridCellBase;

using CGridRowCells = CGridChunkedArray<std::vector<CGridCellBase*>>;
