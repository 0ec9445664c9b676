#pragma once

#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/headless.hpp"
#include "run/game_length.hpp"
#include "state/game.hpp"
#include "support/fresh_state.hpp"
#include "support/key_script.hpp"
#include "support/prompt.hpp"
#include "support/screen_expect.hpp"

namespace test {

// A headless keyboard that answers the game's prompts as they come, so that
// whole turns can be played without knowing in advance which squares will
// be offered. Scripted keys go first; only when they have run out does it
// read the prompt on the cursor's row and type an answer.
class ScriptedPlayer : public console::HeadlessPlatform {
 public:
  // What the move prompt saw, once per turn.
  struct Turn {
    int game = 0;  // standings answered before this turn
    int move_count = 0;
    int current_player = 0;
    float dividend_rate = 0.0f;
    game::GalaxyMap map;
    std::array<game::Square, game::CANDIDATES + 1> candidates{};
  };

  void watch(const game::GameState& state) { state_ = &state; }

  // Keys for the move (in key-script notation); the first candidate when
  // not set.
  std::function<std::string(const game::GameState&)> move;
  // Keys for one share offer; buying nothing when not set.
  std::function<std::string(const game::GameState&)> purchase;
  std::deque<std::string> maxima;        // at "New maximum="
  std::deque<std::string> another_game;  // at "ANOTHER GAME", then "NO"
  std::vector<std::string> names{"ANN", "BOB", "CY", "DI"};

  std::vector<Turn> turns;
  // Rows 1 and 2 of the corner at each "New maximum=" prompt.
  std::vector<std::string> boxes;
  int dialogues = 0;
  int standings = 0;
  int names_given = 0;

  // The first candidate as a move answer: its row digit and column letter.
  static std::string first_candidate(const game::GameState& state) {
    const game::Square square = state.candidates[1];
    return std::string{static_cast<char>('0' + square.row),
                       static_cast<char>('A' + square.column - 1)};
  }

  console::Key wait_key() override {
    if (keys_left() == 0) {
      answer();
    }
    return HeadlessPlatform::wait_key();
  }

 private:
  void answer() {
    // A game that never ends would otherwise keep the test running.
    if (++answers_ > 20000) {
      throw std::runtime_error("the game asks forever");
    }
    // Scripted keys may have begun the answer: the rest is typed after them.
    const std::optional<PromptLine> line =
        prompt_line(last_screen(), last_cursor());
    const std::optional<Prompt> prompt =
        line ? std::optional<Prompt>(line->prompt) : std::nullopt;
    if (prompt == Prompt::MAXIMUM) {
      ++dialogues;
      boxes.push_back(row_text(last_screen(), 1, 1, 20) + "/" +
                      row_text(last_screen(), 2, 1, 20));
      add_keys(keys(take(maxima, "New maximum") + "\r"));
    } else if (prompt == Prompt::ANOTHER_GAME) {
      ++standings;
      add_keys(
          keys((another_game.empty() ? "NO" : take(another_game, "")) + "\r"));
    } else if (prompt == Prompt::NAME) {
      add_keys(keys(names[names_given++ % state().player_count] + "\r"));
    } else if (prompt == Prompt::MOVE) {
      const game::GameState& s = state();
      if (s.candidate_count < 1) {
        throw std::runtime_error("a move is asked with nothing offered");
      }
      if (turns.empty() || turns.back().game != standings ||
          turns.back().move_count != s.move_count) {
        turns.push_back({standings, s.move_count, s.current_player,
                         s.dividend_rate, s.map, s.candidates});
      }
      add_keys(keys((move ? move(s) : first_candidate(s)) + "\r"));
    } else if (prompt == Prompt::PURCHASE) {
      add_keys(keys((purchase ? purchase(state()) : "") + "\r"));
    } else {
      throw std::runtime_error(
          "no answer for the prompt: " +
          row_text(last_screen(), last_cursor().row, 1, last_cursor().column));
    }
  }

  static std::string take(std::deque<std::string>& answers, const char* what) {
    if (answers.empty()) {
      throw std::runtime_error(std::string("no answer left for ") + what);
    }
    std::string next = answers.front();
    answers.pop_front();
    return next;
  }

  const game::GameState& state() const {
    if (state_ == nullptr) {
      throw std::logic_error("the scripted player watches no game");
    }
    return *state_;
  }

  const game::GameState* state_ = nullptr;
  int answers_ = 0;
};

// A game on a scripted player, set up by hand as a new game would be: the
// five companies out of play at 100, players with 6000 cash, a galaxy of
// empty space, a maximum of 48 and the F1 key armed.
struct PlayedGame {
  explicit PlayedGame(int players = 2, int seed = 1234) {
    player.watch(game.state);
    game::GameState& s = game.state;
    prepare_new_game(s, players);
    fill(game::CellCode::EMPTY_SPACE);
    s.rng.seed_random(static_cast<std::int16_t>(seed));
    run::arm_game_length_key(game);
  }

  void fill(game::CellCode code) {
    for (int r = 1; r <= game::MAP_ROWS; ++r) {
      for (int c = 1; c <= game::MAP_COLUMNS; ++c) {
        game.state.map.at(r, c) = code;
      }
    }
  }

  ScriptedPlayer player;
  console::Console console{player};
  game::Game game{console};
};

}  // namespace test
