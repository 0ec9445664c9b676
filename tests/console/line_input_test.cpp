/*
 * Checks the line editor and the prompts built on it by typing scripted keys and comparing the
 * returned value, the screen, the cursor and the number of beeps. read_line edits a line in place
 * and leaves the cursor just after it; the input functions print a prompt, read a line, move below
 * it and turn it into values, asking again when it is refused. A script without Enter runs out of
 * keys, and the OutOfKeys it raises lets a test look at the screen in the middle of a line. Angle
 * brackets in a script name a key, and <#n> sends a character code.
 */
#include "console/line_input.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/fatal.hpp"
#include "support/harness.hpp"

namespace {

using console::InputKind;
using console::Key;

// The character codes of a row.
std::string row_codes(const console::Console& con, int row) {
  // Codes are read through char_at so that control codes stored in a line, such as 7 or 1, can be
  // compared with the line byte for byte.
  std::string out;
  for (int c = 1; c <= 40; ++c) {
    out += static_cast<char>(con.char_at(row, c));
  }
  return out;
}

std::string padded(std::string text) {
  // A text longer than 40 characters would be cut here, so this suits lines that stay within one
  // row.
  text.resize(40, ' ');
  return text;
}

// Forty different characters make a shifted or lost one easy to spot. After the two cells of "? "
// they need 42 cells, so c and d wrap to the next row.
const std::string kForty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";

// Typing starts at row 1, column 1, so a position in the line equals its screen column. As an
// example, HELLO with two Lefts puts the cursor on the second L; Ins and X give HELXLO with the
// cursor still on that L; Left moves to the X and ends insert mode, so Y replaces it: HELYLO. A
// Tab overwrites in overwrite mode and pushes the rest along in insert mode, and from column 9,
// itself a stop, it goes on to 17.
TEST(LineEditor, EditingKeys) {
  struct Case {
    const char* script;
    std::string line;
  };
  const Case kCases[] = {
      {"HELLO\r", "HELLO"},
      // overwrite; Enter takes the whole line wherever the cursor is
      {"HELLO<Left><Left>XY\r", "HELXY"},
      {"HELLO<Left><Left>X\r", "HELXO"},
      // insert shifts the rest; at the end it simply appends
      {"HELLO<Left><Left><Ins>XY\r", "HELXYLO"},
      {"AB<Ins>CD\r", "ABCD"},
      {"HELLO<Left><Left><Ins><Ins>XY\r", "HELXY"},
      // Left and Right end insert mode; Backspace and Del keep it
      {"HELLO<Left><Left><Ins>X<Left>Y\r", "HELYLO"},
      {"HELLO<Left><Left><Ins>X<Right>Y\r", "HELXLY"},
      {"HELLO<Left><Left><Ins><BS>X\r", "HEXLO"},
      {"HELLO<Left><Left><Ins><Del>X\r", "HELXO"},
      // Backspace and Del
      {"HELLO<BS><BS>P\r", "HELP"},
      {"HELLO<Left><Left><BS>\r", "HELO"},
      {"<BS>A\r", "A"},
      {"HELLO<Left><Left><Left><Del>\r", "HELO"},
      {"HELLO<Left><Left><Left><Del><Del>X\r", "HEX"},
      {"HELLO<Del>\r", "HELLO"},
      // nothing to move over at either end
      {"<Left>A\r", "A"},
      {"AB<Right>C\r", "ABC"},
      {"HELLO<Left><Left><Left><Left><End>!\r", "HELLO!"},
      // Ctrl-End cuts at the cursor, Esc starts again
      {"HELLO<Left><Left><Left><C-End>\r", "HE"},
      {"HELLO<Left><Left><C-End>X\r", "HELX"},
      {"HELLO<Esc>BYE\r", "BYE"},
      {"HELLO<Left><Left><Esc>\r", ""},
      // the same keys as control codes
      {"HELLO<#29><#29><#18>X<#14>Y\r", "HELXLOY"},
      {"HELLO<#29><#29><#29><#28>X\r", "HELXO"},
      {"HELLO<#29><#29><#29><#127>\r", "HELO"},
      {"HELLO<#8>\r", "HELL"},
      {"HELLO<#29><#29><#5>\r", "HEL"},
      {"HELLO<#27>OK\r", "OK"},
      // Tab: blanks up to the next tab stop at columns 9, 17, 25, 33
      {"<Tab>X\r", "        X"},
      {"AB<Tab>X\r", "AB      X"},
      {"ABCDEFGH<Tab>X\r", "ABCDEFGH        X"},
      {"AB<Left><Left><Ins><Tab>\r", "        AB"},
      {"ABCDEFGHIJ<Left><Left><Left><Left><Left><Left><Left><Left><Left>"
       "<Left><Tab>\r",
       "        IJ"},
      // any other code is a character, the bell code too
      {"A<#7>B<#1><#255>\r",
       "A\x07"
       "B\x01\xff"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.script);
    test::Harness h(c.script);
    EXPECT_EQ(console::read_line(h.console), c.line);
    // the screen shows exactly the line; freed cells are blank
    EXPECT_EQ(row_codes(h.console, 1), padded(c.line));
    // read_line doesn't start a new row. It leaves the cursor one past the end of the line even
    // when Enter came in the middle: HELLO, two Lefts and Enter still end in column 6.
    EXPECT_EQ(h.console.cursor_row(), 1);
    EXPECT_EQ(h.console.cursor_column(), static_cast<int>(c.line.size()) + 1);
    // Harmless keys are silent too: Left at the start, Right or Del at the end, and code 7, which
    // is stored as a character and doesn't sound.
    EXPECT_EQ(h.platform.beeps(), 0);
  }
}

// The script leaves the cursor on B, so the C typed after the refused key must replace B and give
// AC. A stored character, a moved cursor or a switch to insert mode would each give another line.
// Code 10 is among the refused ones: it doesn't accept the line as 13 does.
TEST(LineEditor, RefusedKeysBeepAndChangeNothing) {
  const std::vector<std::vector<Key>> kRefused = {
      test::keys("<Home>"), test::keys("<C-Home>"), test::keys("<Up>"),
      test::keys("<Down>"), test::keys("<C-Left>"), test::keys("<C-Right>"),
      test::keys("<PgUp>"), test::keys("<PgDn>"),   test::keys("<F2>"),
      test::keys("<F10>"),  test::keys("<F12>"),    {Key::OTHER},
      test::keys("<#11>"),  test::keys("<#12>"),    test::keys("<#30>"),
      test::keys("<#31>"),  test::keys("<#2>"),     test::keys("<#6>"),
      test::keys("<#10>"),  test::keys("<#0>"),
  };
  for (const auto& refused : kRefused) {
    SCOPED_TRACE(static_cast<int>(refused[0]));
    test::Harness h("AB<Left>");
    // The refused keys go in as key values, since Key::OTHER is given directly and not through a
    // script.
    h.platform.add_keys(refused);
    h.type("C\r");
    EXPECT_EQ(console::read_line(h.console), "AC");
    EXPECT_EQ(row_codes(h.console, 1), padded("AC"));
    EXPECT_EQ(h.platform.beeps(), 1);
  }
}

// A control code's picture that arrives as a character (a paste of ♥ or ♪)
// never acts as the key of its code: it is stored where the editor stores
// that code, and refused with a beep where the code would edit, accept the
// line or break.
TEST(LineEditor, GlyphsTypedAsCharactersNeverActAsKeys) {
  struct Case {
    std::uint8_t code;
    bool stored;
  };
  const Case kCases[] = {
      {1, true},   {2, false},   {3, false},  {4, true},   {5, false},
      {6, false},  {7, true},    {8, false},  {9, false},  {10, false},
      {11, false}, {12, false},  {13, false}, {14, false}, {15, true},
      {16, true},  {17, true},   {18, false}, {19, true},  {20, true},
      {21, true},  {22, true},   {23, true},  {24, true},  {25, true},
      {26, true},  {27, false},  {28, false}, {29, false}, {30, false},
      {31, false}, {127, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    test::Harness h("AB<Left>");
    h.platform.add_keys({console::typed_glyph(c.code)});
    h.type("C\r");
    const std::string line = console::read_line(h.console);
    const std::string expected =
        c.stored ? std::string{'A', static_cast<char>(c.code), 'C'} : "AC";
    EXPECT_EQ(line, expected);
    EXPECT_EQ(row_codes(h.console, 1), padded(expected));
    EXPECT_EQ(h.platform.beeps(), c.stored ? 0 : 1);
  }
}

TEST(LineEditor, CursorShownWhileWaitingTallerInInsertMode) {
  struct Case {
    const char* script;
    int first_line;  // of the cursor shown at the wait after the script
  };
  const Case kCases[] = {
      {"AB", 6},
      {"AB<Left><Ins>", 4},
      {"AB<Left><Ins>X", 4},
      // these keys end insert mode
      {"AB<Left><Ins><Left>", 6},
      {"AB<Left><Ins><Right>", 6},
      {"AB<Left><Ins><End>", 6},
      {"AB<Left><Ins><C-End>", 6},
      {"AB<Left><Ins><Esc>", 6},
      {"AB<Left><Ins><Ins>", 6},
      // a new line starts in overwrite mode
      {"AB<Ins>\r", 6},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.script);
    test::Harness h(c.script);
    // The second read is for the last script, whose Enter completes the first line; the cursor
    // checked is then the one of the next line. The other scripts run out of keys in the first
    // read.
    EXPECT_THROW(
        {
          console::read_line(h.console);
          console::read_line(h.console);
        },
        console::OutOfKeys);
    // The cursor is taken from what the platform was last shown, because the shape matters while
    // the editor waits and not after the exception.
    const console::CursorState shown = h.platform.last_cursor();
    EXPECT_TRUE(shown.visible);
    EXPECT_EQ(shown.first_line, c.first_line);
    EXPECT_EQ(shown.last_line, 7);
  }
}

// Hiding the cursor with locate doesn't hide it during editing, and the shape 2 to 9 returns once
// the line is accepted, even though it ended in insert mode.
TEST(LineEditor, CursorKeepsTheLocateShapeAndIsHiddenAfterTheLine) {
  test::Harness h("A<Ins>\r");
  h.console.locate({}, {}, 0, 2, 9);
  EXPECT_EQ(console::read_line(h.console), "A");
  const console::CursorState after = h.console.cursor();
  EXPECT_FALSE(after.visible);
  EXPECT_EQ(after.first_line, 2);
  EXPECT_EQ(after.last_line, 9);
  h.type("B");
  EXPECT_THROW(console::read_line(h.console), console::OutOfKeys);
  // The second read starts in column 2, after the A, so B leaves the cursor in column 3. It is
  // visible here although locate asked for a hidden one.
  EXPECT_EQ(h.platform.last_cursor(), (console::CursorState{1, 3, true, 2, 9}));
  h.type("<Ins>");
  EXPECT_THROW(console::read_line(h.console), console::OutOfKeys);
  // Insert mode moves the first scan line to 4 here as well, where it makes the cursor shorter,
  // and keeps the last line from locate.
  EXPECT_EQ(h.platform.last_cursor(), (console::CursorState{1, 3, true, 4, 9}));
}

// A full line takes no further character, whether appended or inserted; the key is refused with
// one beep. Replacing a character doesn't lengthen the line, so it still works.
TEST(LineEditor, LineIsLimitedTo255Characters) {
  const std::string full(255, 'A');
  struct Case {
    const char* keys;
    std::string line;
    int beeps;
  };
  const Case kCases[] = {
      {"B\r", full, 1},
      {"<Left><Ins>B\r", full, 1},
      // overwriting inside a full line is fine
      {"<Left>B\r", std::string(254, 'A') + "B", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.keys);
    test::Harness h(full);
    h.type(c.keys);
    EXPECT_EQ(console::read_line(h.console), c.line);
    EXPECT_EQ(h.platform.beeps(), c.beeps);
    // 255 characters fill six rows of 40 and 15 cells of row 7. Column 15 therefore holds the last
    // character, and a blank in column 16 shows that no 256th was drawn.
    EXPECT_EQ(h.console.char_at(7, 15), c.line.back());
    EXPECT_EQ(h.console.char_at(7, 16), ' ');
  }
}

// Tab is stricter than typing: it may bring the line to 254 characters but not to 255. Stops are
// screen columns, so the start column decides. From column 2, 250 characters end with the cursor
// in column 12 of a row and 17 is 5 away; from column 3 it is in 13, 4 away.
TEST(LineEditor, TabRefusedWhenTheLineWouldReach255) {
  struct Case {
    int column;         // where typing begins
    std::size_t typed;  // characters before the Tab
    std::size_t line;   // length accepted
    int beeps;
  };
  const Case kCases[] = {
      // column 2 + 250 characters: 5 blanks would make 255
      {2, 250, 250, 1},
      // column 3 + 250 characters: 4 blanks make 254
      {3, 250, 254, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.column);
    test::Harness h(std::string(c.typed, 'T') + "<Tab>\r");
    h.console.locate(1, c.column);
    const std::string line = console::read_line(h.console);
    EXPECT_EQ(line.size(), c.line);
    // A refused Tab must write none of its blanks, not just those that still fit; the tail is then
    // empty.
    EXPECT_EQ(line.substr(c.typed), std::string(c.line - c.typed, ' '));
    EXPECT_EQ(h.platform.beeps(), c.beeps);
  }
}

// Accepting the longest line leaves the cursor right after it, at row 7, column 16, and nothing
// else on the screen changes.
TEST(LineEditor, FullLineLayout) {
  test::Harness h(std::string(255, 'A') + "\r");
  EXPECT_EQ(console::read_line(h.console), std::string(255, 'A'));
  h.expect({.text = {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA|*6",
                     "AAAAAAAAAAAAAAA                         |",
                     "                                        |*18"},
            .cursor = {{7, 16}}});
}

// The prompt and 40 characters end at row 2, column 3. Two Lefts reach column 1 and the third
// crosses to column 40 of row 1.
TEST(LineEditor, LeftFromColumnOneGoesToTheEndOfTheRowAbove) {
  test::Harness h(kForty + "<Left><Left><Left>");
  h.console.print_text("? ");
  EXPECT_THROW(console::read_line(h.console), console::OutOfKeys);
  EXPECT_EQ(h.console.cursor_row(), 1);
  EXPECT_EQ(h.console.cursor_column(), 40);
}

// Three Lefts from the end put the cursor on b in column 40 of row 1. The inserted X takes that
// cell and pushes b to the start of row 2.
TEST(LineEditor, InsertAndDeleteAcrossTheWrap) {
  {
    test::Harness h(kForty + "<Left><Left><Left><Ins>X\r");
    EXPECT_EQ(console::input_text(h.console, ""),
              "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789aXbcd");
    h.expect({.text = {"? ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789aX|",
                       "bcd                                     |",
                       "                                        |*23"},
              .cursor = {{3, 1}}});
  }
  {
    // Deleting b and c pulls d up from row 2. The line then fills row 1 exactly, so the place
    // after it is already row 2, and ending the line moves the cursor to row 3.
    test::Harness h(kForty + "<Left><Left><Left><Del><Del>\r");
    EXPECT_EQ(console::input_text(h.console, ""),
              "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ad");
    h.expect({.text = {"? ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ad|",
                       "                                        |*24"},
              .cursor = {{3, 1}}});
  }
}

// "NAME? " and the letters need 46 cells. The first 40 fill row 24 and scroll it up to row 23, and
// the remaining six go into the new row 24, leaving the cursor in column 7. Row 25 must not be
// touched.
TEST(LineEditor, TypingPastRow24ScrollsAndKeepsRow25) {
  test::Harness h(kForty);
  test::label_rows(h.console, 24);
  h.console.locate(24, 1);
  EXPECT_THROW(console::input_text(h.console, "NAME"), console::OutOfKeys);
  h.expect({.text = test::labelled_rows(
                2, 23,
                {"NAME? ABCDEFGHIJKLMNOPQRSTUVWXYZ01234567|",
                 "89abcd                                  |",
                 "ROW 25                                  |"}),
            .cursor = {{24, 7}}});
}

// After the scroll the answer begins in row 23, not in row 24 where the prompt was printed. Esc
// has to use the moved start, or it would leave the old letters standing and erase the wrong
// cells. Enter then moves from row 23 to 24 without another scroll.
TEST(LineEditor, EscAfterAScrollErasesTheWholeLine) {
  test::Harness h(kForty + "<Esc>BOB\r");
  test::label_rows(h.console, 24);
  h.console.locate(24, 1);
  EXPECT_EQ(console::input_text(h.console, "NAME"), "BOB");
  h.expect({.text = test::labelled_rows(
                2, 23,
                {"NAME? BOB                               |",
                 "                                        |",
                 "ROW 25                                  |"}),
            .cursor = {{24, 1}}});
}

TEST(LineEditor, InsertPushingTheLineOffRow24Scrolls) {
  // 37 characters after "? " end in column 39; an insert pushes the last
  // one into column 40, and the whole line moves up with the scroll.
  const std::string typed = kForty.substr(0, 37) + "<Left><Ins>X";
  {
    test::Harness h(typed);
    test::label_rows(h.console, 24);
    h.console.locate(24, 1);
    EXPECT_THROW(console::input_text(h.console, ""), console::OutOfKeys);
    const console::Screen& s = h.console.screen();
    EXPECT_EQ(test::row_text(s, 22), padded("ROW 23"));
    // With X before the final a, the prompt and 38 characters make exactly 40 cells. Filling
    // column 40 is enough to scroll, although row 24 stays empty.
    EXPECT_EQ(test::row_text(s, 23), "? " + kForty.substr(0, 36) + "Xa");
    EXPECT_EQ(test::row_text(s, 24), padded(""));
    EXPECT_EQ(test::row_text(s, 25), padded("ROW 25"));
    // The cursor is still on the a pushed along by the insert, now in the last cell of row 23.
    EXPECT_EQ(h.console.cursor_row(), 23);
    EXPECT_EQ(h.console.cursor_column(), 40);
  }
  {
    // The same insert followed by Esc: erasing must start from where the scroll left the line, so
    // the prompt remains in row 23 with nothing after it.
    test::Harness h(typed + "<Esc>\r");
    test::label_rows(h.console, 24);
    h.console.locate(24, 1);
    EXPECT_EQ(console::input_text(h.console, ""), "");
    const console::Screen& s = h.console.screen();
    EXPECT_EQ(test::row_text(s, 22), padded("ROW 23"));
    EXPECT_EQ(test::row_text(s, 23), padded("? "));
    EXPECT_EQ(test::row_text(s, 24), padded(""));
    EXPECT_EQ(test::row_text(s, 25), padded("ROW 25"));
    EXPECT_EQ(h.console.cursor_row(), 24);
    EXPECT_EQ(h.console.cursor_column(), 1);
  }
}

TEST(LineEditor, LineStartingOnRow25) {
  // Row 25 stays put when its last cell scrolls the rows above, so the
  // line goes on in row 24 and Esc must find both parts.
  test::Harness h(kForty);
  test::label_rows(h.console, 24);
  h.console.locate(25, 1);
  // The label of row 25 is blanked so that no part of it remains behind a short answer. Ten
  // characters stop well before column 40 and cause no scroll.
  h.console.print_text(std::string(10, ' '));
  h.console.locate(25, 1);
  EXPECT_THROW(console::input_text(h.console, ""), console::OutOfKeys);
  const console::Screen& s = h.console.screen();
  EXPECT_EQ(test::row_text(s, 22), padded("ROW 23"));
  EXPECT_EQ(test::row_text(s, 23), padded(""));
  // The prompt and 38 letters fill row 25. That scrolls rows 1 to 24 once, and the last two
  // letters go on at the start of row 24, above the beginning of the line.
  EXPECT_EQ(test::row_text(s, 24), padded("cd"));
  EXPECT_EQ(test::row_text(s, 25), "? " + kForty.substr(0, 38));
  EXPECT_EQ(h.console.cursor_row(), 24);
  EXPECT_EQ(h.console.cursor_column(), 3);

  test::Harness again(kForty + "<Esc>OK\r");
  test::label_rows(again.console, 24);
  again.console.locate(25, 1);
  again.console.print_text(std::string(10, ' '));
  again.console.locate(25, 1);
  EXPECT_EQ(console::input_text(again.console, ""), "OK");
  const console::Screen& t = again.console.screen();
  // ROW 23 has moved up two rows: one scroll came when the typing filled row 25, the other when
  // Enter left row 25. The erased c and d must not turn up in any row between.
  EXPECT_EQ(test::row_text(t, 21), padded("ROW 23"));
  EXPECT_EQ(test::row_text(t, 22), padded(""));
  EXPECT_EQ(test::row_text(t, 23), padded(""));
  EXPECT_EQ(test::row_text(t, 24), padded(""));
  EXPECT_EQ(test::row_text(t, 25), padded("? OK"));
  EXPECT_EQ(again.console.cursor_row(), 24);
  EXPECT_EQ(again.console.cursor_column(), 1);
}

// The Left puts the cursor on the M, yet *Break* must go to the row below the answer and not over
// it. The break leaves input_text as a FatalError whose kind tells it apart from an error.
TEST(LineEditor, CtrlCPrintsBreakAndEndsTheProgram) {
  test::Harness h("TOM<Left><C-C>");
  try {
    console::input_text(h.console, "WHAT IS YOUR NAME");
    ADD_FAILURE() << "no break";
  } catch (const console::FatalError& e) {
    EXPECT_EQ(e.kind(), console::FatalError::Kind::BREAK);
  }
  h.expect({.text = {"WHAT IS YOUR NAME? TOM                  |",
                     "*Break*                                 |",
                     "                                        |*23"},
            .cursor = {{2, 8}}});
}

// F1 in the middle of typing neither beeps, as F2 does, nor disturbs the answer. The handler runs
// once, after the line is accepted and before input_text returns.
TEST(LineEditor, F1IsServedOnlyAfterTheLine) {
  test::Harness h("TO<F1>M\r");
  int served = 0;
  h.console.set_boundary_handler([&] {
    ++served;
    EXPECT_TRUE(h.console.take_game_length_request());
    // the answer stands on the screen and the cursor is below it
    EXPECT_EQ(test::row_text(h.console.screen(), 1), padded("? TOM"));
    EXPECT_EQ(h.console.cursor_row(), 2);
  });
  EXPECT_EQ(console::input_text(h.console, ""), "TOM");
  EXPECT_EQ(served, 1);
  EXPECT_EQ(h.platform.beeps(), 0);
}

// The prompt has 17 characters and 11 cells are left from column 30. print_text would move it
// whole to row 2; a prompt is written where the cursor stands and breaks after YOU.
TEST(InputValues, PromptWrapsWithoutLineFit) {
  test::Harness h("TOM\r");
  h.console.locate(1, 30);
  EXPECT_EQ(console::input_text(h.console, "WHAT IS YOUR NAME"), "TOM");
  h.expect({.text = {"                             WHAT IS YOU|",
                     "R NAME? TOM                             |",
                     "                                        |*23"},
            .cursor = {{3, 1}}});
}

// Blanks around an answer are dropped, including those a Tab writes, but blanks and commas inside
// quotes are kept. A quote counts as a delimiter at the start of the value; inside TOM"S it is an
// ordinary character.
TEST(InputValues, Texts) {
  struct Case {
    const char* script;
    std::string value;
  };
  const Case kCases[] = {
      {"TOM\r", "TOM"},
      {"  TOM  \r", "TOM"},
      {"<Tab>TOM<Tab>\r", "TOM"},
      {"Tom Jones\r", "Tom Jones"},
      {"TOM\"S\r", "TOM\"S"},
      {"\"  TOM, JR \"\r", "  TOM, JR "},
      {"  \"TOM\"  \r", "TOM"},
      {"\"TOM, JR\r", "TOM, JR"},  // no closing quote
      {"\r", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.script);
    test::Harness h(c.script);
    EXPECT_EQ(console::input_text(h.console, "NAME"), c.value);
    EXPECT_EQ(h.console.cursor_row(), 2);  // accepted at once
  }
}

// Blanks are ignored even between digits, so "1 5" is 15, and an empty line is 0. &H1F is 1 * 16 +
// 15 = 31. A float can't hold 16777217, which is 2^24 + 1, so the value becomes 16777216.
TEST(InputValues, Numbers) {
  struct Case {
    const char* script;
    float value;
  };
  const Case kCases[] = {
      {"3 \r", 3.0f},     {" 3\r", 3.0f},
      {"1 5\r", 15.0f},   {"2.5\r", 2.5f},
      {"\r", 0.0f},       {"-.25\r", -0.25f},
      {"1E3\r", 1000.0f}, {"&H1F\r", 31.0f},
      {"0.1\r", 0.1f},    {"16777217\r", 16777216.0f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.script);
    test::Harness h(c.script);
    EXPECT_EQ(console::input_number(h.console, "HOW MANY PLAYERS (2-4)"),
              c.value);
    EXPECT_EQ(h.console.cursor_row(), 2);
  }
}

// Rounding to even would give 12 for 12.5 and -2 for -2.5; the rule here gives 13 and -3. The
// range applies to the rounded value, which is why 32767.4 and -32768.4 are still accepted.
TEST(InputValues, WholeNumbersRoundHalvesAwayFromZero) {
  struct Case {
    const char* script;
    std::int16_t value;
  };
  const Case kCases[] = {
      {"12.5\r", 13},         {"3.5\r", 4},       {"-2.5\r", -3},
      {"0.49\r", 0},          {"32767\r", 32767}, {"32767.4\r", 32767},
      {"-32768.4\r", -32768}, {" 7 \r", 7},       {"\r", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.script);
    test::Harness h(c.script);
    EXPECT_EQ(console::input_whole(h.console, "New maximum="), c.value);
    EXPECT_EQ(h.console.cursor_row(), 2);
  }
}

// A text with a comma outside quotes counts as two values, and nothing but blanks may follow a
// closing quote. After the message the prompt is printed again and the whole answer is read anew.
TEST(InputValues, RefusedLineIsAskedAgain) {
  struct Case {
    InputKind kind;
    std::string bad;
  };
  const Case kCases[] = {
      {InputKind::NUMBER, "3X"},      {InputKind::NUMBER, "A1"},
      {InputKind::NUMBER, "1,2"},     {InputKind::WHOLE, "5 5X"},
      {InputKind::TEXT, "TOM,JR"},    {InputKind::TEXT, "\"TOM\"X"},
      {InputKind::TEXT, "\"TOM\",X"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.bad);
    // The second answer, 5, is valid for all three kinds, so one script form serves the whole
    // table.
    test::Harness h(c.bad + "\r5\r");
    int served = 0;
    h.console.set_boundary_handler([&] { ++served; });
    const auto values = console::input_values(h.console, "", {c.kind});
    ASSERT_EQ(values.size(), 1u);
    // std::get throws when the value holds another type, so these branches also check that TEXT
    // gives a string, WHOLE an int16_t and NUMBER a float.
    if (c.kind == InputKind::TEXT) {
      EXPECT_EQ(std::get<std::string>(values[0]), "5");
    } else if (c.kind == InputKind::WHOLE) {
      EXPECT_EQ(std::get<std::int16_t>(values[0]), 5);
    } else {
      EXPECT_EQ(std::get<float>(values[0]), 5.0f);
    }
    // The handler runs for the accepted line and not for the refused one, so two Enters give one
    // call.
    EXPECT_EQ(served, 1);
    EXPECT_EQ(test::row_text(h.console.screen(), 1), padded("? " + c.bad));
    EXPECT_EQ(test::row_text(h.console.screen(), 2),
              padded("?Redo from start"));
    EXPECT_EQ(test::row_text(h.console.screen(), 3), padded("? 5"));
    EXPECT_EQ(h.console.cursor_row(), 4);
    EXPECT_EQ(h.console.cursor_column(), 1);
  }
}

// The limit depends on the kind. 32767.5 rounds to 32768, one too many for a whole number, and
// 1E30 fits a float but not an int16_t. 4E38 is above the largest float, about 3.4E38. &H10000 is
// 65536, which a float could hold, so hexadecimal input has a limit of its own.
TEST(InputValues, NumberTooLargeIsOverflowThenAskedAgain) {
  struct Case {
    InputKind kind;
    std::string bad;
  };
  const Case kCases[] = {
      {InputKind::WHOLE, "40000"},    {InputKind::WHOLE, "32767.5"},
      {InputKind::WHOLE, "-32768.5"}, {InputKind::WHOLE, "1E30"},
      {InputKind::WHOLE, "1E99"},     {InputKind::NUMBER, "1E99"},
      {InputKind::NUMBER, "-1E99"},   {InputKind::NUMBER, "4E38"},
      {InputKind::NUMBER, "&H10000"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.bad);
    test::Harness h(c.bad + "\r5\r");
    const auto values = console::input_values(h.console, "", {c.kind});
    ASSERT_EQ(values.size(), 1u);
    if (c.kind == InputKind::WHOLE) {
      EXPECT_EQ(std::get<std::int16_t>(values[0]), 5);
    } else {
      EXPECT_EQ(std::get<float>(values[0]), 5.0f);
    }
    EXPECT_EQ(test::row_text(h.console.screen(), 1), padded("? " + c.bad));
    // Overflow gets a row to itself before the usual message, which puts the second prompt on row
    // 4, one lower than for a malformed line.
    EXPECT_EQ(test::row_text(h.console.screen(), 2), padded("Overflow"));
    EXPECT_EQ(test::row_text(h.console.screen(), 3),
              padded("?Redo from start"));
    EXPECT_EQ(test::row_text(h.console.screen(), 4), padded("? 5"));
    EXPECT_EQ(h.console.cursor_row(), 5);
  }
}

// The value is rounded to 13 but the screen keeps 12.5 as typed, and the full prompt is repeated
// for the second try.
TEST(InputValues, OverflowScreenAtTheGameLengthPrompt) {
  test::Harness h("40000\r12.5\r");
  EXPECT_EQ(console::input_whole(h.console, "New maximum="), 13);
  h.expect({.text = {"New maximum=? 40000                     |",
                     "Overflow                                |",
                     "?Redo from start                        |",
                     "New maximum=? 12.5                      |",
                     "                                        |*21"},
            .cursor = {{5, 1}}});
}

// The comma makes the line invalid. Five Lefts from row 2, column 3 lead back to column 38 of row
// 1, so a message placed just below the cursor would overwrite the wrapped "cd" in row 2.
TEST(InputValues, MessagesGoBelowAWrappedLineWhereverTheCursorWas) {
  test::Harness h(
      "ABCDEFGHIJKLMNOPQRSTUVWXYZ,123456789abcd<Left><Left><Left>"
      "<Left><Left>\rOK\r");
  EXPECT_EQ(console::input_text(h.console, ""), "OK");
  h.expect({.text = {"? ABCDEFGHIJKLMNOPQRSTUVWXYZ,123456789ab|",
                     "cd                                      |",
                     "?Redo from start                        |",
                     "? OK                                    |",
                     "                                        |*21"},
            .cursor = {{5, 1}}});
}

// A line must hold exactly as many values as were asked for. "TOM" has one too few, "TOM,5,6" one
// too many, and "TOM 5" is a single text because a blank doesn't separate. A refused line is
// dropped whole: its TOM isn't kept for the next try.
TEST(InputValues, SeveralValuesAreSeparatedByCommas) {
  struct Case {
    const char* script;
    bool accepted;  // at once; otherwise after "TOM,5"
  };
  const Case kCases[] = {
      {"TOM, 5\r", true},        {"\"TOM\" , 5 \r", true},
      {"TOM\rTOM,5\r", false},   {"TOM,5,6\rTOM,5\r", false},
      {"TOM 5\rTOM,5\r", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.script);
    test::Harness h(c.script);
    const auto values = console::input_values(
        h.console, "", {InputKind::TEXT, InputKind::NUMBER});
    // The count is asserted before the values are indexed, so a wrong count ends the test here.
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(std::get<std::string>(values[0]), "TOM");
    EXPECT_EQ(std::get<float>(values[1]), 5.0f);
    // An accepted line leaves the cursor on row 2. A refused one adds the message on row 2 and the
    // new answer on row 3, so the cursor ends on row 4.
    EXPECT_EQ(h.console.cursor_row(), c.accepted ? 2 : 4);
  }
}

}  // namespace
