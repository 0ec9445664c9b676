#pragma once

#include <optional>

#include "rules/strategy/levels.hpp"
#include "run/turns.hpp"
#include "run/typist.hpp"
#include "state/game.hpp"

namespace run {

// How a run is played. The defaults are a game for people only.
struct Options {
  // The last this many seats are computer players (all of them when it is
  // not less than the number of players).
  int computers = 0;
  // A computer types one key every this many milliseconds; 0 for no delay.
  int pace_ms = DEFAULT_PACE_MS;
  strategy::Level level = strategy::Level::NORMAL;
  // The version of the level that answers again where a kept game being
  // replayed holds no computer's keys (it was kept before they were);
  // nothing for the one that plays now.
  std::optional<int> level_version;
  // Hears whose answer each prompt waits for (a front end where every
  // player has a keyboard of their own); none for one shared keyboard.
  Turns* turns = nullptr;
  friend bool operator==(const Options&, const Options&) = default;
};

constexpr int MAX_COMPUTERS = 4;
constexpr int MAX_PACE_MS = 10000;

// The whole program on one game: start-up, the run's set-up and the games
// until the players want no more. Every front end, tool and test harness
// starts the game here.
void run_program(game::Game& game, const Options& options = Options());

}  // namespace run
