#include "run/seats.hpp"

#include <string>

namespace run {

void Seats::seat(int player, strategy::Strategy& strategy) {
  strategies_[static_cast<std::size_t>(player)] = &strategy;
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

void Seats::answer_name(game::Game& game, int player) const {
  tell(player);
  if (at(player) != nullptr) {
    begin(game).type_line(strategy::seat_name(player));
  }
}

void Seats::answer_move(game::Game& game) const {
  tell(game.state.current_player);
  strategy::Strategy* strategy = at(game.state.current_player);
  if (strategy != nullptr) {
    const std::string answer = strategy->move_answer(game.state);
    begin(game).type_line(answer);
  }
}

void Seats::answer_purchases(game::Game& game) const {
  tell(game.state.current_player);
  strategy::Strategy* strategy = at(game.state.current_player);
  if (strategy != nullptr) {
    const auto answers = strategy->purchase_answers(game.state);
    Typist& typist = begin(game);
    for (const std::string& answer : answers) {
      typist.type_line(answer);
    }
  }
}

void Seats::answer_another_game() const {
  tell(1);
}

}  // namespace run
