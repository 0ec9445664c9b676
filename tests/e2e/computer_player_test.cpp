// One person against one computer player, in the real program in tmux with
// a fixed clock: the computer types its name and its answers on the screen,
// and the person's F1 in the computer's turn opens the game-length box for
// the person to answer.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/game_session.hpp"
#include "e2e/tmux_driver.hpp"

namespace {

using e2e::GameSession;
using e2e::PaneScreen;
using e2e::Prompt;

class ComputerPlayer : public e2e::FixedClockTest {};

// Whose turn the screen shows: the name at the start of the turn screen's
// name line or of the purchase's cash line.
std::string mover(const PaneScreen& screen, Prompt prompt) {
  const std::string line = screen.row_trimmed(prompt == Prompt::MOVE ? 22 : 21);
  return line.substr(0, line.find(' '));
}

// The computer's typing keeps changing the screen, so the person waits for
// the prompts that are the person's own rather than for a still screen.
TEST_F(ComputerPlayer, OnePersonPlaysAgainstTheComputerToTheStandings) {
  GameSession::Options options;
  options.arguments = {"--computer", "1", "--pace", "100"};
  GameSession game(options);
  game.expect_prompt(Prompt::PLAYERS);
  game.type_line("2");
  game.expect_prompt(Prompt::NAME);
  game.type_line("ANN");
  // The second seat's name is typed by the computer.
  ASSERT_TRUE(game.tmux().wait_for_text("HI, ORION")) << game.last().dump();

  bool pressed_f1 = false;
  bool box_shown = false;
  std::string answered;
  for (int guard = 0; guard < 200; ++guard) {
    std::optional<Prompt> prompt;
    const bool found = game.tmux().wait_for(
        [&](const PaneScreen& screen) {
          if (screen.dump() == answered) {
            return false;
          }
          prompt = e2e::prompt_of(screen);
          if (!pressed_f1 && !prompt &&
              screen.row_text(1).find("MAP OF THE GALAXY") !=
                  std::string::npos &&
              mover(screen, Prompt::MOVE) == "ORION") {
            return true;  // the computer's turn screen
          }
          if (!prompt || *prompt == Prompt::PLAYERS ||
              *prompt == Prompt::NAME) {
            return false;
          }
          return *prompt == Prompt::MAXIMUM ||
                 *prompt == Prompt::ANOTHER_GAME ||
                 mover(screen, *prompt) == "ANN";
        },
        std::chrono::seconds(30));
    ASSERT_TRUE(found) << game.last().dump();
    const PaneScreen screen = game.last();
    if (!prompt) {
      // F1 while the computer types its move: the box follows the move.
      const std::vector<e2e::MapSquare> offered = e2e::marked_squares(screen);
      game.send_keys({"F1"});
      pressed_f1 = true;
      ASSERT_TRUE(game.tmux().wait_for([&offered](const PaneScreen& now) {
        for (const e2e::MapSquare& square : offered) {
          if (now.contains("WHAT IS YOUR MOVE? " + square.answer())) {
            return true;
          }
        }
        return false;
      })) << "the computer typed no offered square\n"
          << game.last().dump();
      continue;
    }
    if (*prompt == Prompt::ANOTHER_GAME) {
      break;
    }
    answered = screen.dump();
    if (*prompt == Prompt::MAXIMUM) {
      box_shown = true;
      game.type_line("4");
    } else {
      game.type_line(*prompt == Prompt::MOVE ? game.choose_move(true).answer()
                                             : "");
    }
  }
  ASSERT_TRUE(box_shown);

  const PaneScreen& standings = game.last();
  EXPECT_EQ(standings.row_trimmed(4), "         THE GAME IS OVER -");
  EXPECT_EQ(standings.row_text(9).substr(0, 9), "ANN     $");
  EXPECT_EQ(standings.row_text(10).substr(0, 9), "ORION   $");
  EXPECT_EQ(standings.row_trimmed(11), "ANOTHER GAME?");
  game.type_line("N");
  e2e::expect_sane_terminal(game, 0);
}

// The process is gone, or ended and not yet reaped.
bool ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pid_field;
  std::string name;
  std::string state;
  stat >> pid_field >> name >> state;
  return !stat || state == "Z";
}

// A closed terminal window under a shell that ignores hang-ups: nothing
// tells the game but its terminal, while only computers play and it only
// polls for keys and pauses.
TEST_F(ComputerPlayer, AKilledPaneEndsAComputersGameWithinASecond) {
  GameSession::Options options;
  // The exit keeps the shell from handing its process over to the game.
  options.wrapper = {"/bin/sh", "-c", "trap '' HUP; \"$0\" \"$@\"; exit $?"};
  options.arguments = {"--computer", "4"};
  GameSession game(options);
  game.expect_prompt(Prompt::PLAYERS);
  game.type_line("4");
  ASSERT_TRUE(game.tmux().wait_for_text("MAP OF THE GALAXY"))
      << game.last().dump();
  const pid_t shell = game.tmux().program_pid();
  std::ifstream children("/proc/" + std::to_string(shell) + "/task/" +
                         std::to_string(shell) + "/children");
  pid_t pid = -1;
  children >> pid;
  ASSERT_GT(pid, 0);

  game.tmux().kill_pane();
  const auto killed = std::chrono::steady_clock::now();
  while (!ended(pid) &&
         std::chrono::steady_clock::now() - killed < std::chrono::seconds(5)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - killed);
  EXPECT_TRUE(ended(pid));
  EXPECT_LT(took.count(), 1000);
  if (!ended(pid)) {
    kill(pid, SIGKILL);
  }
}

