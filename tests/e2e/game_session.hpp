#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/tmux_driver.hpp"
#include "support/prompt.hpp"

namespace e2e {

// Tests of the real binary in tmux under a fixed clock (so a known galaxy):
// skipped where tmux or libfaketime is missing.
class FixedClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_available()) {
      GTEST_SKIP() << "tmux is not installed: the end-to-end tests need it";
    }
    if (!faketime_available()) {
      GTEST_SKIP()
          << "libfaketime is not installed: the game needs a fixed clock";
    }
  }
};

using test::Prompt;
using test::prompt_name;

// The cells of a row before the cursor's column, as UTF-8.
inline std::string text_before_cursor(const PaneScreen& screen) {
  if (screen.cursor_row < 1 || screen.cursor_row > screen.height) {
    return {};
  }
  std::string text;
  for (int column = 1; column < screen.cursor_column; ++column) {
    text += screen.at(screen.cursor_row, column).glyph;
  }
  return text;
}

// The prompt the game waits at: the cursor shows only while a line is read,
// right after the prompt's "? " before anything is typed.
inline std::optional<Prompt> prompt_of(const PaneScreen& screen) {
  if (!screen.cursor_visible) {
    return std::nullopt;
  }
  const std::string above =
      screen.cursor_row > 1 ? screen.row_text(screen.cursor_row - 1) : "";
  return test::unanswered(test::prompt_line(above, text_before_cursor(screen)));
}

// A map square as a move answer: the row digit and the column letter.
struct MapSquare {
  int row = 0;
  int column = 0;
  std::string answer() const {
    return std::string(1, static_cast<char>('0' + row)) +
           static_cast<char>('A' + column - 1);
  }
};

// Where the map shows square (row, column).
inline const PaneCell& map_cell(const PaneScreen& screen, int row, int column) {
  return screen.at(2 * row + 1, 5 + 3 * (column - 1));
}

// The squares marked on the map as this turn's candidates.
inline std::vector<MapSquare> marked_squares(const PaneScreen& screen) {
  std::vector<MapSquare> squares;
  if (screen.row_text(1).find("MAP OF THE GALAXY") == std::string::npos) {
    return squares;
  }
  for (int row = 1; row <= 9; ++row) {
    for (int column = 1; column <= 12; ++column) {
      if (map_cell(screen, row, column).glyph == "*") {
        squares.push_back({row, column});
      }
    }
  }
  return squares;
}

// The game in a tmux pane of its own, with the clock fixed so that the
// galaxy is always the same. The game runs under a small shell that prints
// "AFTER <status>" once it has ended, so that the colours left behind show
// on text written after it, and then reads a line in the terminal's own
// mode (the test types one to let it end).
class GameSession {
 public:
  struct Options {
    std::string term = "tmux-256color";
    std::string locale = "C.UTF-8";
    bool fixed_clock = true;
    // The shell runs the game as a job of its own, which a stop stops; it
    // prints "STOPPED <status>" when the game stops and continues it with
    // `fg` once a line is typed.
    bool job_control = false;
    // The game typed at the prompt of an interactive bash, which runs it
    // as a job, as a player does: Ctrl-Z stops it, `fg` continues it.
    bool interactive_shell = false;
    // Run the game directly under this command (strace, say) instead of
    // the shell that reports after it.
    std::vector<std::string> wrapper;
    // The game's own command line.
    std::vector<std::string> arguments;
    // The pane's size; the game's screen stands in it as the game places
    // it, and the session sees only that.
    int width = 40;
    int height = 25;
    // Where the game keeps its records (XDG_STATE_HOME); a folder of the
    // session's own when empty.
    std::string state_home;
  };

  GameSession() : GameSession(Options{}) {}
  explicit GameSession(const Options& options)
      : wrapped_(options.wrapper.empty()),
        session_(program(options), session_options(options)),
        top_(options.height > 25 ? 1 + (options.height - 25) / 2 : 1),
        left_(1 + (options.width - 40) / 2) {
    if (options.interactive_shell) {
      if (!session_.wait_for_text(SHELL_PROMPT)) {
        throw std::runtime_error("no shell prompt:\n" + session_.last().dump());
      }
      std::string command = "'" + std::string(NOVAROUTE_BINARY) + "'";
      for (const std::string& argument : options.arguments) {
        command += " '" + argument + "'";
      }
      session_.send_text(command);
      session_.send_keys({"Enter"});
    }
  }

  TmuxSession& tmux() { return session_; }
  // The game's screen in the last capture.
  PaneScreen last() const { return game_area(session_.last()); }

