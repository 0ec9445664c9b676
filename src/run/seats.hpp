#pragma once

#include <array>
#include <vector>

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
  // The computer that answers again for the seat where its kept game being
  // replayed holds no keys of its own: the version of its level that played
  // it, when that is not the one that plays now.
  void seat_for_replay(int player, strategy::Strategy& strategy);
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
  Typist& begin(game::Game& game, int player) const;
  // Has the computer at the seat type its lines: those of the kept game
  // being replayed, or those `answer` makes with the computer that plays.
  template <typename Answer>
  void type_answer(game::Game& game, int player, Answer answer) const;

  void tell(int player) const;
  // Hands the computer its breather and the platform's clock.
  void prepare(strategy::Strategy& strategy) const;
  // Every computer at the table, once each.
  template <typename Show>
  void show_computers(const game::GameState& state, Show show) const;

  Typist* typist_ = nullptr;
  Turns* turns_ = nullptr;
  std::array<strategy::Strategy*, game::MAX_PLAYERS + 1> strategies_{};
  std::array<strategy::Strategy*, game::MAX_PLAYERS + 1> replay_strategies_{};
};

}  // namespace run
