#include "terminal/painter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/ansi_codes.hpp"

namespace {

using terminal::CellStyle;
using terminal::Painter;
using terminal::TerminalCodes;

using test::ansi_codes;

using test::colours;
using test::WHITE_ON_BLACK;
using test::YELLOW_ON_BLUE;

// A painter on a 25 x 40 terminal that has just drawn "WHAT IS YOUR MOVE? "
// on line 22 in white on black and left the cursor after it.
Painter at_a_prompt(TerminalCodes codes = ansi_codes()) {
  Painter painter(std::move(codes));
  painter.resize(25, 40);
  painter.clear(WHITE_ON_BLACK);
  const std::u32string prompt = U"WHAT IS YOUR MOVE? ";
  for (int column = 0; column < 40; ++column) {
    painter.paint(
        22, column,
        column < static_cast<int>(prompt.size()) ? prompt[column] : U' ',
        WHITE_ON_BLACK);
  }
  painter.show_cursor(22, 19);
  painter.take();
  return painter;
}

TEST(Painter, AnEchoInTheColoursSetIsTheGlyphAlone) {
  Painter painter = at_a_prompt();
  painter.paint(22, 19, U'3', WHITE_ON_BLACK);
  painter.show_cursor(22, 20);
  EXPECT_EQ(painter.take(), "3");
  painter.paint(22, 20, U'Φ', WHITE_ON_BLACK);
  painter.show_cursor(22, 21);
  EXPECT_EQ(painter.take(), "\u03a6");
  // Painting what is shown already sends nothing.
  painter.paint(22, 19, U'3', WHITE_ON_BLACK);
  painter.show_cursor(22, 21);
  EXPECT_EQ(painter.take(), "");
}

TEST(Painter, OnlyCellsInTheColoursSetAreWrittenAgainToMoveOverThem) {
  Painter painter = at_a_prompt();
  // The prompt's blanks after the cursor are white on black, as set.
  painter.paint(22, 21, U'x', WHITE_ON_BLACK);
  EXPECT_EQ(painter.take(), "  x");
  painter.show_cursor(22, 19);
  painter.take();
  painter.paint(22, 20, U'A', YELLOW_ON_BLUE);
  painter.paint(22, 21, U'B', YELLOW_ON_BLUE);
  painter.take();
  painter.show_cursor(22, 19);
  painter.take();
  // "AB" are in other colours than those set: the cursor skips them.
  painter.paint(22, 22, U'C', WHITE_ON_BLACK);
  EXPECT_EQ(painter.take(), "\x1b[3C\x1b[38;5;248;48;5;16mC");
}

TEST(Painter, ABlankIsDrawnInItsOwnColours) {
  // The terminal must hold what a whole redraw would draw, ink included,
  // even where the ink does not show.
  Painter painter = at_a_prompt();
  painter.paint(22, 19, U' ', colours(227, 16));
  EXPECT_EQ(painter.take(), "\x1b[38;5;227m ");
  // The prompt's blanks in grey are not written again in yellow to move
  // over them.
  painter.paint(22, 22, U'y', colours(227, 16));
  EXPECT_EQ(painter.take(), "\x1b[2Cy");
}

TEST(Painter, BlanksAreErasedOnlyWhereTheGroundStays) {
  // Line 3 shows letters from column 10 on, in yellow on blue, every other
  // one blinking, the last of them so; some of them are then blanked.
  struct Case {
    const char* what;
    bool background_erase;
    int from;
    int count;
    CellStyle style;
    const char* sent;
  };
  const Case cases[] = {
      {"a long run", true, 12, 10, WHITE_ON_BLACK,
       "\x1b[4;13H\x1b[0;38;5;248;48;5;16m\x1b[10X"},
      {"to the end of the line", true, 34, 6, WHITE_ON_BLACK,
       "\x1b[4;35H\x1b[0;38;5;248;48;5;16m\x1b[K"},
      {"a short run", true, 12, 3, WHITE_ON_BLACK,
       "\x1b[4;13H\x1b[0;38;5;248;48;5;16m   "},
      {"five blanks that end the cells changed", true, 12, 5, WHITE_ON_BLACK,
       "\x1b[4;13H\x1b[0;38;5;248;48;5;16m\x1b[5X"},
      {"five blanks with a glyph after them", true, 12, 5, WHITE_ON_BLACK,
       "\x1b[4;13H\x1b[0;38;5;248;48;5;16m     x"},
      {"no erase in the ground set", false, 12, 10, WHITE_ON_BLACK,
       "\x1b[4;13H\x1b[0;38;5;248;48;5;16m          "},
      {"blinking blanks are written", true, 12, 10, colours(248, 19),
       "\x1b[4;13H\x1b[38;5;248m          "},
  };
  for (const Case& c : cases) {
    TerminalCodes codes = ansi_codes();
    codes.background_erase = c.background_erase;
    codes.erase_characters = [](int n) {
      return "\x1b[" + std::to_string(n) + "X";
    };
    Painter painter = at_a_prompt(codes);
    CellStyle blinking = YELLOW_ON_BLUE;
    blinking.blink = true;
    std::vector<terminal::CellChange> letters;
    for (int column = 10; column < 40; ++column) {
      letters.push_back({3, column, static_cast<char32_t>(U'a' + column - 10),
                         column % 2 == 0 ? YELLOW_ON_BLUE : blinking});
    }
    painter.paint_all(letters);
    painter.take();
    CellStyle style = c.style;
    style.blink = std::string_view(c.what).starts_with("blinking");
    std::vector<terminal::CellChange> blanks;
    for (int column = c.from; column < c.from + c.count; ++column) {
      blanks.push_back({3, column, U' ', style});
    }
    if (std::string_view(c.what).ends_with("after them")) {
      blanks.push_back({3, c.from + c.count, U'x', style});
    }
    painter.paint_all(blanks);
    EXPECT_EQ(painter.take(), c.sent) << c.what;
  }
}

TEST(Painter, AClearedScreenIsKnownWhereTheGroundStays) {
  for (const bool background_erase : {true, false}) {
    TerminalCodes codes = ansi_codes();
    codes.background_erase = background_erase;
    Painter painter(codes);
    painter.resize(25, 40);
    painter.clear(YELLOW_ON_BLUE);
    painter.take();
    painter.paint(0, 0, U' ', YELLOW_ON_BLUE);
    EXPECT_EQ(painter.take(), background_erase ? "" : " ") << background_erase;
  }
}

TEST(Painter, NothingIsAssumedOfATerminalItWasToldToForget) {
  Painter painter = at_a_prompt();
  painter.forget();
  painter.paint(22, 19, U'3', WHITE_ON_BLACK);
  EXPECT_EQ(painter.take(), "\x1b[23;20H\x1b[0;38;5;248;48;5;16m3");
  // Cells are sent again even where they were shown before.
  painter.paint(22, 0, U'W', WHITE_ON_BLACK);
  EXPECT_EQ(painter.take(), "\rW");
}

TEST(Painter, TheLastColumnLeavesTheCursorUnknown) {
  Painter painter = at_a_prompt();
  painter.paint(5, 39, U'x', WHITE_ON_BLACK);
  painter.paint(6, 0, U'y', WHITE_ON_BLACK);
  EXPECT_EQ(painter.take(), "\x1b[6;40Hx\x1b[7;1Hy");
  // The bottom-right cell is written in place when the wrap waits for the
  // next glyph.
  painter.paint(24, 39, U'z', WHITE_ON_BLACK);
  EXPECT_EQ(painter.take(), "\x1b[25;40Hz");
}

TEST(Painter, TheBottomRightCellNeverScrolls) {
  // Automatic margins without the deferred wrap: writing the cell itself
  // would scroll the screen.
  struct Case {
    const char* what;
    bool insert_mode;
    bool insert_character;
    const char* sent;
  };
  const Case cases[] = {
      {"insert mode", true, true,
       "\b\x1b[38;5;227;48;5;19mz\b"
       "\x1b[38;5;248;48;5;16m\x1b[4hy\x1b[4l"},
      {"an inserted blank", false, true,
       "\b\x1b[38;5;227;48;5;19mz\b\x1b[@"
       "\x1b[38;5;248;48;5;16my"},
      {"no way to insert", false, false, ""},
  };
  for (const Case& c : cases) {
    TerminalCodes codes = ansi_codes();
    codes.wrap_deferred = false;
    if (!c.insert_mode) {
      codes.enter_insert.clear();
      codes.exit_insert.clear();
    }
    if (!c.insert_character) {
      codes.insert_character.clear();
    }
    Painter painter = at_a_prompt(codes);
    painter.paint(24, 38, U'y', WHITE_ON_BLACK);
    painter.take();
    painter.paint(24, 39, U'z', YELLOW_ON_BLUE);
    EXPECT_EQ(painter.take(), c.sent) << c.what;
    // Wherever the cursor went, the next motion is absolute.
    if (*c.sent != '\0') {
      painter.paint(0, 0, U'a', WHITE_ON_BLACK);
      EXPECT_NE(painter.take().find("\x1b[1;1H"), std::string::npos) << c.what;
    }
  }
}

TEST(Painter, WithoutSafeMovesTheAttributesGoOffFirst) {
  TerminalCodes codes = ansi_codes();
  codes.move_in_attributes = false;
  Painter painter = at_a_prompt(codes);
  CellStyle reverse;
  reverse.reverse = true;
  painter.paint(22, 19, U'a', reverse);
  painter.take();
  painter.paint(3, 3, U'b', reverse);
  EXPECT_EQ(painter.take(), "\x1b[m\x1b[4;4H\x1b[39;49;7mb");
}

TEST(Painter, TheCursorShowsAndHidesOnlyWhenThatChanges) {
  Painter painter = at_a_prompt();
  painter.show_cursor(22, 19);
  EXPECT_EQ(painter.take(), "");
  painter.hide_cursor();
  painter.hide_cursor();
  EXPECT_EQ(painter.take(), "\x1b[?25l");
  painter.show_cursor(22, 19);
  EXPECT_EQ(painter.take(), "\x1b[?25h");
  painter.give_back();
  EXPECT_EQ(painter.take(), "\x1b[m\x1b[39;49m\x1b[?25h");
}

TEST(Painter, GlyphsNeverBecomeControlBytes) {
  const auto bytes = [](char32_t glyph) {
    std::string out;
    terminal::append_glyph(out, glyph);
    return out;
  };
  EXPECT_EQ(bytes(U'A'), "A");
  EXPECT_EQ(bytes(U'é'), "\xc3\xa9");
  EXPECT_EQ(bytes(U'☺'), "\xe2\x98\xba");
  for (const char32_t control :
       {U'\0', U'\x1b', U'\r', U'\x7f', U'\x9b', U'\x110000'}) {
    EXPECT_EQ(bytes(control), "?") << static_cast<int>(control);
  }
}

}  // namespace