  // Waits until the game waits at a prompt with a screen other than the one
  // at which keys were last sent.
  Prompt wait_prompt(
      std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
    std::optional<Prompt> prompt;
    const bool found = session_.wait_for(
        [&](const PaneScreen& screen) {
          const PaneScreen game = game_area(screen);
          prompt = prompt_of(game);
          return prompt && !same(game, sent_at_);
        },
        timeout);
    if (!found) {
      throw std::runtime_error("no new prompt on the screen:\n" +
                               session_.last().dump());
    }
    // The output of one wait may still be arriving: it must hold still.
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      const PaneScreen before = session_.last();
      session_.wait_for([](const PaneScreen&) { return true; });
      if (same(before, session_.last())) {
        break;
      }
    }
    prompt = prompt_of(last());
    if (!prompt) {
      throw std::runtime_error("the prompt went away:\n" +
                               session_.last().dump());
    }
    return *prompt;
  }

  void expect_prompt(Prompt wanted) {
    const Prompt prompt = wait_prompt();
    if (prompt != wanted) {
      throw std::runtime_error(std::string("waiting for the ") +
                               prompt_name(wanted) + " prompt, got the " +
                               prompt_name(prompt) + " prompt:\n" +
                               session_.last().dump());
    }
  }

  // Keys by tmux name ("Enter", "F1", "C-c") or plain text.
  void send_keys(const std::vector<std::string>& keys) {
    sent_at_ = last();
    session_.send_keys(keys);
  }
  void type_line(const std::string& text) {
    sent_at_ = last();
    if (!text.empty()) {
      session_.send_text(text);
    }
    session_.send_keys({"Enter"});
  }

  // From the start to the first move prompt.
  void start_two_player_game(const std::string& first = "ANN",
                             const std::string& second = "BOB") {
    expect_prompt(Prompt::PLAYERS);
    type_line("2");
    expect_prompt(Prompt::NAME);
    type_line(first);
    expect_prompt(Prompt::NAME);
    type_line(second);
    expect_prompt(Prompt::MOVE);
  }

  // A candidate of the turn on the screen; with prefer_company one that
  // touches a star or an outpost, so that it founds or grows a company.
  MapSquare choose_move(bool prefer_company) const {
    const PaneScreen screen = last();
    const std::vector<MapSquare> squares = marked_squares(screen);
    if (squares.empty()) {
      throw std::runtime_error("no candidate marked on the map:\n" +
                               screen.dump());
    }
    if (prefer_company) {
      for (const MapSquare& square : squares) {
        const int offsets[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        for (const auto& offset : offsets) {
          const int row = square.row + offset[0];
          const int column = square.column + offset[1];
          if (row >= 1 && row <= 9 && column >= 1 && column <= 12) {
            const std::string& glyph = map_cell(screen, row, column).glyph;
            if (glyph == "☼" || glyph == "Φ" ||
                (glyph >= "A" && glyph <= "E")) {
              return square;
            }
          }
        }
      }
    }
    return squares.front();
  }

  // Plays moves, buying nothing, until the game waits at the wanted prompt.
  void play_until(Prompt wanted, int turns = 200) {
    for (int answers = 0; answers < turns * 8; ++answers) {
      const Prompt prompt = prompt_of(last()).value_or(Prompt::PLAYERS);
      if (prompt == wanted) {
        return;
      }
      if (prompt == Prompt::MOVE) {
        type_line(choose_move(true).answer());
      } else if (prompt == Prompt::PURCHASE) {
        type_line("");
      } else {
        throw std::runtime_error(std::string("the ") + prompt_name(prompt) +
                                 " prompt came on the way to the " +
                                 prompt_name(wanted) + " prompt:\n" +
                                 last().dump());
      }
      wait_prompt();
    }
    throw std::runtime_error(std::string("the ") + prompt_name(wanted) +
                             " prompt never came");
  }

  // Every cell, colour and the cursor alike.
  static bool same(const PaneScreen& a, const PaneScreen& b) {
    if (a.width != b.width || a.height != b.height ||
        a.cursor_row != b.cursor_row || a.cursor_column != b.cursor_column ||
        a.cursor_visible != b.cursor_visible ||
        a.cells.size() != b.cells.size()) {
      return false;
    }
    for (std::size_t line = 0; line < a.cells.size(); ++line) {
      if (a.cells[line].size() != b.cells[line].size()) {
        return false;
      }
      for (std::size_t column = 0; column < a.cells[line].size(); ++column) {
        const PaneCell& x = a.cells[line][column];
        const PaneCell& y = b.cells[line][column];
        if (x.glyph != y.glyph || x.foreground != y.foreground ||
            x.background != y.background || x.blink != y.blink ||
            x.bold != y.bold || x.reverse != y.reverse) {
          return false;
        }
      }
    }
    return true;
  }

  // The game's own process (under the reporting shell).
  pid_t game_pid() {
    const pid_t shell = session_.program_pid();
    if (!wrapped_ || shell <= 0) {
      return shell;
    }
    std::ifstream children("/proc/" + std::to_string(shell) + "/task/" +
                           std::to_string(shell) + "/children");
    pid_t child = -1;
    children >> child;
    return child;
  }

 private:
  PaneScreen game_area(const PaneScreen& pane) const {
    return pane.area(top_, left_, 40, 25);
  }

  static constexpr std::string_view SHELL_PROMPT = "shell$ ";

  static std::string program(const Options& options) {
    if (options.interactive_shell) {
      return "/bin/bash";
    }
    return options.wrapper.empty() ? "/bin/sh" : options.wrapper.front();
  }

  static SessionOptions session_options(const Options& options) {
    SessionOptions session;
    session.width = options.width;
    session.height = options.height;
    session.term = options.term;
    session.locale = options.locale;
    if (options.fixed_clock) {
      session.faketime = "@2026-12-20 12:34:56";
    }
    if (!options.state_home.empty()) {
      session.env.emplace_back("XDG_STATE_HOME", options.state_home);
    }
    if (options.interactive_shell) {
      session.args = {"--norc", "--noprofile", "-i"};
      session.env.emplace_back("PS1", std::string(SHELL_PROMPT));
      session.env.emplace_back("HISTFILE", "");
      return session;
    }
    if (options.wrapper.empty()) {
      const std::string run =
          options.job_control
              ? "set -m; \"$0\" \"$@\"; printf '\\nSTOPPED %s\\n' $?; "
                "read reply; fg"
              : "\"$0\" \"$@\"";
      session.args = {"-c",
                      run +
                          "; s=$?; printf '\\nAFTER %s\\n' \"$s\"; "
                          "read reply; exit $s",
                      NOVAROUTE_BINARY};
      session.check_terminal_after_exit = true;
    } else {
      session.args.assign(options.wrapper.begin() + 1, options.wrapper.end());
      session.args.push_back(NOVAROUTE_BINARY);
    }
    session.args.insert(session.args.end(), options.arguments.begin(),
                        options.arguments.end());
    return session;
  }

  bool wrapped_;
  TmuxSession session_;
  int top_;  // where the game's screen starts, from 1
  int left_;
  PaneScreen sent_at_;
};

