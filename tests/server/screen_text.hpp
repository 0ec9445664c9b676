#pragma once

#include <string>

#include "server/protocol.hpp"

namespace server_test {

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

}  // namespace server_test
