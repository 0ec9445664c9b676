// The terminal front end on its own, through a small probe program that
// shows every key it receives, all glyphs and all colour combinations.
#include <gtest/gtest.h>

#include <csignal>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/cp437.hpp"
#include "console/utf8.hpp"
#include "e2e/tmux_driver.hpp"

namespace {

using e2e::PaneScreen;
using e2e::TmuxSession;

// Runs the probe in tmux panes and checks what the pane shows: keys going in, glyphs and colours
// coming out, the placing in larger or smaller panes, and the terminal left behind by a signal. A
// test fills in SessionOptions, passes them to start_probe and then takes turns sending input and
// waiting. The waits refresh the capture that last() hands out, so checks belong after a wait. The
// probe numbers the keys it receives, which lets a test tell a new key from the one before and
// notice one that was dropped or doubled.
class FrontEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!e2e::tmux_available()) {
      // A skip raised in SetUp keeps the test body from running, so the bodies need no check of
      // their own.
      GTEST_SKIP() << "tmux is not installed: the end-to-end tests need it";
    }
  }
  static std::unique_ptr<TmuxSession> start_probe(
      e2e::SessionOptions options = {}) {
    auto session =
        std::make_unique<TmuxSession>(NOVAROUTE_KEY_PROBE, std::move(options));
    // This must be an EXPECT: an ASSERT returns without a value and will not compile in a function
    // that returns a pointer. After a failed wait the caller still gets the session and carries
    // on.
    EXPECT_TRUE(session->wait_for_text("KEY PROBE")) << session->last().dump();
    return session;
  }
};

TEST_F(FrontEnd, EveryEditingKeyArrivesInEveryTerminalType) {
  struct Case {
    std::vector<std::string> keys;  // what tmux is told to press
    // True sends the first entry as typed text, false sends the entries as tmux key names.
    bool literal;
    std::string label;  // what the probe received
  };
  // Enter must arrive as 13 and C-j as 10, so carriage return and line feed stay apart, while
  // BSpace and C-h share 8. Accented and Greek letters arrive as their code page 437 number, é as
  // 130; ã has no place in that page and comes as OTHER.
  const std::vector<Case> cases = {
      {{"Enter"}, false, "#13"},
      {{"BSpace"}, false, "#8"},
      {{"C-h"}, false, "#8"},
      {{"DC"}, false, "DELETE"},
      {{"IC"}, false, "INSERT"},
      {{"End"}, false, "END"},
      {{"C-End"}, false, "CTRL_END"},
      {{"Home"}, false, "HOME"},
      {{"C-Home"}, false, "CTRL_HOME"},
      {{"Left"}, false, "LEFT"},
      {{"Right"}, false, "RIGHT"},
      {{"Up"}, false, "UP"},
      {{"Down"}, false, "DOWN"},
      {{"C-Left"}, false, "CTRL_LEFT"},
      {{"C-Right"}, false, "CTRL_RIGHT"},
      {{"Escape"}, false, "#27"},
      {{"Tab"}, false, "#9"},
      {{"C-c"}, false, "#3"},
      {{"C-e"}, false, "#5"},
      {{"C-j"}, false, "#10"},
      {{"F1"}, false, "F1"},
      {{"F2"}, false, "F2"},
      {{"F5"}, false, "F5"},
      {{"F10"}, false, "F10"},
      {{"F12"}, false, "F12"},
      {{"PPage"}, false, "PAGE_UP"},
      {{"é"}, true, "#130"},
      {{"Φ"}, true, "#232"},
      // the pictures of control codes are characters, not those controls
      {{"☺"}, true, "glyph 1"},
      {{"♥"}, true, "glyph 3"},
      {{"♪"}, true, "glyph 13"},
      {{"⌂"}, true, "glyph 127"},
      {{"x"}, true, "#120"},
      {{"ã"}, true, "OTHER"},
  };
  for (const std::string term :
       {"tmux-256color", "xterm-256color", "linux", "screen-256color"}) {
    SCOPED_TRACE(term);
    e2e::SessionOptions options;
    options.term = term;
    auto probe = start_probe(options);
    int count = 0;
    for (const auto& c : cases) {
      if (c.literal) {
        probe->send_text(c.keys.front());
      } else {
        probe->send_keys(c.keys);
      }
      // The count goes up before the wait, and the lambda below reads the new value: the first
      // case expects "1 #13" and waits for "1 ". The space after the number keeps 1 from matching
      // 10.
      const std::string expected = std::to_string(++count) + " " + c.label;
      EXPECT_TRUE(probe->wait_for([&](const PaneScreen& screen) {
        return screen.row_trimmed(3).starts_with(std::to_string(count) + " ");
      })) << c.keys.front();
      EXPECT_EQ(probe->last().row_trimmed(3), expected) << c.keys.front();
      // A key that arrived as two events, or as none, would shift the number of all later cases.
      // Taking over the number on the screen confines the failure to one key: after "7 LEFT" the
      // next case waits for "8 ".
      if (probe->last().row_trimmed(3) != expected) {
        // Resynchronise the count with what arrived.
        count = std::stoi(probe->last().row_trimmed(3));
      }
    }
  }
}

