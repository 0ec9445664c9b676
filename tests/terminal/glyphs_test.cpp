#include "terminal/glyphs.hpp"

#include <gtest/gtest.h>

#include <set>

#include "console/cp437.hpp"
#include "state/state.hpp"

namespace {

int one_column(char32_t) {
  return 1;
}

TEST(Glyphs, Utf8TerminalsGetTheCodePageGlyphs) {
  const auto table = terminal::glyph_table(true, one_column);
  struct Case {
    int code;
    char32_t glyph;
  };
  // The map's symbols, the pictures of control codes, and a blank for 0.
  const Case cases[] = {{249, U'∙'}, {232, U'Φ'}, {15, U'☼'}, {1, U'☺'},
                        {27, U'←'},  {7, U'•'},   {13, U'♪'}, {127, U'⌂'},
                        {155, U'¢'}, {0, U' '},   {'A', U'A'}};
  for (const auto& c : cases) {
    EXPECT_EQ(table[c.code], c.glyph) << "code " << c.code;
  }
}

TEST(Glyphs, NothingDrawnIsAControlCharacter) {
  for (const bool utf8 : {true, false}) {
    const auto table = terminal::glyph_table(utf8, one_column);
    for (int code = 0; code < 256; ++code) {
      const char32_t glyph = table[code];
      EXPECT_TRUE(glyph >= 0x20 && glyph != 0x7f &&
                  !(glyph >= 0x80 && glyph < 0xa0))
          << "code " << code << (utf8 ? " (UTF-8)" : " (ASCII)");
    }
  }
}

TEST(Glyphs, AsciiTerminalsGetPrintableStandIns) {
  const auto table = terminal::glyph_table(false, one_column);
  for (int code = 0; code < 256; ++code) {
    EXPECT_TRUE(table[code] >= 0x20 && table[code] < 0x7f) << "code " << code;
  }
  EXPECT_EQ(table[249], U'.');
  EXPECT_EQ(table[232], U'+');
  EXPECT_EQ(table['E'], U'E');
  EXPECT_EQ(table[130], U'e');  // é
  EXPECT_EQ(table[196], U'-');  // ─
  EXPECT_EQ(table[179], U'|');  // │
}

TEST(Glyphs, MapSymbolsStayDistinctInAscii) {
  // Where blinking does not show, only its shape tells an offered square
  // from what the map holds there.
  const auto table = terminal::glyph_table(false, one_column);
  const char32_t offer_marker = table['*'];
  std::set<char32_t> seen = {offer_marker};
  for (const char symbol : game::CELL_SYMBOLS) {
    const auto code = static_cast<std::uint8_t>(symbol);
    EXPECT_TRUE(seen.insert(table[code]).second)
        << "code " << static_cast<int>(code) << " shows as "
        << static_cast<char>(table[code]);
  }
}

TEST(Glyphs, WideGlyphsFallBackToTheirStandIn) {
  // A glyph that the terminal would show two columns wide (or not at all)
  // would shift the rest of the row.
  const auto table = terminal::glyph_table(true, [](char32_t ch) {
    return ch == U'☺' ? 2 : ch == U'☼' ? -1 : 1;
  });
  EXPECT_EQ(table[1], U'@');
  EXPECT_EQ(table[15], U'@');
  EXPECT_EQ(table[2], U'☻');
}

TEST(Glyphs, EveryGlyphTypedMapsBackToItsCode) {
  for (int code = 1; code < 256; ++code) {
    const char32_t glyph = console::CP437_TO_UNICODE[code];
    EXPECT_EQ(terminal::cp437_code(glyph), code == 0 ? 32 : code)
        << "code " << code;
  }
  EXPECT_EQ(terminal::cp437_code(U' '), 32);
  EXPECT_EQ(terminal::cp437_code(U'€'), std::nullopt);
}

}  // namespace
