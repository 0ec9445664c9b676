/*
 * Calls split_stock directly on a prepared state and checks that it halves one company's price and
 * doubles its shares, while the company's size, other companies' holdings and cash stay as they
 * were.
 */
#include "rules/market/split.hpp"

#include <gtest/gtest.h>

#include "support/galaxy.hpp"

namespace {

TEST(Split, HalvesThePriceRoundingDown) {
  struct Case {
    float before;
    float after;
  };
  // Odd prices lose the half: 3099 / 2 = 1549.5 becomes 1549.
  const Case cases[] = {
      {3000.0f, 1500.0f},
      {3001.0f, 1500.0f},
      {3099.0f, 1549.0f},
      {5998.0f, 2999.0f},  // two companies at 2999 merged
  };
  for (const Case& c : cases) {
    test::GameFixture f;
    f.company('C') = {6, c.before};
    // The company is passed by number, so 3 here is the fixture's 'C'.
    market::split_stock(f.game.state, 3);
    EXPECT_EQ(f.company('C').share_price, c.after) << c.before;
    EXPECT_EQ(f.company('C').size, 6) << c.before;
  }
}

TEST(Split, DoublesTheHoldingsOfThePlayersInTheGameOnly) {
  test::GameFixture f(2);
  f.company('B') = {4, 3200.0f};
  f.holdings('B', 1) = 7.0f;
  f.holdings('B', 2) = 0.0f;
  f.holdings('B', 3) = 3.0f;  // players beyond the count are left alone
  f.holdings('B', 4) = 4.0f;
  f.holdings('A', 1) = 5.0f;
  f.cash(1) = 1234.0f;
  market::split_stock(f.game.state, 2);
  EXPECT_EQ(f.holdings('B', 1), 14.0f);
  EXPECT_EQ(f.holdings('B', 2), 0.0f);
  EXPECT_EQ(f.holdings('B', 3), 3.0f);
  EXPECT_EQ(f.holdings('B', 4), 4.0f);
  EXPECT_EQ(f.holdings('A', 1), 5.0f);
  EXPECT_EQ(f.cash(1), 1234.0f);
}

}  // namespace
