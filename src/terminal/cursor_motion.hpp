#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "terminal/terminal_codes.hpp"

namespace terminal {

// Where the cursor stands, lines and columns from 0; -1 where not known.
struct CursorPlace {
  int line = -1;
  int column = -1;
  bool known() const { return line >= 0 && column >= 0; }
  friend bool operator==(const CursorPlace&, const CursorPlace&) = default;
};

// The bytes that write the cells of `line` from column `from` up to `to`
// (not included) again as the terminal shows them, in the attributes set;
// nothing when that takes `limit` bytes or more or cannot be done (a cell
// unknown or in other attributes).
using Rewrite = std::function<
    std::optional<std::string>(int line, int from, int to, std::size_t limit)>;

// The fewest bytes that take the cursor from `from` to `to` (known): empty
// when it stands there already or the terminal has no way.
std::string cursor_motion(const TerminalCodes& codes,
                          CursorPlace from,
                          CursorPlace to,
                          const Rewrite& rewrite);

}  // namespace terminal
