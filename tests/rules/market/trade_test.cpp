#include "rules/market/trade.hpp"

#include <gtest/gtest.h>

#include "support/galaxy.hpp"

namespace {

using market::Verdict;

// The rule alone, on the current player's cash and holding of company A:
// what each answer earns and what it leaves.
TEST(Trade, AnswersTakenOrRefused) {
  struct Case {
    const char* answer;
    float price;
    float cash;
    float held;
    Verdict verdict;
    float held_after;
    float cash_after;
  };
  const Case cases[] = {
      {"12", 100, 6000, 5, Verdict::TAKEN, 17, 4800},
      {"12X", 100, 6000, 5, Verdict::TAKEN, 17, 4800},  // the leading number
      {"", 100, 6000, 5, Verdict::TAKEN, 5, 6000},
      {"XYZ", 100, 6000, 5, Verdict::TAKEN, 5, 6000},
      {"2.5", 100, 6000, 5, Verdict::TAKEN, 7.5, 5750},
      {"10", 100, 1000, 0, Verdict::TAKEN, 10, 0},  // a cost equal to the cash
      // .1 x 100 is 10.00000015, exactly 10 in single precision
      {".1", 100, 10, 0, Verdict::TAKEN, 0.1f, 0},
      {"61", 100, 6000, 5, Verdict::SHORT_OF_CASH, 5, 6000},
      {"1", 100, 50, 0, Verdict::SHORT_OF_CASH, 0, 50},
      {"-3", 100, 6000, 5, Verdict::TAKEN, 2, 6300},
      {"-5", 100, 6000, 5, Verdict::TAKEN, 0, 6500},  // all of it
      {"-3", 100, 6000, 2, Verdict::SHORT_OF_SHARES, 2, 6000},
      {"-.5", 100, 6000, 0, Verdict::SHORT_OF_SHARES, 0, 6000},
      // beyond single precision only the sign is left
      {"1E99", 100, 6000, 5, Verdict::SHORT_OF_CASH, 5, 6000},
      {"-1E99", 100, 6000, 1e30f, Verdict::SHORT_OF_SHARES, 1e30f, 6000},
      // a cost beyond it is infinite
      {"1E38", 100, 6000, 5, Verdict::SHORT_OF_CASH, 5, 6000},
      {"-1E38", 100, 6000, 5, Verdict::SHORT_OF_SHARES, 5, 6000},
      // the quotient 273413 rounds up: that many cost 82023900
      {"273413", 300, 82023896.0f, 0, Verdict::SHORT_OF_CASH, 0, 82023896.0f},
      {"273412", 300, 82023896.0f, 0, Verdict::TAKEN, 273412, 296},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    test::GameFixture f(2);
    f.company('A') = {1, c.price};
    f.cash(1) = c.cash;
    f.holdings('A', 1) = c.held;
    const game::GameState before = f.game.state;
    EXPECT_EQ(market::trade_answer(f.game.state, 1, c.answer), c.verdict);
    EXPECT_EQ(f.holdings('A', 1), c.held_after);
    EXPECT_EQ(f.cash(1), c.cash_after);
    if (c.verdict != Verdict::TAKEN) {
      EXPECT_TRUE(f.game.state == before) << "a refusal changed the state";
    }
  }
}

// Only the current player's cash and that one company's holding move.
TEST(Trade, TouchesNothingButTheTradersCashAndHolding) {
  test::GameFixture f(3);
  f.game.state.current_player = 2;
  f.company('A') = {1, 100.0f};
  f.company('B') = {2, 300.0f};
  for (int p = 1; p <= 3; ++p) {
    f.holdings('A', p) = 4.0f;
    f.holdings('B', p) = 4.0f;
  }
  game::GameState expected = f.game.state;
  expected.holdings[2][2] = 6.0f;
  expected.players[2].cash -= 600.0f;
  EXPECT_EQ(market::trade_shares(f.game.state, 2, 2.0f), Verdict::TAKEN);
  EXPECT_TRUE(f.game.state == expected);
}

TEST(Trade, TheOfferedMaximumMayExceedWhatTheCashPays) {
  struct Case {
    float cash;
    float price;
    float shown;
  };
  const Case cases[] = {
      {6000, 100, 60},
      {6050, 100, 60},
      {99.5f, 100, 0},
      {0, 100, 0},
      // one more than the cash test takes
      {82023896.0f, 300, 273413},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(market::max_shares(c.cash, c.price), c.shown)
        << std::hexfloat << c.cash << " at " << c.price;
  }
}

}  // namespace
