#pragma once

// One fixed game for the benchmarks: two players at a fixed time of day,
// every move the first candidate, one share bought at every offer that can
// be paid, 48 turns, then no other game. Its keys are worked out once by
// answering the prompts as they come, and then replayed as a plain script.

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/fatal.hpp"
#include "console/headless.hpp"
#include "console/keys.hpp"
#include "run/program.hpp"
#include "state/game.hpp"
#include "support/prompt.hpp"

namespace bench {

constexpr console::TimeOfDay SCRIPT_TIME{12, 34, 56, 0};

// The text of the cursor's row before the cursor.
inline std::string before_cursor(const console::Screen& screen,
                                 const console::CursorState& cursor) {
  std::string text;
  for (int column = 1; column < cursor.column; ++column) {
    text.push_back(static_cast<char>(screen.at(cursor.row, column).code));
  }
  return text;
}

// What the game waits for at a key wait, judged from the screen: nothing
// while a line is being typed.
inline std::optional<test::Prompt> wait_kind(
    const console::Screen& screen,
    const console::CursorState& cursor) {
  return test::unanswered(test::prompt_line(screen, cursor));
}

class ScriptRecorder : public console::HeadlessPlatform {
 public:
  explicit ScriptRecorder(int players = 2) : players_(players) {}
  void watch(const game::GameState& state) { state_ = &state; }

  console::Key wait_key() override {
    if (keys_left() == 0) {
      answer();
    }
    const console::Key key = HeadlessPlatform::wait_key();
    keys.push_back(key);
    return key;
  }

  std::vector<console::Key> keys;

 private:
  void type(const std::string& text) {
    std::vector<console::Key> line;
    for (char c : text) {
      line.push_back(console::char_key(static_cast<std::uint8_t>(c)));
    }
    line.push_back(console::char_key(13));
    add_keys(line);
  }

  void answer() {
    const std::optional<test::Prompt> wait =
        wait_kind(last_screen(), last_cursor());
    if (!wait) {
      throw std::runtime_error("the scripted game waits in a typed line");
    }
    switch (*wait) {
      case test::Prompt::PLAYERS:
        type(std::to_string(players_));
        return;
      case test::Prompt::NAME: {
        static const char* const NAMES[] = {"ANN", "BOB", "CY", "DI"};
        type(NAMES[names_++ % 4]);
        return;
      }
      case test::Prompt::MOVE: {
        const game::Square square = state_->candidates[1];
        type(std::string{static_cast<char>('0' + square.row),
                         static_cast<char>('A' + square.column - 1)});
        return;
      }
      case test::Prompt::PURCHASE: {
        // "MAX= n" on the answer's row tells what can be paid.
        const std::string row = before_cursor(last_screen(), last_cursor());
        const std::size_t at = row.find("MAX=");
        const bool affordable =
            at != std::string::npos &&
            std::strtof(row.c_str() + at + 4, nullptr) >= 1.0f;
        type(affordable ? "1" : "");
        return;
      }
      case test::Prompt::ANOTHER_GAME:
        type("N");
        return;
      case test::Prompt::MAXIMUM:
        break;
    }
    throw std::runtime_error("the scripted game met a prompt it cannot answer");
  }

  const game::GameState* state_ = nullptr;
  int players_;
  int names_ = 0;
};

// The keys of the whole game of so many players, from the first question
// to the end.
inline std::vector<console::Key> game_keys(int players) {
  ScriptRecorder recorder(players);
  recorder.set_time(SCRIPT_TIME);
  console::Console con(recorder);
  game::Game game(con);
  recorder.watch(game.state);
  run::run_program(game);
  if (game.state.move_count != 48) {
    throw std::runtime_error("the scripted game did not last 48 turns");
  }
  return recorder.keys;
}

// The keys of the whole scripted game, from the first question to the end.
inline const std::vector<console::Key>& scripted_game_keys() {
  static const std::vector<console::Key> keys = game_keys(2);
  return keys;
}

inline void play_scripted_game_on(game::Game& game) {
  run::run_program(game);
}

// Plays the scripted game on a platform that serves its keys.
inline void play_scripted_game(console::Platform& platform) {
  console::Console con(platform);
  game::Game game(con);
  play_scripted_game_on(game);
}

}  // namespace bench
