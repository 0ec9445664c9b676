/*
 * Calls endgame::final_standings with a scripted keyboard and compares the whole screen and the
 * cursor, in one test the colours too, then the state left behind. Each test fills the state of a
 * new harness through prepare, may then change single prices, holdings or cash amounts, and makes
 * one call per harness. That call prints the table, reads the answer and returns whether to play
 * again. It also zeroes the money of the players in the game, so the printed amounts can be
 * checked only on the screen.
 */
#include "rules/endgame/standings.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "support/harness.hpp"

namespace {

// Players with names and cash, companies at 100 and no shares held.
void prepare(game::GameState& s, std::initializer_list<const char*> names) {
  // Players are numbered from 1, so the count is also the highest player number: two names fill
  // slots 1 and 2, and slot 0 is not written.
  s.player_count = static_cast<int>(names.size());
  int p = 1;
  for (const char* name : names) {
    s.players[p++] = {name, 6000.0f, 0.0f};
  }
  // Holdings are not written here: the state must come from a new harness, and a test adds its
  // shares after this call.
  for (int c = 1; c <= game::COMPANIES; ++c) {
    s.companies[c].share_price = 100.0f;
  }
}

TEST(FinalStandings, ShowsEachPlayersStockCashAndNetWorthInRed) {
  // The answer is scripted before the call because final_standings asks for it before it returns;
  // the carriage return ends the line.
  test::Harness h("NO\r");
  game::GameState& s = h.game.state;
  prepare(s, {"ANN", "KIM"});
  s.companies[1].share_price = 1200.0f;
  // Holdings are indexed by company first, then by player. ANN's 10 shares at 1200 make 12000, and
  // with 3456.5 in cash the net worth is 15456.5.
  s.holdings[1][1] = 10.0f;
  s.players[1].cash = 3456.5f;
  s.players[2].cash = 21000.0f;

  EXPECT_FALSE(endgame::final_standings(h.game));
  // A bar closes each 40-column row, and a number after the star repeats the row: 11 single rows
  // and 14 blank ones make the 25 of the screen.
  h.expect({.text = {"                                        |",
                     "        SPECIAL ANNOUNCEMENT!!          |",
                     "                                        |",
                     "         THE GAME IS OVER -             |",
                     "HERE ARE THE FINAL STANDINGS:           |",
                     "                                        |",
                     "PLAYER STOCK VALUE   CASH    NET WORTH  |",
                     "                                        |",
                     "ANN     $ 12000    $ 3456.5  $ 15456.5  |",
                     "KIM     $ 0        $ 21000   $ 21000    |",
                     "ANOTHER GAME? NO                        |",
                     "                                        |*14"},
            .attr = {"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb|*3",
                     "rrrrrrrrrrrrrrrrrrrrrrrrrrrrbbbbbbbbbbbb|",
                     "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrbbbbbbbbbb|",
                     "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb|",
                     "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrbb|",
                     "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb|",
                     "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrb|",
                     "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrbbb|",
                     "rrrrrrrrrrrrrrrrbbbbbbbbbbbbbbbbbbbbbbbb|",
                     "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb|*14"},
            // The cleared screen and the headline blink in brown.
            .legend = {{'b', 0x86}, {'r', 0x04}},
            .cursor = {{12, 1}}});
  // Both stock value and cash must be back at zero after the call, even when the answer is no.
  for (int p = 1; p <= 2; ++p) {
    EXPECT_EQ(s.players[p].stock_value, 0.0f);
    EXPECT_EQ(s.players[p].cash, 0.0f);
  }
}

TEST(FinalStandings, LongNumbersPushTheLaterColumnsDown) {
  test::Harness h("YES\r");
  game::GameState& s = h.game.state;
  prepare(s, {"ANN", "KIM", "CHRISTO"});
  s.players[4] = {"DEE", 6000.0f, 0.0f};  // not in this game
  // Numbers print with seven significant digits, so this one becomes 1.234568E+07. With 6000 in
  // cash the sum is 12351678, shown as 1.235168E+07.
  s.companies[1].share_price = 12345678.0f;
  s.holdings[1][1] = 1.0f;
  s.players[2].cash = 12345.67f;
  // The stock value adds up over the companies.
  s.companies[2].share_price = 250.0f;
  // CHRISTO's stock is 3 x 250 from company 2 plus 2 x 25 from company 3, so 800, and 1800.5 with
  // the cash.
  s.holdings[2][3] = 3.0f;
  s.companies[3].share_price = 25.0f;
  s.holdings[3][3] = 2.0f;
  s.players[3].cash = 1000.5f;

  EXPECT_TRUE(endgame::final_standings(h.game));
  h.expect({.text = {"                                        |",
                     "        SPECIAL ANNOUNCEMENT!!          |",
                     "                                        |",
                     "         THE GAME IS OVER -             |",
                     "HERE ARE THE FINAL STANDINGS:           |",
                     "                                        |",
                     "PLAYER STOCK VALUE   CASH    NET WORTH  |",
                     "                                        |",
                     // An exponent-form stock value passes column 20, so
                     // the cash goes to the next row; a net worth longer
                     // than the row's rest starts on the row after.
                     "ANN     $ 1.234568E+07                  |",
                     "                   $ 6000    $          |",
                     " 1.235168E+07                           |",
                     // A 10-character cash pushes the net worth down, and
                     // a 10-character net worth ends in column 40 and
                     // leaves an empty row.
                     "KIM     $ 0        $ 12345.67           |",
                     "                             $ 12345.67 |",
                     "                                        |",
                     "CHRISTO $ 800      $ 1000.5  $ 1800.5   |",
                     "ANOTHER GAME? YES                       |",
                     "                                        |*9"},
            .cursor = {{17, 1}}});
  for (int p = 1; p <= 3; ++p) {
    EXPECT_EQ(s.players[p].stock_value, 0.0f);
    EXPECT_EQ(s.players[p].cash, 0.0f);
  }
  // Slot 4 lies beyond the player count of 3: it gets no row in the table and keeps its cash, so
  // the clearing must stop at the count.
  EXPECT_EQ(s.players[4].cash, 6000.0f);
}

TEST(FinalStandings, OnlyAFirstUpperCaseYPlaysAgain) {
  const struct {
    const char* answer;
    bool again;
  } cases[] = {
      {"YES", true},  {"Y", true},   {"YNOT", true}, {"y", false},
      {"yes", false}, {"NO", false}, {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("answer \"") + c.answer + "\"");
    // A new harness for each answer, since a call uses up the scripted keys and clears the
    // players' cash. The empty answer sends only the carriage return, which leaves no first
    // character to compare and must count as no.
    test::Harness h(std::string(c.answer) + "\r");
    prepare(h.game.state, {"ANN", "KIM"});
    EXPECT_EQ(endgame::final_standings(h.game), c.again);
  }
}

}  // namespace
