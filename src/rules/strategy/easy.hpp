#pragma once

#include <cstdint>

#include "rules/strategy/dice.hpp"
#include "rules/strategy/strategy.hpp"

namespace strategy {

// A computer player a beginner can beat. It mostly takes the square that
// raises its own net worth most, sometimes any square, and puts part of its
// cash into one company it likes; it never sells.
class EasyPlayer : public Strategy {
 public:
  explicit EasyPlayer(std::uint64_t seed = 0) : dice_(seed) {}
  std::string_view name() const override { return "easy"; }
  std::string move_answer(const game::GameState& state) override;
  std::vector<std::string> purchase_answers(
      const game::GameState& state) override;
  double thought() const override { return 0.5 + 0.3 * doubt_; }
  std::uint64_t own_state() const override { return dice_.state(); }
  void set_own_state(std::uint64_t state) override { dice_.set_state(state); }

 private:
  Dice dice_;
  double doubt_ = 0.0;
};

}  // namespace strategy
