#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "rules/strategy/levels.hpp"
#include "rules/strategy/strategy.hpp"
#include "run/turns.hpp"
#include "run/typist.hpp"
#include "state/game.hpp"

namespace run {

// Who sits at each seat: a person, or a computer player that types its
// answers on the typist. With no typist every seat is a person.
class Seats {
 public:
  // Makes the computer that takes a seat during the game.
  using Maker =
      std::function<std::unique_ptr<strategy::Strategy>(strategy::Level level,
                                                        int player)>;

  Seats() = default;
  // The typist asks it to serve the waits of each prompt.
  explicit Seats(Typist& typist);
  Seats(const Seats&) = delete;
  Seats& operator=(const Seats&) = delete;

  void seat(int player, strategy::Strategy& strategy);
  // Seats can change hands during the game (the platform says when):
  // a computer made here takes a seat, or its person takes it back.
  void set_maker(Maker maker) { maker_ = std::move(maker); }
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
  enum class Asking { NOTHING, NAME, MOVE, PURCHASES };

  // A prompt of the seat opens: who sits there now, and whose answer it is.
  void open_prompt(game::Game& game, int player, Asking asking) const;
  // Applies the change of hands the platform has for the seat now, if any.
  bool take_hands(int player) const;
  // A wait at the prompt with nothing queued: a change of hands is taken,
  // and a computer that sits there answers what is asked.
  void serve(int player) const;
  std::vector<console::TypedLine> move_lines(
      game::Game& game,
      strategy::Strategy& computer) const;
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
  Maker maker_;
  // Who sits where changes as the game is played: these change with it.
  mutable std::array<strategy::Strategy*, game::MAX_PLAYERS + 1> strategies_{};
  mutable std::array<strategy::Strategy*, game::MAX_PLAYERS + 1>
      replay_strategies_{};
  mutable std::vector<std::unique_ptr<strategy::Strategy>> made_;
  mutable game::Game* game_ = nullptr;
  mutable Asking asking_ = Asking::NOTHING;
  // The company a computer answered for in the middle of the purchase,
  // once: asked there again, it buys nothing.
  mutable int answered_company_ = 0;
};

}  // namespace run
