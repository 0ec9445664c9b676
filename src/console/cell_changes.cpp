/*
 * Scans one screen row by row and packs the cells that differ from an earlier one.
 */
#include "console/cell_changes.hpp"

#include <algorithm>

namespace console {

void append_changed_cells(const Screen& now,
                          const Screen* before,
                          std::vector<std::uint32_t>& out) {
  const bool everything = before == nullptr || before->width != now.width;
  // The clamp keeps column within a row's MAX_COLUMNS cells; at width 40, row 2, column 5 gets
  // index 85.
  const int width = std::clamp(now.width, 1, MAX_COLUMNS);
  for (int row = 0; row < SCREEN_ROWS; ++row) {
    for (int column = 0; column < width; ++column) {
      const Cell& cell = now.cells[row][column];
      if (everything || cell != before->cells[row][column]) {
        out.push_back(pack_cell(row * width + column, cell));
      }
    }
  }
}

}  // namespace console
