/*
 * Checks the encoding of single code points into one to four UTF-8 bytes, both as a new string and
 * appended to an existing one.
 */
#include "console/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using namespace std::string_view_literals;

// For é, 0xE9, the bits split into 00011 and 101001, giving C3 A9. The sv suffix on the NUL case
// keeps its length of 1, which a plain literal would lose.
TEST(Utf8, EachCodePointTakesTheBytesOfItsRange) {
  struct Case {
    char32_t code_point;
    std::string_view bytes;
  };
  // The first and last code point of each length, and some of the game's
  // glyphs.
  const Case cases[] = {
      {U'\0', "\0"sv},
      {U'A', "A"},
      {U'\x7f', "\x7f"},
      {U'\x80', "\xc2\x80"},
      {U'é', "\xc3\xa9"},
      {U'\x7ff', "\xdf\xbf"},
      {U'\x800', "\xe0\xa0\x80"},
      {U'∙', "\xe2\x88\x99"},
      {U'☼', "\xe2\x98\xbc"},
      {U'\xffff', "\xef\xbf\xbf"},
      {U'\x10000', "\xf0\x90\x80\x80"},
      {U'\x1f600', "\xf0\x9f\x98\x80"},
      {U'\x10ffff', "\xf4\x8f\xbf\xbf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(console::utf8(c.code_point), c.bytes)
        << static_cast<unsigned>(c.code_point);
  }
  std::string text = "x";
  console::append_utf8(text, U'Φ');
  EXPECT_EQ(text, "x\xce\xa6");
}

}  // namespace
