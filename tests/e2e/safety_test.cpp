// The terminal is given back sane however the game ends: ending signals and
// Ctrl-C at every kind of prompt, and the normal end. Control codes in a
// name show as glyphs, and a resize in the middle of a turn loses nothing.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "e2e/game_session.hpp"
#include "e2e/tmux_driver.hpp"

namespace {

using e2e::expect_sane_terminal;
using e2e::GameSession;
using e2e::PaneScreen;
using e2e::Prompt;

void skip_without_tools() {
  if (!e2e::tmux_available()) {
    GTEST_SKIP() << "tmux is not installed: the end-to-end tests need it";
  }
  if (!e2e::faketime_available()) {
    GTEST_SKIP()
        << "libfaketime is not installed: the game needs a fixed clock";
  }
}

// Brings a new game to the prompt.
void reach(GameSession& game, Prompt prompt) {
  game.expect_prompt(Prompt::PLAYERS);
  if (prompt == Prompt::PLAYERS) {
    return;
  }
  game.type_line("2");
  game.expect_prompt(Prompt::NAME);
  if (prompt == Prompt::NAME) {
    return;
  }
  game.type_line("ANN");
  game.expect_prompt(Prompt::NAME);
  game.type_line("BOB");
  game.expect_prompt(Prompt::MOVE);
  switch (prompt) {
    case Prompt::MOVE:
      return;
    case Prompt::PURCHASE:
      game.play_until(Prompt::PURCHASE);
      return;
    case Prompt::MAXIMUM:
      // An empty answer is a line too: the dialogue opens after it.
      game.send_keys({"F1"});
      game.type_line("");
      game.expect_prompt(Prompt::MAXIMUM);
      return;
    case Prompt::ANOTHER_GAME:
      game.send_keys({"F1"});
      game.type_line("");
      game.expect_prompt(Prompt::MAXIMUM);
      game.type_line("1");
      game.expect_prompt(Prompt::MOVE);
      game.play_until(Prompt::ANOTHER_GAME);
      return;
    default:
      return;
  }
}

enum class Ending { SIGTERM_SIGNAL, SIGHUP_SIGNAL, SIGINT_SIGNAL, CTRL_C };

const char* ending_name(Ending ending) {
  switch (ending) {
    case Ending::SIGTERM_SIGNAL:
      return "SIGTERM";
    case Ending::SIGHUP_SIGNAL:
      return "SIGHUP";
    case Ending::SIGINT_SIGNAL:
      return "SIGINT";
    case Ending::CTRL_C:
      return "CtrlC";
  }
  return "?";
}

void PrintTo(Ending ending, std::ostream* out) {
  *out << ending_name(ending);
}

class EndedAtAPrompt
    : public ::testing::TestWithParam<std::tuple<Prompt, Ending>> {
 protected:
  void SetUp() override { skip_without_tools(); }
};

// The linux terminal type has no alternate screen, so nothing but the game
// itself can put the colours back.
TEST_P(EndedAtAPrompt, LeavesASaneTerminal) {
  const auto [prompt, ending] = GetParam();
  GameSession::Options options;
  options.term = "linux";
  GameSession game(options);
  reach(game, prompt);

  switch (ending) {
    case Ending::SIGTERM_SIGNAL:
      kill(game.game_pid(), SIGTERM);
      expect_sane_terminal(game, 128 + SIGTERM);
      break;
    case Ending::SIGHUP_SIGNAL:
      kill(game.game_pid(), SIGHUP);
      expect_sane_terminal(game, 128 + SIGHUP);
      break;
    case Ending::SIGINT_SIGNAL:
      kill(game.game_pid(), SIGINT);
      expect_sane_terminal(game, 128 + SIGINT);
      break;
    case Ending::CTRL_C: {
      // A break ends the program as an error does.
      game.send_keys({"C-c"});
      expect_sane_terminal(game, 1);
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryPrompt,
    EndedAtAPrompt,
    ::testing::Combine(::testing::Values(Prompt::PLAYERS,
                                         Prompt::NAME,
                                         Prompt::MOVE,
                                         Prompt::PURCHASE,
                                         Prompt::MAXIMUM,
                                         Prompt::ANOTHER_GAME),
                       ::testing::Values(Ending::SIGTERM_SIGNAL,
                                         Ending::SIGHUP_SIGNAL,
                                         Ending::SIGINT_SIGNAL,
                                         Ending::CTRL_C)),
    [](const auto& test_info) {
      std::string name = e2e::prompt_name(std::get<0>(test_info.param));
      for (char& c : name) {
        if (c == ' ') {
          c = '_';
        }
      }
      return name + "_" + ending_name(std::get<1>(test_info.param));
    });

class Safety : public ::testing::Test {
 protected:
  void SetUp() override { skip_without_tools(); }
};

// Signals that end the program by default, beyond the three it waits for:
// they end it at once, with their own status, after the terminal is back
// (modes, colours, cursor, the alternate screen left).
TEST_F(Safety, EveryOtherEndingSignalLeavesASaneTerminal) {
  // No core files from the signals that dump one.
  const rlimit no_core = {0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  for (const int signal_number : {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE,
                                  SIGVTALRM, SIGXCPU, SIGXFSZ}) {
    SCOPED_TRACE(strsignal(signal_number));
    GameSession game;
    reach(game, Prompt::NAME);
    kill(game.game_pid(), signal_number);
    ASSERT_TRUE(game.tmux().wait_for_text("AFTER ")) << game.last().dump();
    EXPECT_FALSE(game.tmux().alternate_screen_on());
    expect_sane_terminal(game, 128 + signal_number);
  }
}

TEST_F(Safety, TheNormalEndLeavesASaneTerminal) {
  for (const std::string term : {"tmux-256color", "linux"}) {
    SCOPED_TRACE(term);
    GameSession::Options options;
    options.term = term;
    GameSession game(options);
    reach(game, Prompt::ANOTHER_GAME);
    game.type_line("N");
    expect_sane_terminal(game, 0);
  }
}

TEST_F(Safety, ControlCodesInANameShowAsGlyphsAndChangeNothingElse) {
  GameSession game;
  game.expect_prompt(Prompt::PLAYERS);
  game.type_line("2");
  game.expect_prompt(Prompt::NAME);
  // Esc wipes what was typed before it; the rest are stored as typed:
  // Ctrl-A, Ctrl-G (BEL), Ctrl-D, Ctrl-T, Ctrl-V, Ctrl-Z, Ctrl-W, Ctrl-X.
  game.send_keys({"Q", "W", "Escape", "C-a", "C-g", "C-d", "C-t", "C-v", "C-z",
                  "C-w", "C-x"});
  game.type_line("");
  game.expect_prompt(Prompt::NAME);
  // The echo shows every glyph; printed again, the BEL beeps instead of
  // taking a cell, and the name keeps its first seven characters.
  const std::vector<std::string> rows = {
      "",
      "",
      "* N * O * V * A * R * O * U * T * E *",
      "",
      "",
      "PLAYER  1 WHAT IS YOUR NAME? ☺•♦¶▬→↨↑",
      " HI, ☺♦¶▬→↨",
      "PLAYER  2 WHAT IS YOUR NAME?",
  };
  const PaneScreen& screen = game.last();
  for (int row = 1; row <= 25; ++row) {
    const std::string expected =
        row <= static_cast<int>(rows.size()) ? rows[row - 1] : "";
    EXPECT_EQ(screen.row_trimmed(row), expected) << "row " << row;
  }
  EXPECT_EQ(screen.cursor_row, 8);
  EXPECT_EQ(screen.cursor_column, 30);
  // The name in player 1's colour, blue on black.
  for (int column = 6; column <= 11; ++column) {
    EXPECT_EQ(e2e::pc_foreground(screen.at(7, column)), 1) << column;
    EXPECT_EQ(e2e::pc_colour(screen.at(7, column).background), 0) << column;
  }

  // Player 2 moves first in this galaxy; on player 1's turn screen the name
  // line holds the same six glyphs.
  game.type_line("BOB");
  game.expect_prompt(Prompt::MOVE);
  ASSERT_EQ(game.last().row_trimmed(22), "BOB M=MAP, S=STK, T=TOT");
  game.type_line(game.choose_move(false).answer());
  game.wait_prompt();
  game.play_until(Prompt::MOVE);
  const PaneScreen& turn = game.last();
  EXPECT_EQ(turn.row_trimmed(21), "");
  EXPECT_EQ(turn.row_trimmed(22), "☺♦¶▬→↨ M=MAP, S=STK, T=TOT");
  EXPECT_EQ(turn.row_trimmed(23), "WHAT IS YOUR MOVE?");
  EXPECT_EQ(turn.row_trimmed(24), "");
  EXPECT_EQ(turn.row_trimmed(25), "");
}

TEST_F(Safety, AResizeInTheMiddleOfATurnLosesNothing) {
  GameSession game;
  game.start_two_player_game();
  const e2e::MapSquare move = game.choose_move(false);
  // Half an answer typed: the row digit.
  game.send_keys({move.answer().substr(0, 1)});
  ASSERT_TRUE(game.tmux().wait_for([](const PaneScreen& screen) {
    return screen.cursor_column == 21;
  })) << game.last().dump();
  const PaneScreen before = game.last();

  game.tmux().resize(30, 20);
  ASSERT_TRUE(game.tmux().wait_for_text("40 x 24")) << game.last().dump();
  game.tmux().resize(40, 25);
  ASSERT_TRUE(game.tmux().wait_for([&before](const PaneScreen& screen) {
    return screen.row_text(1) == before.row_text(1) && screen.cursor_visible;
  })) << game.last().dump();
  const PaneScreen after = game.last();
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(after.row_text(row), before.row_text(row)) << "row " << row;
    for (int column = 1; column <= 40; ++column) {
      const e2e::PaneCell& a = after.at(row, column);
      const e2e::PaneCell& b = before.at(row, column);
      EXPECT_TRUE(a.foreground == b.foreground &&
                  a.background == b.background && a.bold == b.bold &&
                  a.blink == b.blink && a.reverse == b.reverse)
          << "row " << row << ", column " << column;
    }
  }
  EXPECT_EQ(after.cursor_row, before.cursor_row);
  EXPECT_EQ(after.cursor_column, before.cursor_column);

  // The half-typed answer is still there: the letter completes the move.
  game.type_line(move.answer().substr(1));
  const Prompt next = game.wait_prompt();
  EXPECT_TRUE(next == Prompt::PURCHASE || next == Prompt::MOVE);
  if (next == Prompt::MOVE) {
    EXPECT_NE(game.last().row_text(1).find("Move 1"), std::string::npos)
        << game.last().dump();
  }
}

}  // namespace
