#pragma once

#include <cstdint>
#include <vector>

#include "console/screen.hpp"

namespace web {

// One cell for the page to draw, packed in 32 bits: its index in the
// screen (row * width + column, from 0) in the high half, then its
// attribute byte, then its code page 437 code.
constexpr std::uint32_t pack_cell(int index, console::Cell cell) {
  return static_cast<std::uint32_t>(index) << 16 |
         static_cast<std::uint32_t>(cell.attr) << 8 | cell.code;
}

// The cells that changed since the screen the page last drew: the page
// keeps its cells, so a frame touches only what changed.
class ScreenChanges {
 public:
  // The cells of `screen` that differ from the last one taken; every cell
  // the first time and after a change of width, which rebuilds the page's
  // rows.
  const std::vector<std::uint32_t>& take(const console::Screen& screen);

 private:
  bool have_screen_ = false;
  console::Screen last_;
  std::vector<std::uint32_t> changes_;
};

}  // namespace web
