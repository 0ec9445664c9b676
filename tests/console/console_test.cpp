/*
 * Pins down where the console puts text, numbers and control codes, where the cursor lands, and
 * how colours, scrolling, modes, widths and typed-ahead keys behave. Each test drives a new
 * harness, then compares the screen with a drawn picture or reads single cells back. In a picture
 * a bar closes the row, *24 after it repeats that row 24 times, and the legend gives the attribute
 * byte behind each letter of the colour rows. Table tests mostly take a new harness per row; the
 * colour attribute test shares one, so the order of its rows matters.
 */
#include "console/console.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/fatal.hpp"
#include "support/harness.hpp"

namespace {

using console::Console;

// A colour change affects what is written after it and leaves earlier cells alone. Colour 10 on 1
// gives 1 * 16 + 10 = 0x1A, and the blank before GREEN carries it too, hence six b cells after
// three R cells.
TEST(PrintText, EachItemKeepsItsColours) {
  test::Harness h;
  h.console.set_colour(12, 0);
  h.console.print_text("RED");
  h.console.set_colour(10, 1);
  h.console.print_text(" GREEN");
  h.console.end_line();
  h.expect({.text = {"RED GREEN                               |",
                     "                                        |*24"},
            .attr = {"RRRbbbbbb...............................|",
                     "........................................|*24"},
            .legend = {{'.', 0x07}, {'R', 0x0C}, {'b', 0x1A}},
            .cursor = {{2, 1}}});
}

// n characters of a text read from the screen, wrapping at the right edge.
std::string read_wrapped(const Console& con, int row, int column, int n) {
  // The text is read back cell by cell because an item longer than a row continues on the next
  // one. Nothing here follows a scroll, so the rows must still be where they were written.
  std::string out;
  for (int k = 0; k < n; ++k) {
    out += static_cast<char>(con.char_at(row, column));
    // Columns count from 1, so in a 40-column row the step from 40 to 41 is what moves the reading
    // to column 1 of the next row.
    if (++column > con.width()) {
      column = 1;
      ++row;
    }
  }
  return out;
}

// An item fits when its start column plus its length minus 1 is at most 40. Nine characters at
// column 32 end exactly in column 40 and stay; ten would need column 41, so they start on row 2.
// An item longer than a whole row can't fit anywhere: it takes a new row unless the cursor is
// already in column 1, and then wraps.
TEST(LineFit, ItemStartsOnTheNextRowOnlyWhenItDoesNotFit) {
  struct Case {
    const char* what;
    int column;
    std::function<void(Console&)> print;
    std::string item;  // what the print writes
    // Where the first character of the item must stand, and below it where the cursor must be
    // afterwards. An item ending in column 40 leaves the cursor at column 1 of the next row.
    int start_row, start_column;
    int cursor_row, cursor_column;
  };
  const std::string forty(40, 'F');
  const std::string thirty_nine(39, 'N');
  const std::string nineteen = "ABCDEFGHIJKLMNOPQRS";
  const std::string forty_one(41, 'L');
  const Case kCases[] = {
      // a full row moves the cursor on at once: end_line leaves a row empty
      {"40 then end_line", 1,
       [&](Console& c) {
         c.print_text(forty);
         c.end_line();
       },
       forty, 1, 1, 3, 1},
      {"39 then end_line", 1,
       [&](Console& c) {
         // One character fewer than a full row leaves the cursor in column 40 of row 1, so
         // end_line moves down one row and no empty row appears.
         c.print_text(thirty_nine);
         c.end_line();
       },
       thirty_nine, 1, 1, 2, 1},
      {"19 at column 32", 32, [&](Console& c) { c.print_text(nineteen); },
       nineteen, 2, 1, 2, 20},
      {"9 at column 32", 32, [](Console& c) { c.print_text("123456789"); },
       "123456789", 1, 32, 2, 1},
      {"10 at column 32", 32, [](Console& c) { c.print_text("0123456789"); },
       "0123456789", 2, 1, 2, 11},
      // longer than a row: a new row first, then it wraps
      {"41 at column 35", 35, [&](Console& c) { c.print_text(forty_one); },
       forty_one, 2, 1, 3, 2},
      {"41 at column 1", 1, [&](Console& c) { c.print_text(forty_one); },
       forty_one, 1, 1, 2, 2},
      {"empty text at column 39", 39, [](Console& c) { c.print_text(""); }, "",
       1, 39, 1, 39},
      // a number's item has its trailing blank: " 1234 " needs 6 cells
      {"1234 at column 36", 36,
       [](Console& c) { c.print_number(std::int16_t{1234}); }, " 1234 ", 2, 1,
       2, 7},
      {"1234 at column 35", 35,
       [](Console& c) { c.print_number(std::int16_t{1234}); }, " 1234 ", 1, 35,
       2, 1},
      {"1234.0f at column 36", 36, [](Console& c) { c.print_number(1234.0f); },
       " 1234 ", 2, 1, 2, 7},
      {"-250 at column 36", 36,
       [](Console& c) { c.print_number(std::int16_t{-250}); }, "-250 ", 1, 36,
       2, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    test::Harness h;
    // The column is set before printing because the room left in the row decides the outcome; row
    // 1 is the same for all cases.
    h.console.locate(1, c.column);
    c.print(h.console);
    EXPECT_EQ(read_wrapped(h.console, c.start_row, c.start_column,
                           static_cast<int>(c.item.size())),
              c.item);
    // When the item moved down, row 1 must be wholly blank. This catches a print that writes some
    // characters before it finds that the rest doesn't fit.
    if (c.start_row == 2) {
      EXPECT_EQ(test::row_text(h.console.screen(), 1), std::string(40, ' '));
    }
    EXPECT_EQ(h.console.cursor_row(), c.cursor_row);
    EXPECT_EQ(h.console.cursor_column(), c.cursor_column);
  }
}

// The 40 characters already bring the cursor to row 2, so end_line goes on to row 3. The 39
// characters stay in row 3, and end_line then moves to row 4, where NEXT leaves the cursor in
// column 5.
TEST(LineFit, FullRowThenEndLineLeavesAnEmptyRow) {
  test::Harness h;
  h.console.print_text("0123456789012345678901234567890123456789");
  h.console.end_line();
  h.console.print_text("012345678901234567890123456789012345678");
  h.console.end_line();
  h.console.print_text("NEXT");
  h.expect({.text = {"0123456789012345678901234567890123456789|",
                     "                                        |",
                     "012345678901234567890123456789012345678 |",
                     "NEXT                                    |",
                     "                                        |*21"},
            .cursor = {{4, 5}}});
}

// A trailing blank can't be told from an untouched cell by its text, so the test uses black on
// white, 0x70. The items " 5 " and "-3 " take three cells each, and the six r cells prove that
// both last blanks were written.
TEST(PrintNumber, TrailingBlankIsWrittenEvenBeforeEndLine) {
  test::Harness h;
  h.console.set_colour(0, 7);
  h.console.print_number(std::int16_t{5});
  h.console.print_number(std::int16_t{-3});
  h.console.end_line();
  h.expect({.text = {" 5 -3                                   |",
                     "                                        |*24"},
            .attr = {"rrrrrr..................................|",
                     "........................................|*24"},
            .legend = {{'.', 0x07}, {'r', 0x70}},
            .cursor = {{2, 1}}});
}

// A target left of the cursor is reached on the next row, filled with blanks from column 1. After
// the 24 letters the cursor is in column 25, so a tab to 20 writes 19 blanks on row 2. Targets
// beyond the width become (n - 1) % 40 + 1: 47 means column 7, two blanks on from column 5, while
// 41 means column 1, which lies to the left and so needs a new row.
TEST(TabTo, MovesWithBlanksAndStartsANewRowWhenLeftOfTheCursor) {
  // The blanks tab_to writes show in the second colour.
  struct Case {
    const char* before;
    int n;
    const char* attr_row1;
    const char* attr_row2;
    int cursor_row, cursor_column;
  };
  const Case kCases[] = {
      {"PLAYER", 8, "......w.................................|",
       "........................................|", 1, 8},
      {"ABCDEFG", 9, ".......w................................|",
       "........................................|", 1, 9},
      {"ABCDEFGHIJKLMNOPQRSTUVWX", 20,
       "........................................|",
       "wwwwwwwwwwwwwwwwwww.....................|", 2, 20},
      {"ABCDE", 5, "........................................|",
       "wwww....................................|", 2, 5},
      // already there: nothing written
      {"ABCD", 5, "........................................|",
       "........................................|", 1, 5},
      // n below 1 counts as 1; beyond the width it wraps round
      {"ABCD", 0, "........................................|",
       "........................................|", 2, 1},
      {"ABCD", 41, "........................................|",
       "........................................|", 2, 1},
      {"ABCD", 47, "....ww..................................|",
       "........................................|", 1, 7},
      {"", 40, "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww.|",
       "........................................|", 1, 40},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.before) + " tab_to " + std::to_string(c.n));
    test::Harness h;
    h.console.print_text(c.before);
    // The colour changes between the text and the tab so that blanks written by tab_to, 0x47,
    // stand apart from cells that were blank from the start, 0x07.
    h.console.set_colour(7, 4);
    h.console.tab_to(c.n);
    std::string row1 = c.before;
    row1.resize(40, ' ');
    h.expect(
        {.text = {row1 + "|", "                                        |*24"},
         .attr = {c.attr_row1, c.attr_row2,
                  "........................................|*23"},
         .legend = {{'.', 0x07}, {'w', 0x47}},
         .cursor = {{c.cursor_row, c.cursor_column}},
         .last_row = 2});
  }
}

