#pragma once

#include "rules/strategy/strategy.hpp"

namespace strategy {

// The computer as the first builds that kept games had it, before there
// were levels: the games they kept hold none of its keys, and it types them
// again when they are replayed. Its answers depend on the state alone.
class FirstComputer : public Strategy {
 public:
  explicit FirstComputer(std::uint64_t /*seed*/ = 0) {}
  std::string_view name() const override { return "first"; }
  std::string move_answer(const game::GameState& state) override;
  std::vector<std::string> purchase_answers(
      const game::GameState& state) override;
};

}  // namespace strategy
