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

// The hard level thinks while its move is held, for the least of its
// thought at the pace: never less than its budget's work, and no more than
// a core does in that time, so that a clock that stands still gives the
// same answer every time. With no clock or nobody waiting it does its
// budget's work.
TEST(Levels, TheHardLevelThinksForAsLongAsItsMoveIsHeld) {
  struct Case {
    const char* what;
    bool clock;
    double tick_ms;  // the clock moves on this much at each reading
    double ms_a_second;
    bool enough;  // the platform wants its time back
    long least_turns;
    long most_turns;
  };
  // A budget of about 100 turns; 8 ms a second allows 250 * 8 = 2000.
  const Case cases[] = {
      {"no clock", false, 0.0, 8.0, false, 50, 300},
      {"nobody waits", true, 0.0, 0.0, false, 50, 300},
      {"a clock that stands still", true, 0.0, 8.0, false, 1900, 2300},
      {"a clock that runs", true, 1.0, 8.0, false, 100, 1000},
      {"its time wanted back", true, 0.0, 8.0, true, 100, 300},
  };
  test::GameFixture fixture(2);
  five_equal_squares(fixture);
  const game::GameState& state = fixture.game.state;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> answers;
    for (int again = 0; again < 2; ++again) {
      strategy::HardPlayer hard(5, 100);
      long breaths = 0;
      hard.set_breather([&breaths] { ++breaths; });
      double now = 0.0;
      if (c.clock) {
        hard.set_clock(
            [&now, &c]() -> std::optional<double> {
              now += c.tick_ms;
              return now;
            },
            c.ms_a_second, [&c] { return c.enough; });
      }
      answers.push_back(hard.move_answer(state));
      // A breath at every turn played out, and one before the search.
      EXPECT_GE(breaths - 1, c.least_turns);
      EXPECT_LE(breaths - 1, c.most_turns);
      breaths = 0;
      (void)hard.purchase_answers(state);
      // Purchases, not held, do more than the least work unless the
      // platform wants its time back.
      EXPECT_GE(breaths - 1, c.enough ? 100 : 200) << "purchases";
      EXPECT_LE(breaths - 1, c.enough ? 150 : 300) << "purchases";
    }
    if (c.tick_ms == 0.0) {
      EXPECT_EQ(answers[0], answers[1]);
    }
  }
}

// Purchases are not held, whatever the clock: the second version does its
// budget's work for them, the third two and a half times that, at most
// 12,000 turns.
TEST(Levels, TheHardLevelsPurchasesDoAFixedWork) {
  struct Case {
    int version;
    int budget;
    long least_turns;
    long most_turns;
  };
  const Case cases[] = {
      {2, 100, 50, 120},
      {3, 100, 200, 300},
      {3, 20000, 11000, 12100},
  };
  test::GameFixture fixture(2);
  five_equal_squares(fixture);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    strategy::HardPlayer hard(5, c.budget, c.version);
    long breaths = 0;
    hard.set_breather([&breaths] { ++breaths; });
    hard.set_clock([]() -> std::optional<double> { return 0.0; }, 8.0);
    (void)hard.purchase_answers(fixture.game.state);
    EXPECT_GE(breaths - 1, c.least_turns);
    EXPECT_LE(breaths - 1, c.most_turns);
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
      {Level::HARD, 2, "hard"},     {Level::HARD, 3, "hard"},
      {Level::EASY, 0, nullptr},    {Level::HARD, 4, nullptr},
      {Level::NORMAL, -1, nullptr},
  };
  for (const Case& c : cases) {
    const auto computer = strategy::make_computer_at(c.level, c.version, 3);
    EXPECT_EQ(computer == nullptr, c.name == nullptr) << c.version;
    if (computer != nullptr) {
      EXPECT_EQ(computer->name(), c.name);
    }
  }
  for (const Level level : {Level::EASY, Level::NORMAL}) {
    EXPECT_EQ(strategy::current_version(level), 1);
  }
  EXPECT_EQ(strategy::current_version(Level::HARD), 3);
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
