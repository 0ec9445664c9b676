#pragma once

#include <cstdint>

#include "console/random.hpp"
#include "rules/strategy/strategy.hpp"
#include "rules/strategy/valuation.hpp"

namespace strategy {

// Yardsticks for the arena, each a few lines.

// A random candidate; seven times in ten a random whole number of shares,
// from none to what the cash buys, of a random company in play.
class RandomPlayer : public Strategy {
 public:
  explicit RandomPlayer(std::uint64_t seed) : dice_(seed) {}
  std::string_view name() const override { return "random"; }
  std::string move_answer(const game::GameState& state) override;
  std::vector<std::string> purchase_answers(
      const game::GameState& state) override;

 private:
  // 0 to n - 1, from its own numbers: never the game's generator.
  int below(int n) { return dice_.below(n); }
  console::SplitMix64 dice_;
};

// The candidate after which its own net worth is highest; then all its cash
// into the company with the highest share price.
class GreedyPlayer : public Strategy {
 public:
  std::string_view name() const override { return "greedy"; }
  std::string move_answer(const game::GameState& state) override;
  std::vector<std::string> purchase_answers(
      const game::GameState& state) override;
};

// The candidate after which its own net worth minus the best rival's is
// highest; then all its cash into the company with the most room to grow,
// weighted by its own part of the company and the share price.
// Its choices: the candidate (1 to candidate_count), and the company its
// cash goes into (0 when none is in play).
int lead_move(const game::GameState& state);
int lead_company(const game::GameState& state);
// Its purchases as a plan: everything the cash buys of that company.
Plan lead_plan(const game::GameState& state);

class LeadPlayer : public Strategy {
 public:
  std::string_view name() const override { return "lead"; }
  std::string move_answer(const game::GameState& state) override;
  std::vector<std::string> purchase_answers(
      const game::GameState& state) override;
};

}  // namespace strategy
