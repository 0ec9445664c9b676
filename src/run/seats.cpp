#include "run/seats.hpp"

#include <string>

namespace run {
namespace {

// The computer's thinking before its move, in keys' worth of time for each
// second it says it would think (a second at the default pace), and the beat
// after each of its purchase answers, so that a person can read the screen.
constexpr double KEYS_A_SECOND = 1000.0 / DEFAULT_PACE_MS;
constexpr double BEAT_KEYS = 6.0;

}  // namespace

void Seats::seat(int player, strategy::Strategy& strategy) {
  strategies_[static_cast<std::size_t>(player)] = &strategy;
  if (typist_ != nullptr) {
    strategy.set_breather([typist = typist_] { typist->rest(); });
  }
}

strategy::Strategy* Seats::at(int player) const {
  if (typist_ == nullptr || player < 1 || player > game::MAX_PLAYERS) {
    return nullptr;
  }
  return strategies_[static_cast<std::size_t>(player)];
}

Typist& Seats::begin(game::Game& game) const {
  typist_->stop();
  game.console.poll_keyboard();
  game.console.drop_typeahead();
  return *typist_;
}

void Seats::tell(int player) const {
  if (turns_ != nullptr) {
    turns_->answer_of(player);
  }
}

template <typename Show>
void Seats::show_computers(const game::GameState& state, Show show) const {
  for (int p = 1; p <= state.player_count; ++p) {
    strategy::Strategy* strategy = at(p);
    bool shown = strategy == nullptr;
    for (int q = 1; q < p && !shown; ++q) {
      shown = at(q) == strategy;
    }
    if (!shown) {
      show(*strategy);
    }
  }
}

void Seats::answer_name(game::Game& game, int player) const {
  tell(player);
  if (at(player) != nullptr) {
    begin(game).type_line(strategy::seat_name(player));
  }
}

void Seats::answer_move(game::Game& game) const {
  tell(game.state.current_player);
  if (turns_ != nullptr) {
    turns_->move_asked(game.state);
  }
  show_computers(game.state, [&](strategy::Strategy& computer) {
    computer.watch_move(game.state);
  });
  strategy::Strategy* strategy = at(game.state.current_player);
  if (strategy != nullptr) {
    const std::string answer = strategy->move_answer(game.state);
    begin(game).type_line(answer, KEYS_A_SECOND * strategy->thought());
  }
}

void Seats::answer_purchases(game::Game& game) const {
  tell(game.state.current_player);
  if (turns_ != nullptr) {
    turns_->purchases_asked(game.state);
  }
  show_computers(game.state, [&](strategy::Strategy& computer) {
    computer.watch_purchases(game.state);
  });
  strategy::Strategy* strategy = at(game.state.current_player);
  if (strategy != nullptr) {
    const auto answers = strategy->purchase_answers(game.state);
    Typist& typist = begin(game);
    double wait = 0.0;
    for (const std::string& answer : answers) {
      typist.type_line(answer, wait);
      wait = BEAT_KEYS;
    }
  }
}

void Seats::answer_another_game(const game::GameState& state) const {
  if (turns_ != nullptr) {
    turns_->game_ended(state);
  }
  tell(1);
}

}  // namespace run
