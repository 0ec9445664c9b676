/*
 * Finds the shortest byte string that takes the cursor from one place to another by building each
 * route the terminal's codes offer and keeping the smallest. Direct addressing, where the terminal
 * has it, sets the length to beat. A move on one line then competes through along_line, a move to
 * another line through by_line, and a move to the line just below through by_new_line as well.
 * Nothing is sent or remembered here: the caller gets the string, and must supply places that
 * match what the terminal shows.
 */
#include "terminal/cursor_motion.hpp"

#include <limits>
#include <utility>

namespace terminal {
namespace {

// Keeps the shorter of two motions; an empty one is a capability the
// terminal lacks. On a tie the first found stays.
void keep_shorter(std::optional<std::string>& best, std::string candidate) {
  if (candidate.empty()) {
    return;
  }
  if (!best || candidate.size() < best->size()) {
    best = std::move(candidate);
  }
}

std::string repeated(const std::string& code, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += code;
  }
  return text;
}

// From column `from` to `to` on `line`.
std::optional<std::string> along_line(const TerminalCodes& codes,
                                      int line,
                                      int from,
                                      int to,
                                      const Rewrite& rewrite) {
  std::optional<std::string> best;
  if (codes.column_address) {
    keep_shorter(best, codes.column_address(to));
  }
  if (to > from) {
    keep_shorter(best, with_parameter(codes.cursor_right, to - from));
    // The rewrite has to beat the best length so far, so it can stop as soon as it reaches that.
    // With no candidate yet the limit is the largest size, which means any length will do.
    const std::size_t limit =
        best ? best->size() : std::numeric_limits<std::size_t>::max();
    if (auto again = rewrite(line, from, to, limit)) {
      keep_shorter(best, std::move(*again));
    }
  } else if (to < from) {
    // Repeating pays over short distances: with a one-byte code, going from column 12 to 10 costs
    // two bytes.
    if (!codes.cursor_left_one.empty()) {
      keep_shorter(best, repeated(codes.cursor_left_one, from - to));
    }
    keep_shorter(best, with_parameter(codes.cursor_left, from - to));
    // A carriage return reaches column 0 and no other, so it competes only for that target.
    if (to == 0 && !codes.carriage_return.empty()) {
      keep_shorter(best, codes.carriage_return);
    }
  }
  return best;
}

// To another line, in the column, then along that line.
std::optional<std::string> by_line(const TerminalCodes& codes,
                                   CursorPlace from,
                                   CursorPlace to,
                                   const Rewrite& rewrite) {
  std::optional<std::string> vertical;
  keep_shorter(vertical, with_parameter(codes.row_address, to.line));
  if (to.line > from.line) {
    // The caller comes here only for differing lines, so the count is at least 1 in both branches.
    keep_shorter(vertical,
                 with_parameter(codes.cursor_down_by, to.line - from.line));
  } else {
    keep_shorter(vertical,
                 with_parameter(codes.cursor_up_by, from.line - to.line));
    if (!codes.cursor_up_one.empty()) {
      keep_shorter(vertical,
                   repeated(codes.cursor_up_one, from.line - to.line));
    }
  }
  if (!vertical || to.column == from.column) {
    return vertical;
  }
  const auto along =
      along_line(codes, to.line, from.column, to.column, rewrite);
  // The vertical part alone would leave the cursor in the wrong column, so the whole route is
  // dropped.
  if (!along) {
    return std::nullopt;
  }
  return *vertical + *along;
}

// To the start of the next line, then along it: whether or not the terminal
// adds a carriage return to the line feed, the column is then 0.
std::optional<std::string> by_new_line(const TerminalCodes& codes,
                                       CursorPlace to,
                                       const Rewrite& rewrite) {
  if (codes.carriage_return.empty() || codes.cursor_down.empty()) {
    return std::nullopt;
  }
  std::string down = codes.carriage_return + codes.cursor_down;
  if (to.column > 0) {
    const auto along = along_line(codes, to.line, 0, to.column, rewrite);
    if (!along) {
      return std::nullopt;
    }
    down += *along;
  }
  return down;
}

}  // namespace

std::string cursor_motion(const TerminalCodes& codes,
                          CursorPlace from,
                          CursorPlace to,
                          const Rewrite& rewrite) {
  if (from == to) {
    return {};
  }
  std::optional<std::string> best;
  if (codes.cursor_address) {
    best = codes.cursor_address(to.line, to.column);
  }
  // Relative routes count from the starting place, and -1 would give wrong distances, so only the
  // absolute address can serve.
  if (!from.known()) {
    return best.value_or(std::string());
  }
  const auto keep = [&best](std::optional<std::string> candidate) {
    if (candidate) {
      keep_shorter(best, std::move(*candidate));
    }
  };
  if (to.line == from.line) {
    keep(along_line(codes, to.line, from.column, to.column, rewrite));
  } else {
    keep(by_line(codes, from, to, rewrite));
    if (to.line == from.line + 1) {
      keep(by_new_line(codes, to, rewrite));
    }
  }
  return best.value_or(std::string());
}

}  // namespace terminal
