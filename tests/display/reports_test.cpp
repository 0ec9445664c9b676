#include "display/reports.hpp"

#include <gtest/gtest.h>

#include "support/galaxy.hpp"

namespace {

TEST(HoldingsReport, CompaniesInPlayWithTheMoversHoldings) {
  test::GameFixture f(2);
  f.galaxy({"A.C.E"});
  f.company('A').share_price = 300.0f;
  f.company('C').share_price = 1234.5f;
  f.company('E').share_price = 12345678.0f;
  f.game.state.current_player = 2;
  f.holdings('A', 2) = 5.0f;
  f.holdings('E', 2) = 2.5f;
  f.holdings('A', 1) = 99.0f;
  // Share purchase asks in green; the report clears in that colour.
  f.console.set_colour(2, 0);
  f.console.print_text("LEFT OVER");
  display::holdings_report(f.game);
  f.expect({.text = {"                                        |",
                     "STOCK              PRICE   HOLDINGS     |",
                     "ALTAIR STARWAYS CO  300       5         |",
                     "CAPELLA FREIGHT CO  1234.5    0         |",
                     // a long price pushes the holdings to the next row
                     "ERIDANI EXPEDITERS  1.234568E+07        |",
                     "                              2.5       |",
                     "                                        |*19"},
            .attr = {"gggggggggggggggggggggggggggggggggggggggg|",
                     "RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRggggg|",
                     "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbgggggggg|",
                     "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbgggggggg|",
                     "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbggggggg|",
                     "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbgggggg|",
                     "gggggggggggggggggggggggggggggggggggggggg|*19"},
            .legend = {{'g', 0x02}, {'R', 0x04}, {'b', 0x01}},
            .cursor = {{8, 1}}});
}

// With no company to list, the header on row 2 and an empty line still come out, which leaves the
// cursor on row 4. No colour was set first, so the screen clears in 0x07.
TEST(HoldingsReport, NoCompanyInPlayShowsTheHeaderOnly) {
  test::GameFixture f;
  display::holdings_report(f.game);
  f.expect({.text = {"                                        |",
                     "STOCK              PRICE   HOLDINGS     |",
                     "                                        |*23"},
            .attr = {"........................................|",
                     "RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR.....|",
                     "........................................|*23"},
            .legend = {{'.', 0x07}, {'R', 0x04}},
            .cursor = {{4, 1}}});
}

TEST(TotalsReport, EveryPlayersWorthWithLongNumbersPushedDown) {
  test::GameFixture f(3);
  f.galaxy({"A.C.E"});
  f.company('A').share_price = 300.0f;
  f.company('C').share_price = 1234.5f;
  f.company('E').share_price = 12345678.0f;
  f.holdings('E', 1) = 1.0f;
  f.cash(2) = 3456.5f;
  f.holdings('A', 3) = 10.0f;
  f.holdings('C', 3) = 2.5f;
  f.holdings('A', 4) = 50.0f;  // beyond the number of players
  // The move prompt asks in red; the report clears in that colour.
  f.console.set_colour(4, 0);
  display::totals_report(f.game);
  f.expect({.text = {"                                        |*2",
                     "PLAYER STOCK VALUE   CASH    NET WORTH  |",
                     "                                        |",
                     // the stock value passes column 20, so the cash goes
                     // to the next row, and the net worth to the one after
                     "ANN     $ 1.234568E+07                  |",
                     "                   $ 6000    $          |",
                     " 1.235168E+07                           |",
                     "BOB     $ 0        $ 3456.5  $ 3456.5   |",
                     // a net worth ending in column 40 leaves an empty row
                     "CY      $ 6086.25  $ 6000    $ 12086.25 |",
                     "                                        |*16"},
            .attr = {"rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr|*2",
                     "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnrr|",
                     "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr|",
                     "wwwwwwwwwwwwwwwwwwwwwwwrrrrrrrrrrrrrrrrr|",
                     "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwrrrrrrrrrr|",
                     "wwwwwwwwwwwwwwrrrrrrrrrrrrrrrrrrrrrrrrrr|",
                     "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwrr|",
                     "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww|",
                     "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr|*16"},
            .legend = {{'r', 0x04}, {'n', 0x06}, {'w', 0x07}},
            .cursor = {{13, 1}}});
  // Nothing is stored: the final standings keep their own totals.
  EXPECT_EQ(f.game.state.players[1].stock_value, 0.0f);
}

}  // namespace
