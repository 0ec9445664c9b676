#pragma once

#include <cstdint>
#include <vector>

#include "rules/strategy/dice.hpp"
#include "rules/strategy/strategy.hpp"
#include "rules/strategy/valuation.hpp"

namespace strategy {

// The game's own computer player at the normal level. It looks at what each
// offered square does (on a copy of the state, with the game's rules), and
// values shares by their price and what the company may still gain before
// the end. Between answers that come out nearly equal it picks with its own
// dice, so the same state does not always get the same answer.
// The candidate (1 to candidate_count) the normal level plays, and how close
// its choice was (1 for a toss-up).
int normal_move(const game::GameState& state, Dice& dice, double& doubt);
// The candidates it picks among there, all equally good to it.
std::vector<int> normal_moves(const game::GameState& state, double& doubt);
// The normal level's purchases.
Plan normal_purchases(const game::GameState& state, Dice& dice);
// The companies it picks its main purchase among, all equally promising.
std::vector<int> normal_mains(const game::GameState& state,
                              const Prospects& gain);

class ComputerPlayer : public Strategy {
 public:
  explicit ComputerPlayer(std::uint64_t seed = 0) : dice_(seed) {}
  std::string_view name() const override { return "normal"; }
  std::string move_answer(const game::GameState& state) override;
  std::vector<std::string> purchase_answers(
      const game::GameState& state) override;
  double thought() const override { return 0.8 + 0.6 * doubt_; }
  std::uint64_t own_state() const override { return dice_.state(); }
  void set_own_state(std::uint64_t state) override { dice_.set_state(state); }

 private:
  Dice dice_;
  double doubt_ = 0.0;  // 1 when the last choice was a toss-up
};

}  // namespace strategy