// The bottom of the scrolling part is row 24. Its new blank row takes the colours in force, 14 on
// 1 or 0x1E, while the rows that move up keep their own and row 25 stays where it is.
TEST(Scroll, NewLineOnRow24ScrollsRows1To24Only) {
  test::Harness h;
  test::label_rows(h.console);
  h.console.set_colour(14, 1);
  // Starting in column 10 shows that end_line also brings the cursor back to column 1.
  h.console.locate(24, 10);
  h.console.end_line();
  h.expect({.text = test::labelled_rows(
                2, 24,
                {"                                        |",
                 "ROW 25                                  |"}),
            .attr = {"........................................|*23",
                     "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb|",
                     "........................................|"},
            .legend = {{'.', 0x07}, {'b', 0x1E}},
            .cursor = {{24, 1}}});
}

// Filling the last cell has nowhere to move on to, so rows 1 to 24 scroll and the cursor goes to
// row 24. The Z stays in row 25, which doesn't take part in the scroll.
TEST(Scroll, WritingTheLastCellOfRow25ScrollsTheRowsAbove) {
  test::Harness h;
  test::label_rows(h.console);
  h.console.locate(25, 40);
  h.console.put_char('Z');
  h.expect({.text = test::labelled_rows(
                2, 24,
                {"                                        |",
                 "ROW 25                                 Z|"}),
            .cursor = {{24, 1}}});
}

