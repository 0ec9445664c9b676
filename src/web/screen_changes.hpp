#pragma once

#include <cstdint>
#include <vector>

#include "console/screen.hpp"

namespace web {

// The cells that changed since the screen the page last drew: the page
// keeps its cells, so a frame touches only what changed.
class ScreenChanges {
 public:
  // The cells of `screen` (console::pack_cell) that differ from the last
  // one taken; every cell the first time and after a change of width,
  // which rebuilds the page's rows.
  const std::vector<std::uint32_t>& take(const console::Screen& screen);

 private:
  bool have_screen_ = false;
  console::Screen last_;
  std::vector<std::uint32_t> changes_;
};

}  // namespace web