// What a terminal that was given back sane shows: cooked mode with echo,
// a visible cursor, and text written afterwards in the terminal's own
// colours.
inline void expect_sane_terminal(GameSession& game, int expected_status) {
  ASSERT_TRUE(game.tmux().wait_for_text("AFTER ")) << game.last().dump();
  const PaneScreen screen = game.tmux().last();
  EXPECT_TRUE(screen.cursor_visible);
  for (int row = 1; row <= screen.height; ++row) {
    const std::size_t at = screen.row_text(row).find("AFTER ");
    if (at == std::string::npos) {
      continue;
    }
    // The row holds only ASCII up to there, so bytes are columns.
    for (int column = static_cast<int>(at) + 1;
         column <= static_cast<int>(at) + 6; ++column) {
      const e2e::PaneCell& cell = screen.at(row, column);
      EXPECT_EQ(cell.foreground, -1) << "column " << column;
      EXPECT_EQ(cell.background, -1) << "column " << column;
      EXPECT_FALSE(cell.blink || cell.bold || cell.reverse || cell.underline)
          << "column " << column;
    }
  }
  // The shell's line is typed in cooked mode: it echoes.
  game.tmux().send_text("typed back");
  EXPECT_TRUE(game.tmux().wait_for_text("typed back")) << game.last().dump();
  game.tmux().send_keys({"Enter"});

  const std::string settings = game.tmux().terminal_settings_after_exit();
  ASSERT_FALSE(settings.empty()) << game.last().dump();
  EXPECT_NE(settings.find(" icanon"), std::string::npos) << settings;
  EXPECT_EQ(settings.find("-icanon"), std::string::npos) << settings;
  EXPECT_NE(settings.find(" echo "), std::string::npos) << settings;
  EXPECT_EQ(settings.find("-echo "), std::string::npos) << settings;
  EXPECT_EQ(game.tmux().wait_for_exit(), expected_status);
}

}  // namespace e2e