// Clearing also sends the cursor home and colours the blanks: 7 on 1 gives 0x17 in all 25 rows,
// not the start-up 0x07.
TEST(ClearScreen, FillsEveryRowWithTheCurrentColours) {
  test::Harness h;
  test::label_rows(h.console);
  h.console.set_colour(7, 1);
  h.console.clear_screen();
  h.expect({.text = {"                                        |*25"},
            .attr = {"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb|*25"},
            .legend = {{'b', 0x17}},
            .cursor = {{1, 1}}});
}

// The low four bits of the foreground go to the low half of the byte, its bit of value 16 becomes
// 0x80, and the low three bits of the background go to bits 4 to 6. So 20 on 9 is 0x80 + 0x10 + 4
// = 0x94. An argument left out keeps the colour from the row before.
TEST(SetColour, AttributeByteFromTheColours) {
  struct Case {
    console::Opt foreground, background, border;
    std::uint8_t attribute;
  };
  // Each call starts from the colours the previous one left.
  const Case kCases[] = {
      {7, 0, 0, 0x07},    {7, 1, {}, 0x17},
      {17, 0, {}, 0x81},  // blinking blue
      {20, 9, {}, 0x94},  // background 9 shows as 1
      {31, 15, 15, 0xFF}, {15, 8, {}, 0x0F},
      {4, {}, {}, 0x04},  // background kept
      {{}, 2, {}, 0x24},  // foreground kept
      {22, {}, 3, 0xA6},  // blinking brown on green
  };
  // One harness serves the whole table, since rows with a missing colour depend on what the
  // earlier calls set. Inserting or reordering rows can change the expected bytes after them.
  test::Harness h;
  for (const Case& c : kCases) {
    h.console.set_colour(c.foreground, c.background, c.border);
    h.console.locate(1, 1);
    h.console.put_char('X');
    // The byte is read from a cell just written, so the test covers the path from set_colour
    // through put_char to the screen.
    EXPECT_EQ(h.console.screen().at(1, 1).attr, c.attribute)
        << c.foreground.value_or(-1) << " on " << c.background.value_or(-1);
  }
  EXPECT_EQ(h.console.border(), 3);
}

