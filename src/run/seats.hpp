#pragma once

#include <array>

#include "rules/strategy/strategy.hpp"
#include "run/turns.hpp"
#include "run/typist.hpp"
#include "state/game.hpp"

namespace run {

// Who sits at each seat: a person, or a computer player that types its
// answers on the typist. With no typist every seat is a person.
class Seats {
 public:
  Seats() = default;
  explicit Seats(Typist& typist) : typist_(&typist) {}

  void seat(int player, strategy::Strategy& strategy);
  // Told at every prompt whose answer it is.
  void set_turns(Turns* turns) { turns_ = turns; }
  strategy::Strategy* at(int player) const;

  // Each types the seat's answer when a computer sits there, and does
  // nothing for a person.
  void answer_name(game::Game& game, int player) const;
  void answer_move(game::Game& game) const;
  void answer_purchases(game::Game& game) const;
  // ANOTHER GAME?, which the first player answers.
  void answer_another_game(const game::GameState& state) const;

 private:
  // Starts a computer's answer: nothing typed before it may get into it.
  Typist& begin(game::Game& game) const;

  void tell(int player) const;
  // Every computer at the table, once each.
  template <typename Show>
  void show_computers(const game::GameState& state, Show show) const;

  Typist* typist_ = nullptr;
  Turns* turns_ = nullptr;
  std::array<strategy::Strategy*, game::MAX_PLAYERS + 1> strategies_{};
};

}  // namespace run
