#include "rules/strategy/rivals.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rules/strategy/baselines.hpp"
#include "rules/strategy/levels.hpp"
#include "run/computer_game.hpp"

namespace {

// Plays as the normal level and reads the table as it goes.
class Reader : public strategy::Strategy {
 public:
  std::string_view name() const override { return "reader"; }
  std::string move_answer(const game::GameState& state) override {
    return normal_->move_answer(state);
  }
  std::vector<std::string> purchase_answers(
      const game::GameState& state) override {
    return normal_->purchase_answers(state);
  }
  void watch_move(const game::GameState& state) override {
    styles.watch_move(state);
    ++moves_watched;
  }
  void watch_purchases(const game::GameState& state) override {
    styles.watch_purchases(state);
    ++purchases_watched;
  }
  strategy::RivalStyles styles;
  int moves_watched = 0;
  int purchases_watched = 0;

 private:
  std::unique_ptr<strategy::Strategy> normal_ =
      strategy::make_computer(strategy::Level::NORMAL, 5);
};

// The lead baseline, counting the prompts it is shown.
class CountingLead : public strategy::LeadPlayer {
 public:
  void watch_move(const game::GameState& /*state*/) override { ++moves; }
  void watch_purchases(const game::GameState& /*state*/) override {
    ++purchases;
  }
  int moves = 0;
  int purchases = 0;
};

// One whole four-player game: the reader at seat 1, then the lead baseline,
// the normal level, and the lead baseline again at two seats at once.
struct Table {
  explicit Table(std::int16_t seed) {
    const std::unique_ptr<strategy::Strategy> normal =
        strategy::make_computer(strategy::Level::NORMAL, 9);
    const std::vector<strategy::Strategy*> seats = {&reader, &lead,
                                                    normal.get(), &lead};
    turns = run::play_computer_game(seats, seed).move_count;
  }
  Reader reader;
  CountingLead lead;
  int turns = 0;
};

// A few turns of each rival are enough to tell the two ways of playing
// apart, whatever the galaxy.
TEST(RivalStyles, TellsTheLeadBaselineFromTheNormalLevelByTheirAnswers) {
  for (const std::int16_t seed : {11, 12, 13}) {
    const Table table(seed);
    const strategy::RivalStyles& styles = table.reader.styles;
    EXPECT_GT(styles.lead_part(2), 0.99) << seed;
    EXPECT_GT(styles.lead_part(4), 0.99) << seed;
    EXPECT_LT(styles.lead_part(3), 0.01) << seed;
    // Every prompt once, though the lead baseline sits at two seats.
    EXPECT_EQ(table.reader.moves_watched, table.turns) << seed;
    EXPECT_EQ(table.reader.purchases_watched, table.turns) << seed;
    EXPECT_EQ(table.lead.moves, table.turns) << seed;
    EXPECT_EQ(table.lead.purchases, table.turns) << seed;
  }
}

// Nothing seen yet, or nothing that tells: half and half.
TEST(RivalStyles, AnUnknownPlayerIsEitherHalfAndHalf) {
  const strategy::RivalStyles styles;
  for (int player = 1; player <= game::MAX_PLAYERS; ++player) {
    EXPECT_DOUBLE_EQ(styles.lead_part(player), 0.5);
  }
}

}  // namespace
