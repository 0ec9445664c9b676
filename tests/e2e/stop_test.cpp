// Stopped and continued (Ctrl-Z at a shell's job, job control, `kill -TSTP`),
// the game gives the terminal back while it is stopped and afterwards shows
// exactly the screen it left, the line being typed included, in the same
// modes. A stop that the system discards (the game is the terminal's first
// process) changes nothing at all; there Ctrl-Z stays a key (safety_test).
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "e2e/game_session.hpp"
#include "e2e/tmux_driver.hpp"

namespace {

using e2e::GameSession;
using e2e::PaneCell;
using e2e::PaneScreen;
using e2e::Prompt;

class Stop : public e2e::FixedClockTest {};

// As a player sees them: a blank shows its ground only, whatever the
// colour it would have written in.
bool same_cell(const PaneCell& a, const PaneCell& b) {
  if (a.glyph == " " && b.glyph == " " && !a.reverse && !b.reverse) {
    return a.background == b.background && a.underline == b.underline;
  }
  return a.glyph == b.glyph && a.foreground == b.foreground &&
         a.background == b.background && a.bold == b.bold &&
         a.blink == b.blink && a.reverse == b.reverse &&
         a.underline == b.underline;
}

bool same_screen(const PaneScreen& a, const PaneScreen& b) {
  if (a.cursor_row != b.cursor_row || a.cursor_column != b.cursor_column ||
      a.cursor_visible != b.cursor_visible) {
    return false;
  }
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 40; ++column) {
      if (!same_cell(a.at(row, column), b.at(row, column))) {
        return false;
      }
    }
  }
  return true;
}

std::string describe(const PaneCell& cell) {
  return "\"" + cell.glyph + "\" " + std::to_string(cell.foreground) + "/" +
         std::to_string(cell.background) + (cell.bold ? " bold" : "") +
         (cell.blink ? " blink" : "") + (cell.reverse ? " reverse" : "") +
         (cell.underline ? " underline" : "");
}

// Where the screen is not the one before, for the failure message.
std::string differences(const PaneScreen& before, const PaneScreen& after) {
  std::string text;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 40; ++column) {
      const PaneCell& a = before.at(row, column);
      const PaneCell& b = after.at(row, column);
      if (!same_cell(a, b)) {
        text += "row " + std::to_string(row) + ", column " +
                std::to_string(column) + ": " + describe(a) + " then " +
                describe(b) + "\n";
      }
    }
  }
  return text + "before:\n" + before.dump() + "after:\n" + after.dump();
}

// Half an answer typed at the prompt, the cursor in the middle of it for a
// share amount; waits until the echo is on the screen.
void type_half_an_answer(GameSession& game, Prompt prompt) {
  const int column = game.last().cursor_column;
  if (prompt == Prompt::MOVE) {
    game.tmux().send_text(game.choose_move(false).answer().substr(0, 1));
  } else {
    game.tmux().send_text("10");
    game.tmux().send_keys({"Left"});
  }
  ASSERT_TRUE(game.tmux().wait_for([column](const PaneScreen& screen) {
    return screen.cursor_visible && screen.cursor_column == column + 1;
  })) << game.last().dump();
}

// Finishes the answer; the game goes on to another prompt.
void finish_the_answer(GameSession& game, Prompt prompt, char move_column) {
  if (prompt == Prompt::MOVE) {
    game.type_line(std::string(1, move_column));
  } else {
    game.type_line("");
  }
  game.wait_prompt();
}

void reach(GameSession& game, Prompt prompt) {
  game.start_two_player_game();
  if (prompt == Prompt::PURCHASE) {
    game.play_until(Prompt::PURCHASE);
  }
}

