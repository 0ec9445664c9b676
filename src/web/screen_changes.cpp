/*
 * Compares each screen with a kept copy of the previous one and lists the differing cells, packed,
 * in row order.
 */
#include "web/screen_changes.hpp"

namespace web {

// The returned reference is to a member that the next call clears and refills.
const std::vector<std::uint32_t>& ScreenChanges::take(
    const console::Screen& screen) {
  changes_.clear();
  const bool everything = !have_screen_ || screen.width != last_.width;
  for (int row = 0; row < console::SCREEN_ROWS; ++row) {
    for (int column = 0; column < screen.width; ++column) {
      const console::Cell& cell = screen.cells[row][column];
      if (everything || cell != last_.cells[row][column]) {
        changes_.push_back(pack_cell(row * screen.width + column, cell));
      }
    }
  }
  last_ = screen;
  have_screen_ = true;
  return changes_;
}

}  // namespace web
