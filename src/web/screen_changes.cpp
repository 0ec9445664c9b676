/*
 * Compares each screen with a copy of the last; the returned list is overwritten by the next call.
 */
#include "web/screen_changes.hpp"

#include "console/cell_changes.hpp"

namespace web {

const std::vector<std::uint32_t>& ScreenChanges::take(
    const console::Screen& screen) {
  changes_.clear();
  console::append_changed_cells(screen, have_screen_ ? &last_ : nullptr,
                                changes_);
  last_ = screen;
  have_screen_ = true;
  return changes_;
}

}  // namespace web
