#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "rules/strategy/dice.hpp"
#include "rules/strategy/playout.hpp"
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
//
// Its second version searches on while the move would be held anyway: for
// the least of its thought at the game's pace, between the budget's work
// and what a core does in that time. The third gives its purchases more
// work.
class HardPlayer : public Strategy {
 public:
  // Turns played out for one decision, over all its answers and samples:
  // about 15 to 20 ms on one core.
  static constexpr int BUDGET = 4800;
  // Turns one core plays out in a millisecond.
  static constexpr double TURNS_A_MS = 250.0;
  // The least thought() says.
  static constexpr double LEAST_THOUGHT = 1.0;

  // From the third version on, the purchases of a turn play out this many
  // times the budget, at most PURCHASE_BUDGET (about 50 ms on one core).
  static constexpr double PURCHASE_TIMES = 2.5;
  static constexpr int PURCHASE_BUDGET = 12000;

  explicit HardPlayer(std::uint64_t seed = 0,
                      int budget = BUDGET,
                      int version = 3)
      : dice_(seed), budget_(budget), version_(version) {}
  std::string_view name() const override { return "hard"; }
  std::string move_answer(const game::GameState& state) override;
  std::vector<std::string> purchase_answers(
      const game::GameState& state) override;
  double thought() const override { return LEAST_THOUGHT + 0.8 * doubt_; }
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
  // Each root's mean chance of winning for `me`; `held` when the answer is
  // held for a thought before it is typed.
  std::vector<double> search(const std::vector<Root>& roots, int me, bool held);

  RivalStyles styles_;
  Dice dice_;
  int budget_;
  int version_;
  double doubt_ = 0.0;
};

}  // namespace strategy
