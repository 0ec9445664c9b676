#include "terminal/glyphs.hpp"

#include <algorithm>
#include <string_view>

#include "console/cp437.hpp"

namespace terminal {
namespace {

// Stand-ins for codes 0-31 and 127-255, in code order. The map symbols keep
// distinct shapes, none of them the * that marks an offered square where
// blinking does not show: the dot of empty space, + for an outpost, @ for a
// star.
constexpr std::string_view LOW_STAND_INS = " @@v+++o#o#mfdd@><|!PS-|^v><L-^v";
constexpr std::string_view HIGH_STAND_INS =
    "^"                                  // 127
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"   // 128-159
    "aiounNao?--24!<>"                   // 160-175
    "###|++++++|+++++++++-++++++++-++"   // 176-207
    "+++++++++++#####"                   // 208-223
    "aBGpSsut+OOd8oen=+><()/~o..vn2# ";  // 224-255
static_assert(LOW_STAND_INS.size() == 32 && HIGH_STAND_INS.size() == 129);

}  // namespace

std::optional<std::uint8_t> cp437_code(char32_t ch) {
  if (ch == U' ') {
    return 32;  // code 0 shows as a blank too, but typing one means 32
  }
  const auto& table = console::CP437_TO_UNICODE;
  const auto found = std::find(table.begin() + 1, table.end(), ch);
  if (found == table.end()) {
    return std::nullopt;
  }
  return static_cast<std::uint8_t>(found - table.begin());
}

char ascii_stand_in(std::uint8_t code) {
  if (code < 32) {
    return LOW_STAND_INS[code];
  }
  if (code < 127) {
    return static_cast<char>(code);
  }
  return HIGH_STAND_INS[code - 127];
}

GlyphTable glyph_table(bool utf8, int (*column_width)(char32_t)) {
  GlyphTable table{};
  for (int code = 0; code < 256; ++code) {
    const char32_t glyph = console::CP437_TO_UNICODE[code];
    const auto byte = static_cast<std::uint8_t>(code);
    table[code] = utf8 && column_width(glyph) == 1
                      ? glyph
                      : static_cast<char32_t>(ascii_stand_in(byte));
  }
  return table;
}

}  // namespace terminal
