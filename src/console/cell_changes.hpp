#pragma once

#include <cstdint>
#include <vector>

#include "console/screen.hpp"

namespace console {

// One cell packed in 32 bits, as the page draws it: its index in the
// screen (row * width + column, from 0) in the high half, then its
// attribute byte, then its code page 437 code.
constexpr std::uint32_t pack_cell(int index, Cell cell) {
  return static_cast<std::uint32_t>(index) << 16 |
         static_cast<std::uint32_t>(cell.attr) << 8 | cell.code;
}

// Appends the packed cells of `now` that differ from `before`, in screen
// order; every cell when there is no `before` or its width is another.
void append_changed_cells(const Screen& now,
                          const Screen* before,
                          std::vector<std::uint32_t>& out);

}  // namespace console
