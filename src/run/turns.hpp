#pragma once

#include "state/state.hpp"

namespace run {

// Told whose answer the game waits for, for a front end where each player
// has a keyboard of their own and only the one asked may type.
class Turns {
 public:
  virtual ~Turns() = default;
  // The player whose answer comes next; 0 before the players are seated.
  virtual void answer_of(int player) = 0;
  // The game-length dialogue opens (true) or closes (false): the first
  // player answers it, whoever's turn it is.
  virtual void dialogue(bool open) = 0;
  // Where the game stands when a move is asked, when its purchases are
  // (the square placed, the dividends paid) and when the game has ended
  // (before its final table clears the players' money), for whoever
  // follows the players' fortunes.
  virtual void move_asked(const game::GameState& /*state*/) {}
  virtual void purchases_asked(const game::GameState& /*state*/) {}
  virtual void game_ended(const game::GameState& /*state*/) {}
  // A computer took the seat (true), or its person took it back.
  virtual void seat_changed_hands(int /*seat*/, bool /*computer*/) {}
};

}  // namespace run
