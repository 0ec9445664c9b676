/*
 * Plays a game without a person by putting a typist with no delay in front of a headless keyboard
 * and letting the given strategies answer through it.
 */
#include "run/computer_game.hpp"

#include "console/console.hpp"
#include "console/headless.hpp"
#include "run/seats.hpp"
#include "run/set_up.hpp"
#include "run/start_up.hpp"
#include "run/turn.hpp"
#include "run/typist.hpp"
#include "state/game.hpp"

namespace run {

game::GameState play_computer_game(std::span<strategy::Strategy* const> players,
                                   std::int16_t seed) {
  console::HeadlessPlatform keyboard;
  Typist typist(keyboard, 0);
  console::Console con(typist);
  game::Game game(con);
  Seats seats(typist);
  // Seats count from 1 and the span from 0, so players[0] takes seat 1.
  for (std::size_t k = 0; k < players.size(); ++k) {
    seats.seat(static_cast<int>(k) + 1, *players[k]);
  }
  start_up(game);
  game.state.rng.seed_random(seed);
  game.state.player_count = static_cast<int>(players.size());
  const int first = set_up_game(game, seats);
  run_game(game, first, seats);
  return game.state;
}

}  // namespace run
