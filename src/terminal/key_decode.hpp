#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "console/keys.hpp"

namespace terminal {

// A character as the terminal delivered it (already decoded from the
// locale's multibyte form) turned into the key the game sees: control codes
// as they are, the Backspace key's 127 as 8, and any other character as its
// code page 437 code. A character the code page lacks becomes Key::OTHER,
// which the line editor refuses with its beep.
console::Key decode_char(char32_t ch);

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
