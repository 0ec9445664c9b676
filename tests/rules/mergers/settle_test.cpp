/*
 * Settles small hand-drawn mergers and compares the outcome with figures worked out beforehand.
 * The fixture draws a galaxy with the move at '@', a test sets holdings and prices, then calls
 * settle_merger directly with company 2 (B) absorbed into company 1 (A). Results are read from two
 * places: the changed game state, and the returned Merger, whose exchanges record the share swap
 * as it stood before a split. Players and companies count from 1.
 */
#include "rules/mergers/settle.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "support/galaxy.hpp"

namespace {

TEST(MergerSettlement, TwoOldSharesGiveOneNewRoundedUp) {
  struct Case {
    float old_shares;
    float new_shares;
  };
  // New shares are half the old ones, with a half rounded up: 3 old give 1.5, so 2, and 7 give
  // 3.5, so 4. A single share is therefore never lost.
  const Case cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {5, 3}, {7, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.old_shares);
    test::GameFixture f;
    f.galaxy({"A@B"});
    f.holdings('A', 1) = 10.0f;
    f.holdings('B', 1) = c.old_shares;
    f.holdings('B', 2) = 1.0f;
    mergers::settle_merger(f.game.state, f.move(), 2, 1);
    // The new shares are added to the 10 already held in the survivor, not put in their place.
    EXPECT_EQ(f.holdings('A', 1), 10.0f + c.new_shares);
    EXPECT_EQ(f.holdings('A', 2), 1.0f);
    EXPECT_EQ(f.holdings('B', 1), 0.0f);
    EXPECT_EQ(f.holdings('B', 2), 0.0f);
  }
}

