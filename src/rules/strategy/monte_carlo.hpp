#pragma once

#include <cstdint>

#include "rules/strategy/dice.hpp"
#include "rules/strategy/strategy.hpp"

namespace strategy {

// A plain Monte Carlo player, an outside yardstick for the levels rather
// than a level of its own: each answer it could give is played out to the
// end of the game many times, every seat (its own too) playing as the
// normal level, on offers from its own dice. Every answer meets the same
// dice in each sample. It gives the answer with the best mean result, a
// win counting 1 and a tie for the best worth a half.
class MonteCarloPlayer : public Strategy {
 public:
  // Turns played out for one decision, over all its answers and samples.
  static constexpr int BUDGET = 10000;

  explicit MonteCarloPlayer(std::uint64_t seed = 0, int budget = BUDGET)
      : dice_(seed), budget_(budget) {}
  std::string_view name() const override { return "mc"; }
  std::string move_answer(const game::GameState& state) override;
  std::vector<std::string> purchase_answers(
      const game::GameState& state) override;
  double thought() const override { return 1.0; }
  std::uint64_t own_state() const override { return dice_.state(); }
  void set_own_state(std::uint64_t state) override { dice_.set_state(state); }

 private:
  Dice dice_;
  int budget_;
};

}  // namespace strategy
