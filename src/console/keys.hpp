#pragma once

#include <cstdint>

namespace console {

// A key as the keyboard delivers it: 0-255 are character codes (Enter is 13,
// Backspace 8, Tab 9, Esc 27, Ctrl-C 3 ...), the rest are extended keys that
// carry no character, and the glyphs of the control codes typed as
// characters. Terminal escape sequences never reach the core.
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

// Where the glyphs of control codes typed as characters start.
constexpr std::uint16_t TYPED_GLYPH_BASE = 0x200;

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

// The picture of a control code (code 1 ☺, 3 ♥, 13 ♪, 127 ⌂ ...) that
// arrived as a character, say from a paste: a character to store, never the
// control key of the same code.
constexpr Key typed_glyph(std::uint8_t code) {
  return static_cast<Key>(TYPED_GLYPH_BASE + code);
}

constexpr bool is_typed_glyph(Key key) {
  const auto value = static_cast<std::uint16_t>(key);
  return value >= TYPED_GLYPH_BASE && value < TYPED_GLYPH_BASE + 256;
}

// Only meaningful when is_typed_glyph(key).
constexpr std::uint8_t typed_glyph_code(Key key) {
  return static_cast<std::uint8_t>(static_cast<std::uint16_t>(key) -
                                   TYPED_GLYPH_BASE);
}

}  // namespace console
