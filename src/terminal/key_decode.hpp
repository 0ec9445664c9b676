#pragma once

#include <cstdint>
#include <cwchar>
#include <optional>
#include <span>
#include <string_view>

#include "console/keys.hpp"

namespace terminal {

// A character as the terminal delivered it (already decoded from the
// locale's multibyte form) turned into the key the game sees: control codes
// as they are, the Backspace key's 127 as 8, and any other character as its
// code page 437 code. The pictures of the control codes (☺ ♥ ♪ ... ⌂) are
// typed glyphs, never the control keys. A character the code page lacks
// becomes Key::OTHER, which the line editor refuses with its beep.
console::Key decode_char(char32_t ch);

// Assembles the characters of the locale's character set from the bytes
// the terminal sends (curses has already taken out the function keys'
// sequences). A malformed sequence is one Key::OTHER, and the byte that
// showed it malformed is read again as the start of what follows, so an
// Enter after a stray byte stays an Enter.
class CharDecoder {
 public:
  // utf8: the locale's character set is UTF-8, decoded here strictly;
  // otherwise the C library decodes by the locale in force.
  explicit CharDecoder(bool utf8);

  // The keys that this byte completes go to `keys`: none while a character
  // is unfinished, at most two.
  template <typename Out>
  void push(std::uint8_t byte, Out&& keys) {
    console::Key done[2];
    const int count = push(byte, done);
    for (int i = 0; i < count; ++i) {
      keys(done[i]);
    }
  }
  // A function key or the end of the input cuts an unfinished character:
  // true (and it is one refused key) when there was one.
  bool cut();

 private:
  int push(std::uint8_t byte, console::Key (&done)[2]);
  int push_utf8(std::uint8_t byte, console::Key (&done)[2]);
  int push_locale(std::uint8_t byte, console::Key (&done)[2]);

  bool utf8_;
  // UTF-8: the code point so far, the continuation bytes still wanted and
  // the range the next one must lie in (which rules out overlong forms,
  // surrogates and code points past U+10FFFF).
  char32_t partial_ = 0;
  int wanted_ = 0;
  std::uint8_t next_low_ = 0x80;
  std::uint8_t next_high_ = 0xbf;
  // Other character sets: the C library's shift state, and whether bytes
  // are pending in it.
  std::mbstate_t state_{};
  bool pending_ = false;
};

// A function key by its curses name (as keyname() spells it: "KEY_LEFT",
// "KEY_F(1)", or a terminfo extended name such as "kEND5"). Extended key
// numbers differ between terminal types, so names are the stable handle.
// Empty when the name is no key at all (a resize or mouse event).
std::optional<console::Key> decode_key_name(std::string_view name);

// Escape sequences that terminals commonly send for the game's keys, each
// with the curses name that decode_key_name understands. The front end binds
// those that the terminal's own description lacks, so Home, End and the
// control variants work whatever TERM says.
struct KeySequence {
  std::string_view sequence;
  std::string_view name;
};
std::span<const KeySequence> common_key_sequences();

}  // namespace terminal
