#include "rules/strategy/levels.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "rules/strategy/easy.hpp"
#include "rules/strategy/hard.hpp"
#include "support/galaxy.hpp"

namespace {

using strategy::Level;

TEST(Levels, NamesAreEasyNormalAndHardOnly) {
  struct Case {
    const char* name;
    std::optional<Level> level;
  };
  const Case kCases[] = {
      {"easy", Level::EASY},      {"normal", Level::NORMAL},
      {"hard", Level::HARD},      {"Hard", std::nullopt},
      {"computer", std::nullopt}, {"", std::nullopt},
      {"hard ", std::nullopt},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(strategy::level_named(c.name), c.level) << c.name;
    if (c.level) {
      EXPECT_EQ(strategy::level_name(*c.level), c.name);
      EXPECT_EQ(strategy::make_computer(*c.level, 1)->name(), c.name);
    }
  }
}

// A galaxy with one small company far from every offered square: each of
// the five offers makes a lone outpost, so all five are worth the same.
void five_equal_squares(test::GameFixture& fixture) {
  fixture.galaxy({
      "A...........",
  });
  fixture.holdings('A', 1) = 10.0f;
  fixture.holdings('A', 2) = 10.0f;
  auto& state = fixture.game.state;
  state.candidates = {game::Square{}, {5, 2}, {5, 5}, {5, 8}, {5, 11}, {9, 6}};
  state.candidate_count = 5;
  state.move_count = 20;
}

// Between answers that come out equal the computer picks with its own dice:
// the same seed gives the same answer, other seeds spread over the equals.
TEST(Levels, EqualAnswersArePickedByTheComputersOwnDice) {
  test::GameFixture fixture(2);
  five_equal_squares(fixture);
  const game::GameState& state = fixture.game.state;
  for (const Level level : {Level::NORMAL, Level::HARD}) {
    std::set<std::string> answers;
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
      const std::string answer =
          strategy::make_computer(level, seed)->move_answer(state);
      EXPECT_EQ(strategy::make_computer(level, seed)->move_answer(state),
                answer)
          << strategy::level_name(level) << " seed " << seed;
      answers.insert(answer);
    }
    EXPECT_GE(answers.size(), 3u) << strategy::level_name(level);
  }
}

TEST(Levels, EasySpendsPartOfItsCashAndNeverSells) {
  test::GameFixture fixture(2);
  fixture.galaxy({
      "A...........",
      "............",
      "......B.....",
  });
  fixture.company('A').share_price = 400.0f;
  fixture.company('B').share_price = 100.0f;
  fixture.holdings('A', 1) = 30.0f;
  fixture.holdings('B', 1) = 30.0f;
  fixture.cash(1) = 10000.0f;
  for (std::uint64_t seed = 1; seed <= 30; ++seed) {
    strategy::EasyPlayer easy(seed);
    const std::vector<std::string> answers =
        easy.purchase_answers(fixture.game.state);
    ASSERT_EQ(answers.size(), 2u);
    const long a = answers[0].empty() ? 0 : std::stol(answers[0]);
    const long b = answers[1].empty() ? 0 : std::stol(answers[1]);
    EXPECT_TRUE(a >= 0 && b >= 0) << seed;
    // From 30 % to 70 % of the cash, into one company.
    const long spent = a * 400 + b * 100;
    EXPECT_TRUE(spent >= 2800 && spent <= 7000) << seed << ": " << spent;
    EXPECT_TRUE(a == 0 || b == 0) << seed;
  }
}

}  // namespace
