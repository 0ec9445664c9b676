#pragma once

#include "rules/strategy/strategy.hpp"

namespace strategy {

// The game's own computer player. It looks at what each offered square does
// (on a copy of the state, with the game's rules), and values shares by
// their price and what the company may still gain before the end. Its
// answers depend on the state alone.
class ComputerPlayer : public Strategy {
 public:
  std::string_view name() const override { return "computer"; }
  std::string move_answer(const game::GameState& state) override;
  std::vector<std::string> purchase_answers(
      const game::GameState& state) override;
};

}  // namespace strategy
