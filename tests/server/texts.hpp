#pragma once

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "server/protocol.hpp"

namespace server_test {

// A text typed as keys, one a character.
inline std::vector<console::Key> keys_of(std::string_view text) {
  std::vector<console::Key> keys;
  for (const char c : text) {
    keys.push_back(console::char_key(static_cast<std::uint8_t>(c)));
  }
  return keys;
}

// The screen's characters, a line a row, '.' for what is not ASCII.
inline std::string screen_text(const server::FrameState& state) {
  std::string text;
  for (int row = 0; row < console::SCREEN_ROWS; ++row) {
    for (int column = 0; column < state.screen.width; ++column) {
      const auto code = state.screen.cells[row][column].code;
      text.push_back(code >= 32 && code < 127 ? static_cast<char>(code) : '.');
    }
    text.push_back('\n');
  }
  return text;
}

// The first square the map offers (a '*'), as its row and column.
inline std::string offered_square(const std::string& screen) {
  std::vector<std::string> rows;
  std::istringstream lines(screen);
  for (std::string line; std::getline(lines, line);) {
    rows.push_back(line);
  }
  for (std::size_t row = 1; row <= 9 && 2 * row < rows.size(); ++row) {
    for (std::size_t column = 0; column < 12; ++column) {
      if (rows[2 * row].size() > 4 + 3 * column &&
          rows[2 * row][4 + 3 * column] == '*') {
        return std::to_string(row) + static_cast<char>('A' + column);
      }
    }
  }
  return "";
}

}  // namespace server_test