// Tab writes blanks up to the next stop, eight columns apart: from column 12 it fills 5 cells and
// lands in 17, and from 33 it fills 8 and wraps to the next row. Codes 28 and 29 move the cursor
// without writing, wrapping at the row ends, and 29 stays put at row 1, column 1. Codes 10 and 13
// both go to the start of the next row.
TEST(PutChar, ControlCodes) {
  struct Case {
    int row, column;
    std::uint8_t code;
    int cursor_row, cursor_column;
    int cells_written;  // in the new colour, from the start position
    int beeps;
  };
  const Case kCases[] = {
      {1, 5, 7, 1, 5, 0, 1},
      {1, 1, 9, 1, 9, 8, 0},
      {1, 9, 9, 1, 17, 8, 0},
      {1, 12, 9, 1, 17, 5, 0},
      {1, 33, 9, 2, 1, 8, 0},
      {1, 40, 9, 2, 1, 1, 0},
      {3, 7, 10, 4, 1, 0, 0},
      {3, 7, 13, 4, 1, 0, 0},
      {1, 5, 28, 1, 6, 0, 0},
      {1, 40, 28, 2, 1, 0, 0},
      {2, 5, 29, 2, 4, 0, 0},
      {2, 1, 29, 1, 40, 0, 0},
      {1, 1, 29, 1, 1, 0, 0},
      // every other code is a character
      {1, 40, 'A', 2, 1, 1, 0},
      {1, 5, 0, 1, 6, 1, 0},
      {1, 5, 8, 1, 6, 1, 0},
      {1, 5, 11, 1, 6, 1, 0},
      {1, 5, 27, 1, 6, 1, 0},
      {1, 5, 30, 1, 6, 1, 0},
      {1, 5, 255, 1, 6, 1, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE("code " + std::to_string(c.code) + " at " +
                 std::to_string(c.row) + "," + std::to_string(c.column));
    test::Harness h;
    h.console.set_colour(14, 1);
    h.console.locate(c.row, c.column);
    h.console.put_char(c.code);
    EXPECT_EQ(h.console.cursor_row(), c.cursor_row);
    EXPECT_EQ(h.console.cursor_column(), c.cursor_column);
    EXPECT_EQ(h.platform.beeps(), c.beeps);
    int written = 0;
    for (int r = 1; r <= 25; ++r) {
      for (int col = 1; col <= 40; ++col) {
        // Nothing was written in 14 on 1 before the tested call, so counting cells with 0x1E gives
        // exactly the cells that call wrote, blanks from a Tab included.
        written += h.console.screen().at(r, col).attr == 0x1E ? 1 : 0;
      }
    }
    EXPECT_EQ(written, c.cells_written);
    if (c.cells_written > 0) {
      // A Tab leaves blanks, not its own code, so its start cell must read 32.
      EXPECT_EQ(h.console.char_at(c.row, c.column), c.code == 9 ? 32 : c.code);
    }
  }
}

// Code 12 has a test of its own because it rewrites the whole screen and sends the cursor home,
// which the table of single-character codes can't express.
TEST(PutChar, FormFeedClearsTheScreen) {
  test::Harness h;
  h.console.print_text("GONE");
  h.console.set_colour(7, 1);
  h.console.locate(10, 10);
  h.console.put_char(12);
  h.expect({.text = {"                                        |*25"},
            .attr = {"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb|*25"},
            .legend = {{'b', 0x17}},
            .cursor = {{1, 1}}});
}

TEST(Locate, MovesAndShapesTheCursor) {
  test::Harness h;
  h.console.locate(5, 7);
  EXPECT_EQ(h.console.cursor(), (console::CursorState{5, 7, false, 6, 7}));
  // only the first scan line given: the last follows it
  h.console.locate({}, {}, 1, 2);
  EXPECT_EQ(h.console.cursor(), (console::CursorState{5, 7, true, 2, 2}));
  h.console.locate({}, 12, {}, {}, 9);
  EXPECT_EQ(h.console.cursor(), (console::CursorState{5, 12, true, 2, 9}));
  h.console.locate(25, 40, 0);
  EXPECT_EQ(h.console.cursor(), (console::CursorState{25, 40, false, 2, 9}));
}

// Codes above 127 must come back as positive numbers, here 232, and neither blinking nor a later
// colour change may affect them.
TEST(CharAt, ReadsTheCodeWhateverItsColours) {
  test::Harness h;
  h.console.set_colour(20, 3);
  h.console.locate(3, 20);
  h.console.put_char(232);
  h.console.set_colour(7, 0);
  // Column 39 is deliberate: a character in column 40 of row 25 would scroll the rows above and
  // carry the 232 from row 3 to row 2.
  h.console.locate(25, 39);
  h.console.put_char(15);
  EXPECT_EQ(h.console.char_at(3, 20), 232);
  EXPECT_EQ(h.console.char_at(25, 39), 15);
  EXPECT_EQ(h.console.char_at(3, 21), 32);
}

// Several rows put a good argument before the bad one to catch a half-applied call. If the
// foreground 7 were stored before background 16 was refused, the attribute would read 0x17 instead
// of 0x1E; likewise the row 1 in "column 41" must not move the cursor from row 3.
TEST(Console, BadArgumentsAreIllegalFunctionCalls) {
  struct Case {
    const char* what;
    std::function<void(Console&)> call;
    // Rows that need no special state leave this out and get a function that does nothing.
    std::function<void(Console&)> setup = [](Console&) {};
  };
  const auto key_line_on = [](Console& c) { c.show_key_line(true); };
  const Case kCases[] = {
      {"foreground 32", [](Console& c) { c.set_colour(32); }},
      {"foreground -1", [](Console& c) { c.set_colour(-1); }},
      {"background 16", [](Console& c) { c.set_colour(7, 16); }},
      {"border 16", [](Console& c) { c.set_colour(7, 0, 16); }},
      {"row 0", [](Console& c) { c.locate(0); }},
      {"row 26", [](Console& c) { c.locate(26); }},
      {"column 0", [](Console& c) { c.locate(1, 0); }},
      {"column 41", [](Console& c) { c.locate(1, 41); }},
      {"visible 2", [](Console& c) { c.locate({}, {}, 2); }},
      {"first line 32", [](Console& c) { c.locate({}, {}, {}, 32); }},
      {"last line -1", [](Console& c) { c.locate({}, {}, {}, {}, -1); }},
      {"row 25 under the key line", [](Console& c) { c.locate(25, 1); },
       key_line_on},
      {"char_at row 0", [](Console& c) { c.char_at(0, 1); }},
      {"char_at column 41", [](Console& c) { c.char_at(1, 41); }},
      {"char_at row 25 under the key line",
       [](Console& c) { c.char_at(25, 1); }, key_line_on},
      {"column 81 in 80 columns", [](Console& c) { c.locate(1, 81); },
       [](Console& c) { c.set_width(80); }},
      {"width 60", [](Console& c) { c.set_width(60); }},
      {"mode 3", [](Console& c) { c.set_mode(3); }},
      {"colour 2", [](Console& c) { c.set_mode(0, 2); }},
      {"page 8 in 40 columns", [](Console& c) { c.set_mode(0, 1, 8); }},
      {"shown page 4 in 80 columns", [](Console& c) { c.set_mode(0, 1, 0, 4); },
       [](Console& c) { c.set_width(80); }},
      {"page 1 in graphics", [](Console& c) { c.set_mode(1, 0, 1); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    test::Harness h;
    // Setup comes before the known colours and position, because it may change the width, which
    // clears the screen and homes the cursor.
    c.setup(h.console);
    h.console.set_colour(14, 1);
    h.console.locate(3, 4);
    try {
      c.call(h.console);
      // Reached when the call didn't throw. The failure is recorded and the test goes on, so the
      // state checks below still run.
      ADD_FAILURE() << "no error";
    } catch (const console::FatalError& e) {
      EXPECT_EQ(e.message(), "Illegal function call");
      EXPECT_EQ(e.kind(), console::FatalError::Kind::ERROR);
    }
    // a refused call changes nothing
    EXPECT_EQ(h.console.attribute(), 0x1E);
    EXPECT_EQ(h.console.cursor_row(), 3);
    EXPECT_EQ(h.console.cursor_column(), 4);
  }
}

// There are no checks on most of these calls: a refusal would throw and so fail the test. Pages
// run to 7 in 40 columns but to 3 in 80, and the change to 80 columns must work even while page 7
// is in use.
TEST(Console, ArgumentsAtTheEndsOfTheirRangesAreAccepted) {
  test::Harness h;
  h.console.set_colour(31, 15, 15);
  h.console.set_colour(0, 0, 0);
  // The first scan line may lie below the last one: 31 with 0 is accepted.
  h.console.locate(25, 40, 1, 31, 0);
  h.console.locate(1, 1, 0, 0, 31);
  EXPECT_EQ(h.console.char_at(25, 40), 32);
  h.console.set_mode(0, 1, 7, 7);
  h.console.set_width(80);
  h.console.locate(1, 80);
  EXPECT_EQ(h.console.char_at(25, 80), 32);
  h.console.set_mode(0, 1, 3, 3);
}

// Text and colours are set again before each change, so a change that failed to clear or reset
// would leave a letter or a byte such as 0x1E behind.
TEST(SetMode, ChangingTheModeClearsAndResetsTheColours) {
  test::Harness h;
  h.console.set_colour(14, 1, 3);
  h.console.print_text("OLD");
  // the start-up sequence: graphics, then text without colour, then colour
  h.console.set_mode(1, 0, 0, 0);
  EXPECT_EQ(h.console.width(), 40);
  EXPECT_EQ(h.console.attribute(), 0x07);
  h.console.set_colour(14, 1, 3);
  h.console.print_text("G");
  h.console.set_mode(0);
  EXPECT_EQ(h.console.screen().at(1, 1), (console::Cell{32, 0x07}));
  h.console.set_colour(14, 1, 3);
  h.console.print_text("T");
  // The mode number is 0 already and just the colour switch differs, yet this counts as a change
  // and clears too.
  h.console.set_mode(0, 1, 0, 0);
  EXPECT_EQ(h.console.foreground(), 7);
  EXPECT_EQ(h.console.background(), 0);
  EXPECT_EQ(h.console.border(), 0);
  h.expect({.text = {"                                        |*25"},
            .attr = {"........................................|*25"},
            .legend = {{'.', 0x07}},
            .cursor = {{1, 1}}});
}

// Repeating the current settings must not wipe the screen: the text, its colours and the cursor in
// column 5 all survive. The page change to 2 keeps them as well.
TEST(SetMode, SameModeOnlyChangesPagesAndSameWidthDoesNothing) {
  test::Harness h;
  h.console.set_colour(14, 1);
  h.console.print_text("KEPT");
  h.console.set_mode(0, 1, 0, 0);
  h.console.set_mode({}, {}, 2, 2);
  h.console.set_width(40);
  EXPECT_EQ(h.console.attribute(), 0x1E);
  EXPECT_EQ(h.console.width(), 40);
  h.expect({.text = {"KEPT                                    |",
                     "                                        |*24"},
            .attr = {"bbbb....................................|",
                     "........................................|*24"},
            .legend = {{'.', 0x07}, {'b', 0x1E}},
            .cursor = {{1, 5}}});
}

// Unlike a mode change, a width change keeps the colours, so the new blanks are 0x17 up to the
// corner at row 25, column 80.
TEST(SetWidth, OtherWidthClearsAndKeepsTheColours) {
  test::Harness h;
  h.console.set_colour(7, 1);
  h.console.locate(5, 5);
  h.console.print_text("GONE");
  h.console.set_width(80);
  EXPECT_EQ(h.console.width(), 80);
  EXPECT_EQ(h.console.attribute(), 0x17);
  EXPECT_EQ(h.console.cursor_row(), 1);
  EXPECT_EQ(h.console.cursor_column(), 1);
  EXPECT_EQ(h.console.screen().at(5, 5), (console::Cell{32, 0x17}));
  EXPECT_EQ(h.console.screen().at(25, 80), (console::Cell{32, 0x17}));
  // a row is now 80 cells long
  h.console.print_text(std::string(41, 'W'));
  // In 40 columns 41 characters would have wrapped to row 2; here they end in column 41 of row 1.
  EXPECT_EQ(h.console.cursor_row(), 1);
  EXPECT_EQ(h.console.cursor_column(), 42);
  // Graphics is 40 columns wide, so entering it from 80 also changes the width.
  h.console.set_mode(1);
  EXPECT_EQ(h.console.width(), 40);
}

// Turning the key line on must take the cursor out of row 25, where it stands after BOTTOM. With
// row 25 reserved, the X in the last cell of row 24 scrolls rows 1 to 24 and ends up in row 23.
TEST(ShowKeyLine, ReservesRow25WhichNeverScrolls) {
  test::Harness h;
  h.console.locate(25, 1);
  h.console.print_text("BOTTOM");
  h.console.show_key_line(true);
  EXPECT_LE(h.console.cursor_row(), 24);
  h.console.locate(24, 40);
  h.console.put_char('X');
  EXPECT_EQ(h.console.cursor_row(), 24);
  EXPECT_EQ(h.console.char_at(23, 40), 'X');
  h.console.show_key_line(false);
  // Row 25 can be reached again once the key line is off, and its text has outlasted both the key
  // line and the scroll.
  h.console.locate(25, 1);
  EXPECT_EQ(h.console.char_at(25, 1), 'B');
}

// Keys given with add_polled_keys are available at once and those from add_keys come after them,
// which is why w, added first, is read last. F1 never comes out of read_key: it becomes a game
// length request, and b is followed directly by c.
TEST(TypeAhead, KeysComeOutInTheOrderTypedAndADropKeepsOnlyABreak) {
  test::Harness h;
  h.platform.add_keys(test::keys("w"));
  h.platform.add_polled_keys(test::keys("ab<F1>c"));
  h.console.poll_keyboard();
  EXPECT_TRUE(h.console.game_length_request());
  EXPECT_EQ(h.console.read_key(), test::keys("a")[0]);
  // Keys polled while some are still waiting go behind them.
  h.platform.add_polled_keys(test::keys("d"));
  // This read finds b still waiting and the newly polled d must queue behind c, so the order stays
  // b, c, d.
  EXPECT_EQ(h.console.read_key(), test::keys("b")[0]);
  EXPECT_EQ(h.console.read_key(), test::keys("c")[0]);
  EXPECT_EQ(h.console.read_key(), test::keys("d")[0]);
  EXPECT_EQ(h.console.read_key(), test::keys("w")[0]);

  // A drop forgets what waits, all but a Ctrl-C, even one behind keys
  // already read.
  h.platform.add_polled_keys(test::keys("xy<C-C>z"));
  h.console.poll_keyboard();
  EXPECT_EQ(h.console.read_key(), test::keys("x")[0]);
  // At this point y, Ctrl-C and z wait. The drop removes y and z, so the next reads give the break
  // and then v.
  h.console.drop_typeahead();
  h.platform.add_keys(test::keys("v"));
  EXPECT_EQ(h.console.read_key(), test::keys("<C-C>")[0]);
  EXPECT_EQ(h.console.read_key(), test::keys("v")[0]);

  h.platform.add_polled_keys(test::keys("pq"));
  h.console.poll_keyboard();
  // With no break among the waiting keys the drop leaves nothing, and the next key read is the u
  // added afterwards.
  h.console.drop_typeahead();
  h.platform.add_keys(test::keys("u"));
  EXPECT_EQ(h.console.read_key(), test::keys("u")[0]);
}

}  // namespace
