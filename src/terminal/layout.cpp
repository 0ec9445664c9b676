#include "terminal/layout.hpp"

#include <algorithm>

#include "console/screen.hpp"

namespace terminal {

Placement place_screen(int lines, int columns, int width) {
  if (lines < console::SCREEN_ROWS || columns < width) {
    return {};
  }
  return {true, (lines - console::SCREEN_ROWS) / 2, (columns - width) / 2};
}

std::vector<std::string> too_small_message(int columns, int width) {
  // The size stays in one piece unless the terminal is narrower still.
  const std::vector<std::string> words = {
      "Please",
      "make",
      "the",
      "terminal",
      "at",
      "least",
      std::to_string(width) + " x " + std::to_string(console::SCREEN_ROWS) +
          "."};
  const auto room = static_cast<std::size_t>(std::max(columns, 1));
  std::vector<std::string> lines;
  for (const std::string& word : words) {
    // A word longer than the terminal is wide goes in pieces.
    for (std::size_t start = 0; start < word.size(); start += room) {
      const std::string piece = word.substr(start, room);
      if (lines.empty() || lines.back().size() + 1 + piece.size() > room) {
        lines.push_back(piece);
      } else {
        lines.back() += ' ' + piece;
      }
    }
  }
  return lines;
}

}  // namespace terminal
