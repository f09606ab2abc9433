// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace brenvold {

/// One tile-size rule of a list page's grid: applies from `minWidthForApplying` points of grid
/// width and aims at `minCellCount` tiles a row.
struct CellSizeClass {
  double insetL = 0;
  double insetR = 0;
  double minInterimSpacing = 0;
  double minCellWidth = 0;
  double maxCellWidth = 0;
  double minCellCount = 0;
  double minWidthForApplying = 0;
};

}  // namespace brenvold