TEST(MergerSettlement, BonusPoolIsSharedInProportionRoundedDown) {
  struct Case {
    const char* what;
    float market_level;
    float price;
    std::vector<float> old_shares;  // players 1, 2, ...
    std::vector<float> bonus;
    std::vector<float> new_shares;
  };
  // The pool is factor x price, and the factor is 8 + 4 x market_level: level 0.5 gives 10, so 10
  // x 1000 = 10000. Of 20 old shares, 5 earn a quarter, 2500, and 15 earn 7500. A third of 8000 is
  // 2666.67 and pays 2666; what rounding cuts off goes to nobody.
  const Case cases[] = {
      {"factor 10, pool 10000", 0.5f, 1000, {5, 15}, {2500, 7500}, {3, 8}},
      {"factor 8, pool 8000 in thirds",
       0.0f,
       1000,
       {1, 1, 1},
       {2666, 2666, 2666},
       {1, 1, 1}},
      // Seven turns in (1/17 + ... + 1/11): a factor of 10.042337. In
      // single precision 11 x 2100 x factor is 231978 = 23 x 10086, where
      // the exact 10085.99975 would round down to 10085.
      {"single precision, in the written order",
       0.51058424f,
       2100,
       {11, 12},
       {10086, 11002},
       {6, 6}},
      // everybody sold out: no pool, and the rest goes on
      {"nobody holds shares", 0.0f, 1000, {0, 0}, {0, 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int players = static_cast<int>(c.old_shares.size());
    test::GameFixture f(players);
    f.galaxy({"AA@", "..B"});
    f.game.state.market_level = c.market_level;
    f.company('B').share_price = c.price;
    for (int p = 1; p <= players; ++p) {
      f.holdings('B', p) = c.old_shares[p - 1];
    }
    mergers::settle_merger(f.game.state, f.move(), 2, 1);
    for (int p = 1; p <= players; ++p) {
      EXPECT_EQ(f.cash(p), 6000.0f + c.bonus[p - 1]) << p;
      EXPECT_EQ(f.holdings('A', p), c.new_shares[p - 1]) << p;
    }
    // Two A squares and one B square make 3. This holds in the case without shareholders too,
    // since the map and price steps do not depend on a bonus.
    EXPECT_EQ(f.company('A').size, 3);
    EXPECT_EQ(f.company('A').share_price, 100.0f + c.price);
    EXPECT_EQ(f.game.state.map.at(2, 3), game::company_code(1));
  }
}

TEST(MergerSettlement, NoShareholdersMeansBonusesOfNothing) {
  test::GameFixture f;
  f.galaxy({"A@B"});
  f.holdings('A', 1) = 3.0f;
  const game::Merger merger =
      mergers::settle_merger(f.game.state, f.move(), 2, 1);
  // An Exchange lists old shares, new shares, holdings afterwards and bonus. With no B shares at
  // all, a proportion of 0/0 would be NaN, which equals nothing, so the zero bonus shows that this
  // division is avoided or its result discarded.
  EXPECT_EQ(merger.exchanges[1], (game::Exchange{0, 0, 3, 0}));
  EXPECT_EQ(merger.exchanges[2], (game::Exchange{0, 0, 0, 0}));
}

TEST(MergerSettlement, PricesAddAndSplitAt3000WithTheNewSharesDoubled) {
  struct Case {
    float survivor_price;
    float absorbed_price;
    float price_after;
    float shares_after;  // 4 held + 2 for 3 old
    bool splits;
  };
  // Traced for the second case: 1900 + 1300 = 3200 reaches 3000, so the price halves to 1600 and
  // the 4 + 2 = 6 shares double to 12. In the first, 2000 stays below the limit and nothing
  // doubles.
  const Case cases[] = {
      {1200, 800, 2000, 6, false},
      {1900, 1300, 1600, 12, true},
      {1700, 1300, 1500, 12, true},  // exactly 3000
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.survivor_price + c.absorbed_price);
    test::GameFixture f;
    f.galaxy({"A@B"});
    f.company('A').share_price = c.survivor_price;
    f.company('B').share_price = c.absorbed_price;
    f.holdings('A', 1) = 4.0f;
    f.holdings('B', 1) = 3.0f;
    const game::Merger merger =
        mergers::settle_merger(f.game.state, f.move(), 2, 1);
    EXPECT_EQ(f.company('A').share_price, c.price_after);
    EXPECT_EQ(f.holdings('A', 1), c.shares_after);
    EXPECT_EQ(f.company('B').share_price, 100.0f);
    EXPECT_EQ(merger.split, c.splits);
    // The transactions are told as they were before the split.
    EXPECT_EQ(merger.exchanges[1].holdings, 6.0f);
  }
}

TEST(MergerSettlement, AbsorbedCompanyLeavesPlayAndItsSquaresChangeHands) {
  test::GameFixture f(3);
  f.galaxy({"AAAAAAAAAA", "BBB@.*", "B....+"});
  f.holdings('B', 1) = 2.0f;
  f.holdings('B', 3) = 4.0f;
  f.company('B').share_price = 700.0f;
  mergers::settle_merger(f.game.state, f.move(), 2, 1);
  EXPECT_EQ(f.company('A').size, 14);  // the move's square is not counted
  EXPECT_EQ(f.company('B').size, 0);
  EXPECT_EQ(f.company('B').share_price, 100.0f);
  // The loop goes one past the three players, so the unused fourth slot has to read zero as well.
  for (int p = 1; p <= 4; ++p) {
    EXPECT_EQ(f.holdings('B', p), 0.0f) << p;
  }
  EXPECT_EQ(f.galaxy_rows(3),
            (std::vector<std::string>{"AAAAAAAAAA..", "AAAA.*......",
                                      "A....+......"}));
}

TEST(MergerSettlement, FourPlayersShareTheBonusByTheirOldShares) {
  test::GameFixture f(4);
  f.galaxy({"AA@B"});
  f.company('B').share_price = 1000.0f;
  // Slot 0 is filler, so that the index is the player's number.
  const float old_shares[] = {0, 5, 15, 0, 1};
  const float survivor_shares[] = {0, 2, 0, 10, 0};
  for (int p = 1; p <= 4; ++p) {
    f.holdings('B', p) = old_shares[p];
    f.holdings('A', p) = survivor_shares[p];
  }
  const game::Merger merger =
      mergers::settle_merger(f.game.state, f.move(), 2, 1);
  EXPECT_EQ(merger.absorbed, 2);
  EXPECT_EQ(merger.survivor, 1);
  // Pool 8 x 1000 shared by 21 shares: 40000/21, 120000/21, 0, 8000/21.
  const game::Exchange expected[] = {
      {}, {5, 3, 5, 1904}, {15, 8, 8, 5714}, {0, 0, 10, 0}, {1, 1, 1, 380}};
  for (int p = 1; p <= 4; ++p) {
    EXPECT_EQ(merger.exchanges[p], expected[p]) << p;
    // The four bonuses add up to 7998 of the 8000, because each share is rounded down on its own.
    EXPECT_EQ(f.cash(p), 6000.0f + expected[p].bonus) << p;
  }
}

}  // namespace