// The rhythm a person watching sees, in real time under the fixed clock:
// the computer thinks before it types its move (half a second to a second
// at easy, at the pace of 100 ms), and leaves a beat of six keys' time
// before each purchase answer after the first of a turn.
TEST_F(ComputerPlayer, ThinksBeforeItsMoveAndLeavesABeatBeforeItsNextAnswer) {
  using Clock = std::chrono::steady_clock;
  GameSession::Options options;
  options.arguments = {"--computer", "2", "--level", "easy", "--pace", "100"};
  GameSession game(options);
  game.expect_prompt(Prompt::PLAYERS);
  game.type_line("2");

  // An unanswered prompt, told apart from the one before by the lines above
  // the cursor (a purchase names its company there).
  const auto asked =
      [](const PaneScreen& screen) -> std::optional<std::string> {
    const std::optional<Prompt> prompt = e2e::prompt_of(screen);
    if (!prompt || (*prompt != Prompt::MOVE && *prompt != Prompt::PURCHASE)) {
      return std::nullopt;
    }
    std::string text = *prompt == Prompt::MOVE ? "move" : "purchase";
    for (int row = std::max(1, screen.cursor_row - 2); row <= screen.cursor_row;
         ++row) {
      text += "|" + screen.row_text(row);
    }
    return text;
  };
  std::vector<double> thinking;  // seconds from a move prompt to its key
  std::vector<double> beats;     // from a following purchase prompt to its key
  std::string last;
  for (int guard = 0; guard < 400 && (thinking.size() < 3 || beats.size() < 2);
       ++guard) {
    std::string now;
    ASSERT_TRUE(game.tmux().wait_for(
        [&](const PaneScreen& screen) {
          const auto text = asked(screen);
          if (text && *text != last) {
            now = *text;
            return true;
          }
          return false;
        },
        std::chrono::seconds(30)))
        << game.last().dump();
    const Clock::time_point shown = Clock::now();
    ASSERT_TRUE(game.tmux().wait_for(
        [&](const PaneScreen& screen) { return asked(screen) != now; },
        std::chrono::seconds(30)))
        << game.last().dump();
    const double took =
        std::chrono::duration<double>(Clock::now() - shown).count();
    if (now.starts_with("move")) {
      thinking.push_back(took);
    } else if (last.starts_with("purchase")) {
      beats.push_back(took);
    }
    last = now;
  }
  ASSERT_GE(thinking.size(), 3u);
  ASSERT_GE(beats.size(), 2u);
  for (const double seconds : thinking) {
    EXPECT_GT(seconds, 0.35);
    EXPECT_LT(seconds, 3.0);
  }
  for (const double seconds : beats) {
    EXPECT_GT(seconds, 0.5);
    EXPECT_LT(seconds, 3.0);
  }
}

TEST_F(ComputerPlayer,
       AWrongCommandLineIsOneLineAndStatusTwoBeforeTheGameStarts) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const Case kCases[] = {
      {{"--computer", "7"},
       "novaroute: option '--computer' wants a number of seats from 1 to 4, "
       "not '7' (try --help)"},
      {{"--pace=-5"},
       "novaroute: option '--pace' wants milliseconds from 0 to 10000, not "
       "'-5' (try --help)"},
      {{"--computer"},
       "novaroute: option '--computer' needs a value (try --help)"},
      {{"--level", "expert"},
       "novaroute: option '--level' wants easy, normal or hard, not 'expert' "
       "(try --help)"},
      {{"--players", "2"},
       "novaroute: unknown option '--players' (try --help)"},
      {{"2"}, "novaroute: unexpected argument '2' (try --help)"},
  };
  for (const Case& c : kCases) {
    GameSession::Options options;
    options.arguments = c.arguments;
    GameSession game(options);
    ASSERT_TRUE(game.tmux().wait_for_text("AFTER 2")) << game.last().dump();
    // Wrapped at the pane's 40 columns, above the shell's own line; the game
    // never took the screen over.
    std::string shown;
    for (int row = 1; row < game.last().height; ++row) {
      if (game.last().row_text(row).starts_with("AFTER 2")) {
        break;
      }
      shown += game.last().row_text(row);
    }
    while (!shown.empty() && shown.back() == ' ') {
      shown.pop_back();
    }
    EXPECT_EQ(shown, c.message);
    e2e::expect_sane_terminal(game, 2);
  }
}

}  // namespace