TEST_F(FrontEnd, GlyphsAndColoursShowAsTheAttributeSays) {
  for (const std::string term : {"tmux-256color", "xterm-256color", "linux"}) {
    SCOPED_TRACE(term);
    e2e::SessionOptions options;
    options.term = term;
    auto probe = start_probe(options);
    // The title can show before the rest is drawn: wait for the last cell.
    EXPECT_TRUE(probe->wait_for([](const PaneScreen& shown) {
      // Row 25, column 16 is the end of the colour grid: background 7 (18 + 7) with foreground 15
      // (1 + 15).
      const auto& last = shown.at(25, 16);
      return last.glyph == "X" && e2e::pc_colour(last.background) == 7;
    })) << probe->last().dump();
    const PaneScreen& screen = probe->last();
    for (int code = 0; code < 256; ++code) {
      // The glyphs fill eight rows of 32 from row 9: code 65 stands at row 9 + 2, column 1 + 1.
      const auto& cell = screen.at(9 + code / 32, 1 + code % 32);
      EXPECT_EQ(cell.glyph, console::utf8(console::CP437_TO_UNICODE[code]))
          << "code " << code;
    }
    for (int background = 0; background < 8; ++background) {
      for (int foreground = 0; foreground < 16; ++foreground) {
        // One row for a background, one column for a foreground, both counted from 0 while the
        // screen counts from 1.
        const auto& cell = screen.at(18 + background, 1 + foreground);
        EXPECT_EQ(cell.glyph, "X");
        EXPECT_EQ(e2e::pc_foreground(cell), foreground)
            << foreground << " on " << background;
        EXPECT_EQ(e2e::pc_colour(cell.background), background)
            << foreground << " on " << background;
        // Only the row of background 7 may blink; the other seven must stay steady.
        EXPECT_EQ(cell.blink, background == 7)
            << foreground << " on " << background;
        EXPECT_FALSE(cell.reverse);
      }
    }
    // The 256-colour palette gives brown and grey their own entries.
    if (term != "linux") {
      // Columns 7 and 9 hold foregrounds 6 and 8 on black. An index of 16 or more lies past the
      // sixteen basic colours, so neither shade may be made from a basic colour plus bold.
      EXPECT_FALSE(screen.at(18, 7).bold);
      EXPECT_FALSE(screen.at(18, 9).bold);
      EXPECT_GE(screen.at(18, 7).foreground, 16);
    }
  }
}

TEST_F(FrontEnd, ALargerTerminalShowsTheScreenCentredInTheBorderColour) {
  e2e::SessionOptions options;
  options.args = {"border", "4"};
  options.width = 50;
  options.height = 31;
  auto probe = start_probe(options);
  const PaneScreen& screen = probe->last();
  // 10 spare columns and 6 spare rows: 5 columns left, 3 rows above.
  EXPECT_EQ(screen.row_text(4).substr(5, 9), "KEY PROBE");
  // The first X of the colour grid, at row 18, column 1 of the probe's own screen, moved by 3 rows
  // and 5 columns.
  EXPECT_EQ(screen.at(21, 6).glyph, "X");
  // The 40 x 25 screen covers rows 4 to 28 and columns 6 to 45. Besides outlying cells, these
  // include the cells touching it on the left (4,5), on the right (4,46) and below (29,6), where
  // an offset wrong by one would show.
  for (const auto& [row, column] : {std::pair{1, 1},
                                    {3, 50},
                                    {4, 5},
                                    {4, 46},
                                    {29, 6},
                                    {31, 50},
                                    {15, 1}}) {
    EXPECT_EQ(e2e::pc_colour(screen.at(row, column).background), 4)
        << "row " << row << ", column " << column;
    EXPECT_EQ(screen.at(row, column).glyph, " ");
  }
  // The first and last columns inside the screen keep their black background, so the border does
  // not spill over them.
  EXPECT_EQ(e2e::pc_colour(screen.at(4, 6).background), 0);
  EXPECT_EQ(e2e::pc_colour(screen.at(4, 45).background), 0);
}

