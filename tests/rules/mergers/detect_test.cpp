/*
 * Plays a move between companies on a small map and checks what detect_merger makes of it: who
 * survives, in which order the others are absorbed, and the resulting price, size, holdings and
 * cash. The fixture draws the map, with '@' as the square played, and the tests then set sizes or
 * prices by hand. Results come back both in the game state and in the outcome, whose mergers are
 * listed in the order they were settled.
 */
#include "rules/mergers/detect.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "support/galaxy.hpp"

namespace {

TEST(MergerDetection, LargestSurvivesAndTheOthersAreAbsorbedInSideOrder) {
  struct Case {
    const char* what;
    const char* sides;  // above, below, right, left; '.' for no company
    std::array<int, 6> size;
    char survivor;
    char last_absorbed;
    float survivor_price;  // 100 for each company merged in, once
  };
  // In "ABC." the sizes are 3, 5 and 4: C beats A above but not B, the largest so far, so B
  // survives. A and then C are absorbed, and the price is 3 x 100.
  const Case cases[] = {
      {"a tie goes to the side above", "A..B", {0, 2, 2}, 'A', 'B', 200},
      {"larger on the right", "A.B.", {0, 3, 5}, 'B', 'A', 200},
      {"a tie goes to the side below before the right",
       ".CD.",
       {0, 0, 0, 2, 2},
       'C',
       'D',
       200},
      {"compared with the largest so far, not with the side above",
       "ABC.",
       {0, 3, 5, 4},
       'B',
       'C',
       300},
      {"the left side wins only when strictly larger",
       "A..B",
       {0, 2, 3},
       'B',
       'A',
       200},
      {"three companies: absorbed above first, then left",
       "A.BC",
       {0, 2, 4, 3},
       'B',
       'C',
       300},
      {"one company on two sides is absorbed once",
       "AAB.",
       {0, 3, 5},
       'B',
       'A',
       200},
      {"four companies: three settlements",
       "ABCD",
       {0, 1, 2, 4, 3},
       'C',
       'D',
       400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::GameFixture f;
    const std::string s = c.sides;
    // The sides string runs above, below, right, left, so its last letter goes to the left of the
    // '@' in the middle row.
    f.galaxy({std::string{'.', s[0], '.'}, std::string{s[3], '@', s[2]},
              std::string{'.', s[1], '.'}});
    int total = 0;
    for (int n = 1; n <= 5; ++n) {
      // Sizes are set after the map is drawn and need not match its squares, so a company with one
      // square here can still count as 5.
      f.game.state.companies[n].size = c.size[n];
      // Searching by company number counts a company once even when it touches two sides: "AAB."
      // gives 3 + 5 = 8. The square just played is not added.
      if (s.find(static_cast<char>('A' + n - 1)) != std::string::npos) {
        total += c.size[n];
      }
    }
    game::MoveOutcome outcome;
    mergers::detect_merger(f.game.state, f.move(), outcome);

    const int winner = c.survivor - 'A' + 1;
    EXPECT_EQ(f.game.state.map.at(2, 2), game::company_code(winner));
    EXPECT_EQ(f.company(c.survivor).size, total);
    EXPECT_EQ(f.company(c.survivor).share_price, c.survivor_price);
    for (char letter : s) {
      if (letter != '.' && letter != c.survivor) {
        EXPECT_EQ(f.company(letter).size, 0) << letter;
      }
    }
    // Every side that held a company now shows the survivor.
    for (game::CellCode side : game::sides_of(f.game.state.map, f.move())) {
      EXPECT_TRUE(game::company_of(side) == 0 ||
                  game::company_of(side) == winner);
    }
    // Stops the test before the next line would index the list with -1.
    ASSERT_GT(outcome.merger_count, 0);
    const game::Merger& last = outcome.mergers[outcome.merger_count - 1];
    EXPECT_EQ(last.absorbed, c.last_absorbed - 'A' + 1);
    EXPECT_EQ(last.survivor, winner);
  }
}

TEST(MergerDetection, SecondAbsorptionStartsFromASplitTheFirstMade) {
  test::GameFixture f;
  // B stands on the right and C on the left, so B is absorbed first, because the right side comes
  // before the left.
  f.galaxy({"AAA", "C@B"});
  f.company('A').share_price = 2000.0f;
  f.company('B').share_price = 1000.0f;
  f.company('C').share_price = 500.0f;
  f.holdings('A', 1) = 4.0f;
  f.holdings('B', 1) = 2.0f;
  f.holdings('C', 1) = 2.0f;
  game::MoveOutcome outcome;
  mergers::detect_merger(f.game.state, f.move(), outcome);
  // B first: 4 + 1 shares, price 3000, split to 1500 and 10 shares; then C:
  // 10 + 1 shares at 1500 + 500. Each bonus is 8 x the price, all to ANN.
  EXPECT_EQ(f.company('A').share_price, 2000.0f);
  // Two absorbed shares become one. B's come in before the split and are doubled with the rest, (4
  // + 1) x 2 = 10; C's single share comes after it.
  EXPECT_EQ(f.holdings('A', 1), 11.0f);
  EXPECT_EQ(f.company('A').size, 5);
  EXPECT_EQ(f.cash(1), 6000.0f + 8000.0f + 4000.0f);
  ASSERT_EQ(outcome.merger_count, 2);
  EXPECT_EQ(outcome.mergers[0].absorbed, 2);
  EXPECT_TRUE(outcome.mergers[0].split);
  EXPECT_EQ(outcome.mergers[1].absorbed, 3);
  EXPECT_FALSE(outcome.mergers[1].split);
}

}  // namespace
