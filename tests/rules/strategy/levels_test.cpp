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

// A kept game replayed without asking the computer puts its dice back where
// its answers left them: from there it answers as the one that played on.
TEST(Levels, ItsOwnStatePutBackItAnswersAsBefore) {
  test::GameFixture fixture(2);
  five_equal_squares(fixture);
  const game::GameState& state = fixture.game.state;
  for (const Level level : {Level::EASY, Level::NORMAL, Level::HARD}) {
    SCOPED_TRACE(std::string(strategy::level_name(level)));
    const auto played = strategy::make_computer(level, 7);
    const auto put_back = strategy::make_computer(level, 7);
    std::set<std::string> answers;
    for (int turn = 0; turn < 6; ++turn) {
      put_back->set_own_state(played->own_state());
      const std::string answer = played->move_answer(state);
      EXPECT_EQ(put_back->move_answer(state), answer) << "turn " << turn;
      answers.insert(answer);
    }
    if (level != Level::EASY) {
      // Its dice did move on between the answers.
      EXPECT_GE(answers.size(), 2u);
    }
  }
}

// Each level's versions: the ones that play now, and the ones kept for the
// records that were made before (no version is made up).
TEST(Levels, VersionsKeptForRecordsOfBefore) {
  struct Case {
    Level level;
    int version;
    const char* name;  // nullptr: this program does not have it
  };
  const Case cases[] = {
      {Level::EASY, 1, "easy"},     {Level::NORMAL, 1, "normal"},
      {Level::HARD, 1, "hard"},     {Level::NORMAL, 0, "first"},
      {Level::EASY, 0, nullptr},    {Level::HARD, 2, nullptr},
      {Level::NORMAL, -1, nullptr},
  };
  for (const Case& c : cases) {
    const auto computer = strategy::make_computer_at(c.level, c.version, 3);
    EXPECT_EQ(computer == nullptr, c.name == nullptr) << c.version;
    if (computer != nullptr) {
      EXPECT_EQ(computer->name(), c.name);
    }
  }
  for (const Level level : {Level::EASY, Level::NORMAL, Level::HARD}) {
    EXPECT_EQ(strategy::current_version(level), 1);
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