TEST_F(FrontEnd, ATooSmallTerminalAsksForRoomAndAResizeRestoresAll) {
  e2e::SessionOptions options;
  options.args = {"cursor"};
  auto probe = start_probe(options);
  probe->send_keys({"F3"});
  ASSERT_TRUE(probe->wait_for_text("1 F3"));
  // A copy, to compare with the screen after the resizes.
  const PaneScreen before = probe->last();

  // A line short would do but that the probe writes on row 25.
  for (const auto& [width, height] : {std::pair{39, 25}, {40, 24}, {20, 10}}) {
    probe->resize(width, height);
    EXPECT_TRUE(probe->wait_for([](const PaneScreen& screen) {
      // Both conditions matter: the request for room must be there and the old picture gone.
      return screen.contains("40 x 25") && !screen.contains("KEY PROBE");
    })) << width
        << " x " << height << "\n"
        << probe->last().dump();
    EXPECT_FALSE(probe->last().cursor_visible);
  }
  // Keys typed meanwhile are not taken.
  probe->send_keys({"F4"});
  // F4 has to be read while the pane is still too small. Left in the queue, it could be taken
  // after the resize and counted as key 2.
  ASSERT_TRUE(probe->wait_until_input_read());
  probe->resize(40, 25);
  // The cursor comes back last, once the screen is drawn.
  ASSERT_TRUE(probe->wait_for([](const PaneScreen& screen) {
    return screen.contains("KEY PROBE") && screen.cursor_visible;
  })) << probe->last().dump();
  const PaneScreen after = probe->last();
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(after.row_text(row), before.row_text(row)) << "row " << row;
    for (int column = 1; column <= 40; ++column) {
      const auto& a = after.at(row, column);
      const auto& b = before.at(row, column);
      // The row text above compares the glyphs only, so colours, bold and blink are compared cell
      // by cell.
      EXPECT_TRUE(a.foreground == b.foreground &&
                  a.background == b.background && a.bold == b.bold &&
                  a.blink == b.blink)
          << "row " << row << ", column " << column;
    }
  }
  EXPECT_EQ(after.cursor_row, 3);
  EXPECT_EQ(after.cursor_column, 1);
  EXPECT_TRUE(after.cursor_visible);
  probe->send_keys({"F5"});
  // F3 was key 1, so the number 2 here also proves that F4 was dropped.
  EXPECT_TRUE(probe->wait_for_text("2 F5")) << probe->last().dump();
}

TEST_F(FrontEnd, EndingSignalsLeaveASaneTerminal) {
  for (const auto& [signal_number, name] : {std::pair{SIGTERM, "SIGTERM"},
                                            {SIGHUP, "SIGHUP"},
                                            {SIGINT, "SIGINT"}}) {
    SCOPED_TRACE(name);
    e2e::SessionOptions options;
    options.args = {"cursor"};
    options.check_terminal_after_exit = true;
    // The signal ends the probe, so each one needs a session of its own.
    auto probe = start_probe(options);
    probe->send_keys({"IC"});  // insert shape
    ASSERT_TRUE(probe->wait_for_text("1 INSERT"));
    probe->signal(signal_number);
    const std::string settings = probe->terminal_settings_after_exit();
    ASSERT_FALSE(settings.empty()) << probe->last().dump();
    std::istringstream words(settings);
    // Whole words are compared because a setting that is off is printed with a minus: "-icanon"
    // contains "icanon" but is a different word.
    const std::set<std::string> flags{std::istream_iterator<std::string>(words),
                                      std::istream_iterator<std::string>()};
    // Line input, echo, carriage return to newline, signal keys and output processing: a shell
    // needs these back after a program that read single keys.
    for (const char* flag : {"icanon", "echo", "icrnl", "isig", "opost"}) {
      EXPECT_TRUE(flags.contains(flag)) << flag << " is off:\n" << settings;
    }
    // The shell convention for death by a signal: SIGTERM is 15 and gives 143, SIGHUP 129, SIGINT
    // 130.
    EXPECT_EQ(probe->wait_for_exit(), 128 + signal_number);
    // Back on the normal screen, cursor shown.
    EXPECT_FALSE(probe->last().contains("KEY PROBE"));
    EXPECT_TRUE(probe->last().cursor_visible);
  }
}

}  // namespace
