/*
 * Checks the escape strings that move a terminal from one text style to another. The first test
 * feeds change_attributes a known state and a wanted style, then checks both the bytes sent and
 * the state it leaves behind. The second covers joined_attributes, which merges several attribute
 * strings into one sequence where it can.
 */
#include "terminal/attributes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ansi_codes.hpp"

namespace {

using terminal::Attributes;
using terminal::CellStyle;

using test::colours;
using test::WHITE_ON_BLACK;
using test::YELLOW_ON_BLUE;

TEST(Attributes, ChangeOnlyAsFarAsNeeded) {
  CellStyle bold = WHITE_ON_BLACK;
  bold.bold = true;
  CellStyle blinking = YELLOW_ON_BLUE;
  blinking.blink = true;
  CellStyle reverse;
  reverse.reverse = true;
  CellStyle hidden = WHITE_ON_BLACK;
  hidden.hidden = true;
  struct Case {
    const char* what;
    Attributes before;
    CellStyle after;
    const char* sent;
  };
  // Reaches a starting state by applying a style to an unknown one; the string sent on the way is
  // dropped.
  const auto set = [](const CellStyle& style) {
    Attributes now;
    change_attributes(test::ansi_codes(), now, style);
    return now;
  };
  // Turning bold, blink or reverse off goes through a reset (0), which also clears the colours, so
  // these follow again even when unchanged. Turning bold on needs just "1". After off() the
  // colours count as unknown and 39;49 is sent; after plain() they are known and nothing is.
  const Case cases[] = {
      {"nothing known", Attributes{}, WHITE_ON_BLACK,
       "\x1b[0;38;5;248;48;5;16m"},
      {"the same", set(WHITE_ON_BLACK), WHITE_ON_BLACK, ""},
      {"the same, hidden: that is the glyph's", set(WHITE_ON_BLACK), hidden,
       ""},
      {"another foreground", set(WHITE_ON_BLACK), colours(227, 16),
       "\x1b[38;5;227m"},
      {"both colours", set(WHITE_ON_BLACK), YELLOW_ON_BLUE,
       "\x1b[38;5;227;48;5;19m"},
      {"bold on", set(WHITE_ON_BLACK), bold, "\x1b[1m"},
      {"bold off", set(bold), WHITE_ON_BLACK, "\x1b[0;38;5;248;48;5;16m"},
      {"blink on with colours", set(WHITE_ON_BLACK), blinking,
       "\x1b[38;5;227;48;5;19;5m"},
      {"blink off", set(blinking), YELLOW_ON_BLUE, "\x1b[0;38;5;227;48;5;19m"},
      {"the terminal's own colours", set(WHITE_ON_BLACK), CellStyle{},
       "\x1b[39;49m"},
      {"reverse off to the terminal's own colours", set(reverse), CellStyle{},
       "\x1b[0;39;49m"},
      {"own colours after an off that may have changed them", Attributes::off(),
       CellStyle{}, "\x1b[39;49m"},
      {"own colours after a full reset", Attributes::plain(), CellStyle{}, ""},
  };
  for (const Case& c : cases) {
    // A copy, because change_attributes updates the state it is given and the table is const.
    Attributes now = c.before;
    EXPECT_EQ(change_attributes(test::ansi_codes(), now, c.after), c.sent)
        << c.what;
    EXPECT_TRUE(now.are(c.after)) << c.what;
  }
}

TEST(Attributes, StringsJoinOnlyWhenAllAreSgr) {
  struct Case {
    const char* what;
    std::vector<std::string> parts;
    const char* sent;
  };
  // In a merged sequence the empty reset "\x1b[m" is written as 0, and character set codes move
  // behind the final 'm'. A single part that is no complete SGR sequence leaves all of them simply
  // strung together.
  const Case cases[] = {
      {"plain", {"\x1b[m", "\x1b[38;5;227m", "\x1b[5m"}, "\x1b[0;38;5;227;5m"},
      {"a character set after the reset",
       {"\x1b[m\x0f", "\x1b[5m"},
       "\x1b[0;5m\x0f"},
      {"a character set before the reset",
       {"\x1b(B\x1b[m", "\x1b[5m"},
       "\x1b[0;5m\x1b(B"},
      {"a blink that is no SGR",
       {"\x1b[m", "\x1b[38;5;227m", "\x1b[5t"},
       "\x1b[m\x1b[38;5;227m\x1b[5t"},
      {"an SGR cut short", {"\x1b[m", "\x1b[38;5"}, "\x1b[m\x1b[38;5"},
      {"one alone stays as it is", {"\x1b[m\x0f"}, "\x1b[m\x0f"},
      {"a capability the terminal lacks", {"\x1b[m", ""}, "\x1b[m"},
      {"none", {}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(terminal::joined_attributes(c.parts), c.sent) << c.what;
  }
}

}  // namespace
