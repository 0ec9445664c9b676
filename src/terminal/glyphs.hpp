#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace terminal {

// The code page 437 code whose glyph is this character, if any (a blank
// is 32, never 0).
std::optional<std::uint8_t> cp437_code(char32_t ch);

// A printable ASCII character standing in for a code page 437 glyph, for
// terminals that cannot show Unicode.
char ascii_stand_in(std::uint8_t code);

// What the front end writes for every cell code: the Unicode glyph when the
// terminal takes UTF-8 and shows the glyph one column wide, the ASCII stand-in
// otherwise. Never a control character.
using GlyphTable = std::array<char32_t, 256>;
GlyphTable glyph_table(bool utf8, int (*column_width)(char32_t));

}  // namespace terminal
