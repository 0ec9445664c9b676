#pragma once

#include <array>
#include <cstdint>

#include "rules/strategy/dice.hpp"
#include "rules/strategy/rivals.hpp"
#include "rules/strategy/strategy.hpp"

namespace strategy {

// The hard level: a search. Each answer it could give (an offered square,
// a way to spend its cash) is played out on copies of the state for the
// next three rounds of the table with the game's own rules, on offers drawn
// from the searcher's own dice, every rival playing as it has been seen to
// play (the normal level's way or the lead baseline's); the outcome is
// valued with the dividends still to come. The answer whose outcomes stand
// best against the best rival wins; near-equal ones are picked among with
// the dice.
class HardPlayer : public Strategy {
 public:
  // Turns played out for one decision, over all its answers and samples:
  // about 15 ms on one core.
  static constexpr int BUDGET = 4800;

  explicit HardPlayer(std::uint64_t seed = 0, int budget = BUDGET)
      : dice_(seed), budget_(budget) {}
  std::string_view name() const override { return "hard"; }
  std::string move_answer(const game::GameState& state) override;
  std::vector<std::string> purchase_answers(
      const game::GameState& state) override;
  double thought() const override { return 1.0 + 0.8 * doubt_; }
  std::uint64_t own_state() const override { return dice_.state(); }
  void set_own_state(std::uint64_t state) override { dice_.set_state(state); }
  void watch_move(const game::GameState& state) override {
    styles_.watch_move(state);
  }
  void watch_purchases(const game::GameState& state) override {
    styles_.watch_purchases(state);
  }

 private:
  std::array<double, game::MAX_PLAYERS + 1> lead_parts() const;

  RivalStyles styles_;
  Dice dice_;
  int budget_;
  double doubt_ = 0.0;
};

}  // namespace strategy
