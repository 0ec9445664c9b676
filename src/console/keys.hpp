#pragma once

#include <cstdint>

namespace console {

// A key as the keyboard delivers it: 0-255 are character codes (Enter is 13,
// Backspace 8, Tab 9, Esc 27, Ctrl-C 3 ...), the rest are extended keys that
// carry no character. Terminal escape sequences never reach the core.
enum class Key : std::uint16_t {
  // character codes 0-255 are used as they are
  F1 = 256,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  INSERT,
  DELETE,
  HOME,
  END,
  CTRL_HOME,
  CTRL_END,
  UP,
  DOWN,
  LEFT,
  RIGHT,
  CTRL_LEFT,
  CTRL_RIGHT,
  PAGE_UP,
  PAGE_DOWN,
  OTHER,  // any other extended key: refused like the rest
};

constexpr Key char_key(std::uint8_t code) {
  return static_cast<Key>(code);
}

constexpr bool is_char(Key key) {
  return static_cast<std::uint16_t>(key) < 256;
}

// Only meaningful when is_char(key).
constexpr std::uint8_t char_code(Key key) {
  return static_cast<std::uint8_t>(static_cast<std::uint16_t>(key));
}

}  // namespace console
