/*
 * Joins the console to the page through the bridge's C functions. Construction sends the page its
 * tables, and each frame then passes through changes_, which reduces it to the cells that differ.
 * Waiting for a key and sleeping both note in woke_ms_ when the program resumed, which decides
 * whether a later empty sleep really yields.
 */
#include "web/web_platform.hpp"

#include <emscripten/emscripten.h>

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
  // Taking the changes also makes this screen the one to compare with next, so each list must
  // reach the page. An unchanged screen still sends its cursor and border.
  const auto& cells = changes_.take(frame.screen);
  web_present(cells.data(), static_cast<int>(cells.size()), frame.screen.width,
              frame.cursor.row, frame.cursor.column,
              frame.cursor.visible ? 1 : 0, frame.cursor.first_line,
              frame.cursor.last_line, frame.border);
}

console::Key WebPlatform::wait_key() {
  const auto key = static_cast<console::Key>(web_wait_key());
  woke_ms_ = emscripten_get_now();
  return key;
}

std::optional<console::Key> WebPlatform::poll_key() {
  const int key = web_poll_key();
  // Polling leaves woke_ms_ alone because it never gives the page the thread.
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
  // A frame lasts 16 ms: the page draws one in time if it gets the thread
  // back within half of that.
  constexpr double BREATH_MS = 8.0;
  // A sleep of 0 returns at once 3 ms after the last wake, but yields after 8 ms; a positive one
  // always sleeps.
  if (milliseconds <= 0 && emscripten_get_now() - woke_ms_ < BREATH_MS) {
    return;
  }
  web_sleep(milliseconds);
  woke_ms_ = emscripten_get_now();
}

std::optional<double> WebPlatform::steady_ms() {
  return emscripten_get_now();
}

void WebPlatform::beep() {
  web_beep();
}

}  // namespace web
