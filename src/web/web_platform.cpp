#include "web/web_platform.hpp"

#include <array>
#include <cstdint>
#include <string>

#include "console/cp437.hpp"
#include "console/palette.hpp"
#include "web/key_names.hpp"
#include "web/page_bridge.hpp"

namespace web {

WebPlatform::WebPlatform() {
  std::array<std::uint32_t, 256> glyphs{};
  for (std::size_t code = 0; code < glyphs.size(); ++code) {
    glyphs[code] = console::CP437_TO_UNICODE[code];
  }
  std::array<std::uint8_t, 48> palette{};
  for (std::size_t colour = 0; colour < console::PC_PALETTE.size(); ++colour) {
    const console::Rgb& rgb = console::PC_PALETTE[colour];
    palette[colour * 3] = static_cast<std::uint8_t>(rgb.red);
    palette[colour * 3 + 1] = static_cast<std::uint8_t>(rgb.green);
    palette[colour * 3 + 2] = static_cast<std::uint8_t>(rgb.blue);
  }
  const std::string names = key_names_text();
  web_start(glyphs.data(), palette.data(), names.c_str(),
            static_cast<int>(console::Key::OTHER), console::TYPED_GLYPH_BASE);
}

void WebPlatform::present(const console::Frame& frame) {
  const auto& cells = changes_.take(frame.screen);
  web_present(cells.data(), static_cast<int>(cells.size()), frame.screen.width,
              frame.cursor.row, frame.cursor.column,
              frame.cursor.visible ? 1 : 0, frame.cursor.first_line,
              frame.cursor.last_line, frame.border);
}

console::Key WebPlatform::wait_key() {
  return static_cast<console::Key>(web_wait_key());
}

std::optional<console::Key> WebPlatform::poll_key() {
  const int key = web_poll_key();
  if (key < 0) {
    return std::nullopt;
  }
  return static_cast<console::Key>(key);
}

console::TimeOfDay WebPlatform::time_of_day() {
  std::array<int, 4> parts{};
  web_time_of_day(parts.data());
  return {parts[0], parts[1], parts[2], parts[3]};
}

void WebPlatform::sleep_ms(int milliseconds) {
  web_sleep(milliseconds);
}

void WebPlatform::beep() {
  web_beep();
}

}  // namespace web
