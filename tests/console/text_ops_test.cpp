/*
 * Checks the text functions that cut, overwrite and build strings by count, one-based position or
 * character code. Counts larger than the text are cut to what is there, while negative counts,
 * positions below 1 and codes outside a byte end in a FatalError. The cutting functions return
 * their result, but replace_chars changes its target in place.
 */
#include "console/text_ops.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "console/fatal.hpp"

namespace {

// The exception is thrown again after the message check so that EXPECT_THROW can still confirm its
// type.
void expect_illegal(const std::function<void()>& action) {
  EXPECT_THROW(
      {
        try {
          action();
        } catch (const console::FatalError& error) {
          EXPECT_EQ(error.message(), "Illegal function call");
          throw;
        }
      },
      console::FatalError);
}

TEST(TextOps, FirstAndLastCharacters) {
  const struct {
    int n;
    std::string_view first, last;
  } kCases[] = {
      {0, "", ""},
      {3, "ALT", "AIR"},
      {6, "ALTAIR", "ALTAIR"},
      {7, "ALTAIR", "ALTAIR"},  // more than there is: the whole text
      {32767, "ALTAIR", "ALTAIR"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(console::first_chars("ALTAIR", c.n), c.first) << c.n;
    EXPECT_EQ(console::last_chars("ALTAIR", c.n), c.last) << c.n;
  }
  EXPECT_EQ(console::first_chars("", 2), "");
  EXPECT_EQ(console::last_chars("", 2), "");
  expect_illegal([] { console::first_chars("ALTAIR", -1); });
  expect_illegal([] { console::last_chars("ALTAIR", -1); });
}

// Positions start at 1, so in the six letters of ALTAIR position 7 is just past the end and gives
// an empty text, as does 100. Position 0 is an error, not an empty result.
TEST(TextOps, CharactersFromAPosition) {
  const struct {
    int position, n;
    std::string_view result;
  } kCases[] = {
      {1, 32767, "ALTAIR"}, {4, 32767, "AIR"},
      {2, 2, "LT"},         {5, 9, "IR"},  // stops at the end of the text
      {6, 1, "R"},          {7, 1, ""},
      {100, 5, ""},         {3, 0, ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(console::chars_from("ALTAIR", c.position, c.n), c.result)
        << c.position << ' ' << c.n;
  }
  // Without a count the rest of the text is taken.
  EXPECT_EQ(console::chars_from("ALTAIR", 3), "TAIR");
  EXPECT_EQ(console::chars_from("", 1), "");
  expect_illegal([] { console::chars_from("ALTAIR", 0); });
  expect_illegal([] { console::chars_from("ALTAIR", -4, 2); });
  expect_illegal([] { console::chars_from("ALTAIR", 2, -1); });
}

// The number of characters written is the smallest of the count, the source length and the room
// left. At position 5 of 6 there is room for two, so XYZ leaves only XY behind.
TEST(TextOps, ReplaceKeepsTheTargetLength) {
  const struct {
    int position;
    std::string_view source;
    int n;
    std::string_view result;
  } kCases[] = {
      {1, "XY", 32767, "XYTAIR"},
      {5, "XYZ", 32767, "ALTAXY"},  // only as many as fit
      {2, "XYZ", 2, "AXYAIR"},      // only as many as asked for
      {2, "XYZ", 0, "ALTAIR"},
      {6, "", 32767, "ALTAIR"},
      {6, "Q", 32767, "ALTAIQ"},
  };
  for (const auto& c : kCases) {
    // A fresh target for each case keeps one replacement from showing up in the next.
    std::string target = "ALTAIR";
    console::replace_chars(target, c.position, c.source, c.n);
    EXPECT_EQ(target, c.result) << c.position << ' ' << c.source;
  }
  expect_illegal([] {
    std::string target = "ALTAIR";
    console::replace_chars(target, 0, "X");
  });
  // Just past the end is an error here, although chars_from accepts the same position.
  expect_illegal([] {
    std::string target = "ALTAIR";
    console::replace_chars(target, 7, "X");
  });
  // An empty target has no valid position, so even 1 is refused.
  expect_illegal([] {
    std::string target;
    console::replace_chars(target, 1, "X");
  });
  expect_illegal([] {
    std::string target = "ALTAIR";
    console::replace_chars(target, 1, "X", -1);
  });
}

TEST(TextOps, CodesAndCharacters) {
  EXPECT_EQ(console::first_code("ALTAIR"), 65);
  EXPECT_EQ(console::first_code("\xE8"), 232);  // read as an unsigned byte
  EXPECT_EQ(console::char_text(65), "A");
  // The result must be one NUL byte long; a plain "" would compare as an empty text.
  EXPECT_EQ(console::char_text(0), std::string(1, '\0'));
  EXPECT_EQ(console::char_text(255), "\xFF");
  expect_illegal([] { console::first_code(""); });
  expect_illegal([] { console::char_text(-1); });
  expect_illegal([] { console::char_text(256); });
}

// Lengths run from 0 to 32767, and one more is already an error.
TEST(TextOps, Spaces) {
  EXPECT_EQ(console::spaces(0), "");
  EXPECT_EQ(console::spaces(3), "   ");
  EXPECT_EQ(console::spaces(32767).size(), 32767u);
  expect_illegal([] { console::spaces(-1); });
  expect_illegal([] { console::spaces(32768); });
}

}  // namespace
