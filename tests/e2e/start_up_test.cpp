// The real program as a player starts it: the first question on a cleared
// 40 x 25 screen, whatever the terminal's size and type.
#include <gtest/gtest.h>

#include <string>

#include "e2e/tmux_driver.hpp"

namespace {

using e2e::PaneScreen;
using e2e::TmuxSession;

constexpr std::string_view FIRST_QUESTION = "HOW MANY PLAYERS (2-4)? ";

class StartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!e2e::tmux_available()) {
      GTEST_SKIP() << "tmux is not installed: the end-to-end tests need it";
    }
  }
};

bool asks_first_question(const PaneScreen& screen, int top = 1, int left = 1) {
  return screen.cursor_visible && screen.cursor_row == top &&
         screen.cursor_column ==
             left + static_cast<int>(FIRST_QUESTION.size()) &&
         screen.row_text(top).find(FIRST_QUESTION) ==
             static_cast<std::size_t>(left - 1);
}

// Every cell of the game's screen blank but the question, all in 7 on 0:
// what differs, or nothing.
std::string start_up_screen_faults(const PaneScreen& screen,
                                   int top = 1,
                                   int left = 1) {
  std::string faults;
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 40; ++column) {
      if (top + row > screen.height || left + column > screen.width) {
        return "the screen does not fit the pane";
      }
      const auto& cell = screen.at(top + row, left + column);
      const bool question =
          row == 0 && column < static_cast<int>(FIRST_QUESTION.size());
      const std::string where = "row " + std::to_string(row + 1) + ", column " +
                                std::to_string(column + 1);
      if (cell.glyph != (question ? std::string(1, FIRST_QUESTION[column])
                                  : std::string(" "))) {
        faults += where + ": \"" + cell.glyph + "\"\n";
      }
      if (e2e::pc_colour(cell.background) != 0) {
        faults += where + ": background " +
                  std::to_string(e2e::pc_colour(cell.background)) + "\n";
      }
      if (question && (e2e::pc_foreground(cell) != 7 || cell.blink ||
                       cell.reverse || cell.underline)) {
        faults += where + ": not plain light grey\n";
      }
    }
  }
  return faults;
}

void expect_start_up_screen(const PaneScreen& screen,
                            int top = 1,
                            int left = 1) {
  EXPECT_EQ(start_up_screen_faults(screen, top, left), "") << screen.dump();
}

TEST_F(StartUp, AsksForThePlayersOnAClearedScreen) {
  for (const std::string term : {"tmux-256color", "xterm-256color", "linux"}) {
    SCOPED_TRACE(term);
    e2e::SessionOptions options;
    options.term = term;
    TmuxSession game(NOVAROUTE_BINARY, options);
    ASSERT_TRUE(game.wait_for([](const PaneScreen& screen) {
      return asks_first_question(screen);
    })) << game.last().dump();
    expect_start_up_screen(game.last());
    // Ctrl-C at the first question ends the program with an error status.
    game.send_keys({"C-c"});
    EXPECT_EQ(game.wait_for_exit(), 1);
  }
}

TEST_F(StartUp, AnEmptyTerminalTypeIsSaidSo) {
  e2e::SessionOptions options;
  options.env = {{"TERM", ""}};  // after the session's own TERM
  // The pane stays open after the exit, so the message stays readable.
  options.check_terminal_after_exit = true;
  TmuxSession game(NOVAROUTE_BINARY, options);
  EXPECT_EQ(game.wait_for_exit(), 1);
  EXPECT_TRUE(game.wait_for_text("novaroute: TERM is not set"))
      << game.last().dump();
}

TEST_F(StartUp, ALargerTerminalCentresTheScreenInTheBorderColour) {
  e2e::SessionOptions options;
  options.width = 60;
  options.height = 29;
  TmuxSession game(NOVAROUTE_BINARY, options);
  // 20 spare columns and 4 spare rows: 10 to the left, 2 above.
  ASSERT_TRUE(game.wait_for([](const PaneScreen& screen) {
    return asks_first_question(screen, 3, 11);
  })) << game.last().dump();
  expect_start_up_screen(game.last(), 3, 11);
  for (const auto& [row, column] :
       {std::pair{1, 1}, {2, 60}, {3, 10}, {3, 51}, {28, 30}, {29, 1}}) {
    EXPECT_EQ(e2e::pc_colour(game.last().at(row, column).background), 0)
        << "row " << row << ", column " << column;
    EXPECT_EQ(game.last().at(row, column).glyph, " ");
  }
}

TEST_F(StartUp, ATooSmallTerminalWaitsUntilItIsLargeEnough) {
  e2e::SessionOptions options;
  options.width = 30;
  options.height = 20;
  TmuxSession game(NOVAROUTE_BINARY, options);
  // The message and the hidden cursor may reach tmux in separate writes.
  ASSERT_TRUE(game.wait_for([](const PaneScreen& screen) {
    return screen.contains("40 x 24") && !screen.cursor_visible;
  })) << game.last().dump();
  EXPECT_FALSE(game.last().contains("PLAYERS"));
  // Typed unseen, so not taken.
  game.send_text("3");
  game.send_keys({"Enter"});

  game.resize(39, 24);
  ASSERT_TRUE(game.wait_for([](const PaneScreen& screen) {
    return screen.height == 24 && screen.contains("40 x 24");
  })) << game.last().dump();

  // A line short is enough: the game's last row stays blank.
  game.resize(40, 24);
  ASSERT_TRUE(game.wait_for([](const PaneScreen& screen) {
    return screen.height == 24 && asks_first_question(screen);
  })) << game.last().dump();

  game.resize(40, 25);
  ASSERT_TRUE(game.wait_for([](const PaneScreen& screen) {
    return start_up_screen_faults(screen).empty();
  })) << start_up_screen_faults(game.last());

  // And the game goes on from there.
  game.send_text("2");
  game.send_keys({"Enter"});
  EXPECT_TRUE(game.wait_for_text("WHAT IS YOUR NAME? ")) << game.last().dump();
  EXPECT_TRUE(game.last().contains("* N * O * V * A * R * O * U * T * E *"));
}

}  // namespace