TEST_F(Stop, AStoppedJobContinuedShowsTheScreenItLeft) {
  for (const Prompt prompt : {Prompt::MOVE, Prompt::PURCHASE}) {
    SCOPED_TRACE(e2e::prompt_name(prompt));
    GameSession::Options options;
    options.job_control = true;
    GameSession game(options);
    reach(game, prompt);
    // Chosen before the echo hides a mark.
    const char move_column =
        prompt == Prompt::MOVE ? game.choose_move(false).answer()[1] : ' ';
    type_half_an_answer(game, prompt);
    const PaneScreen before = game.tmux().capture();
    const std::string modes = game.tmux().terminal_settings_now();

    kill(game.game_pid(), SIGTSTP);
    ASSERT_TRUE(game.tmux().wait_for_text("STOPPED 148")) << game.last().dump();
    // While stopped the terminal is the shell's: cooked, echoing, the
    // alternate screen left.
    EXPECT_FALSE(game.tmux().alternate_screen_on());
    const std::string stopped = game.tmux().terminal_settings_now();
    EXPECT_NE(stopped.find(" icanon"), std::string::npos) << stopped;
    EXPECT_NE(stopped.find(" echo "), std::string::npos) << stopped;

    game.tmux().send_keys({"Enter"});  // the shell continues it with fg
    EXPECT_TRUE(game.tmux().wait_for(
        [&before](const PaneScreen& screen) {
          return same_screen(before, screen);
        },
        std::chrono::seconds(5)))
        << differences(before, game.last());
    EXPECT_EQ(game.tmux().terminal_settings_now(), modes);
    EXPECT_TRUE(game.tmux().alternate_screen_on());
    finish_the_answer(game, prompt, move_column);
  }
}

// Ctrl-Z at an interactive shell's job stops it as the terminal's suspend
// key would, and `fg` brings back the screen it left.
TEST_F(Stop, CtrlZSuspendsAJobAndFgContinuesIt) {
  GameSession::Options options;
  options.interactive_shell = true;
  GameSession game(options);
  reach(game, Prompt::MOVE);
  const char move_column = game.choose_move(false).answer()[1];
  type_half_an_answer(game, Prompt::MOVE);
  const PaneScreen before = game.tmux().capture();

  game.tmux().send_keys({"C-z"});
  ASSERT_TRUE(game.tmux().wait_for([](const PaneScreen& screen) {
    return screen.contains("Stopped") && screen.contains("shell$ ");
  })) << game.last().dump();
  EXPECT_FALSE(game.tmux().alternate_screen_on());

  game.tmux().send_text("fg");
  game.tmux().send_keys({"Enter"});
  EXPECT_TRUE(game.tmux().wait_for(
      [&before](const PaneScreen& screen) {
        return same_screen(before, screen);
      },
      std::chrono::seconds(5)))
      << differences(before, game.last());
  EXPECT_TRUE(game.tmux().alternate_screen_on());
  // The answer goes on where it was.
  finish_the_answer(game, Prompt::MOVE, move_column);
  EXPECT_EQ(e2e::prompt_of(game.last()), Prompt::PURCHASE)
      << game.last().dump();
}

// Under a shell without job control the game's process group has no one
// to continue it, and the system discards the stop.
TEST_F(Stop, AStopThatCannotStopChangesNothing) {
  GameSession game;
  reach(game, Prompt::MOVE);
  const std::string move = game.choose_move(false).answer();
  type_half_an_answer(game, Prompt::MOVE);
  const PaneScreen before = game.tmux().capture();
  const std::string modes = game.tmux().terminal_settings_now();

  kill(game.game_pid(), SIGTSTP);
  // The rest of the answer shows where it belongs, on the screen as it was.
  game.tmux().send_text(move.substr(1));
  ASSERT_TRUE(game.tmux().wait_for([&before](const PaneScreen& screen) {
    return screen.cursor_column == before.cursor_column + 1;
  })) << game.last().dump();
  const PaneScreen after = game.last();
  // The echo in the typed letter's colours, the rest as before.
  EXPECT_EQ(after.at(before.cursor_row, before.cursor_column).glyph,
            move.substr(1));
  PaneScreen expected = before;
  expected.cells[static_cast<std::size_t>(before.cursor_row - 1)]
                [static_cast<std::size_t>(before.cursor_column - 1)] =
      after.at(before.cursor_row, before.cursor_column);
  expected.cursor_column = before.cursor_column + 1;
  EXPECT_TRUE(same_screen(expected, after)) << differences(expected, after);
  EXPECT_EQ(game.tmux().terminal_settings_now(), modes);
  // Enter is still the game's Enter.
  game.type_line("");
  game.wait_prompt();
}

}  // namespace
