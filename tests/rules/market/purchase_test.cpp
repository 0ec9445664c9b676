#include "rules/market/purchase.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/galaxy.hpp"

namespace {

constexpr const char* kBlank = "                                        |";

TEST(SharePurchase, WritesItsThreeLinesOverWhatTheScreenHeld) {
  test::GameFixture f(2, "12\r");
  f.company('A') = {1, 100.0f};
  f.holdings('A', 1) = 5.0f;
  f.console.set_colour(7, 1);
  for (int row = 20; row <= 23; ++row) {
    f.console.locate(row, 1);
    f.console.print_text(std::string(40, 'X'));
  }
  market::share_purchase(f.game);
  EXPECT_EQ(f.holdings('A', 1), 17.0f);
  EXPECT_EQ(f.cash(1), 4800.0f);
  f.expect(
      {.text = {std::string(kBlank) + "*19",
                "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX|",
                "ANN YOUR CURRENT CASH= $ 6000     XXXXXX|",
                "BUY ALTAIR STARWAYS CO AT $ 100 XXXXXXXX|",
                "MAX=  60   YOU NOW OWN  5 ? 12    XXXXXX|", kBlank, kBlank},
       .attr = {"????????????????????????????????????????|*19",
                "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx|",
                "NNNwwwwwwwwwwwwwwwwwwwwwrrrrrrrrrrxxxxxx|",
                "oooouuuuuuuuuuuuuuuuuuwwwwwwwwwwxxxxxxxx|",
                "ooooowwwwwwgggggggggggggggggggggggxxxxxx|",
                "????????????????????????????????????????|*2"},
       .legend = {{'x', 0x17},  // what stood there
                  {'N', 0xF4},  // blinking red on white
                  {'w', 0x07},
                  {'r', 0x04},
                  {'o', 0x06},  // brown
                  {'u', 0x01},  // company 1's own colour
                  {'g', 0x02}},
       .cursor = {{24, 1}}});
}

TEST(SharePurchase, AnswersBuySellOrWarn) {
  struct Case {
    const char* script;
    float cash;
    float held;
    float held_after;
    float cash_after;
    int warnings;
  };
  const Case cases[] = {
      {"12X\r", 6000, 5, 17, 4800, 0},  // the leading number counts
      {"\r", 6000, 5, 5, 6000, 0},
      {"m\r", 6000, 5, 5, 6000, 0},  // commands are upper case only
      {"s\r", 6000, 5, 5, 6000, 0},
      {"t\r", 6000, 5, 5, 6000, 0},
      {"2.5\r", 6000, 5, 7.5, 5750, 0},
      {"10\r", 1000, 0, 10, 0, 0},  // a cost equal to the cash
      // .1 x 100 is 10.00000015, exactly 10 in single precision
      {".1\r", 10, 0, 0.1f, 0, 0},
      {"61\r0\r", 6000, 5, 5, 6000, 1},  // one more than the maximum
      {"1\r.5\r", 50, 0, 0.5, 0, 1},     // cash below the price
      {"-3\r", 6000, 5, 2, 6300, 0},
      // no selling of shares one does not have
      {"-3\r-2\r", 6000, 2, 0, 6200, 1},
      {"-.5\r0\r", 6000, 0, 0, 6000, 1},
      // amounts beyond the float range, and a cost beyond it
      {"1E99\r-1E99\r0\r", 6000, 5, 5, 6000, 2},
      {"1E38\r0\r", 6000, 5, 5, 6000, 1},
      {"-1E38\r0\r", 6000, 5, 5, 6000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    test::GameFixture f(2, c.script);
    f.company('A') = {1, 100.0f};
    f.cash(1) = c.cash;
    f.holdings('A', 1) = c.held;
    EXPECT_NO_THROW(market::share_purchase(f.game));
    EXPECT_EQ(f.holdings('A', 1), c.held_after);
    EXPECT_EQ(f.cash(1), c.cash_after);
    EXPECT_EQ(f.game.state.warning_count, c.warnings);
    EXPECT_EQ(f.platform.keys_left(), 0u);
  }
}

TEST(SharePurchase, WarningsOverwriteTheStatusLineAndOfferAgain) {
  struct Case {
    const char* script;
    float cash;
    float held;
    const char* row21;
    const char* attr21;
    const char* row23;
    const char* name = "ANN";
  };
  const Case cases[] = {
      {"61\r0\r", 6000, 5, "YOU ONLY HAVE $ 6000 - TRY AGAIN        |",
       "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWrr......|",
       "MAX=  60   YOU NOW OWN  5 ? 0           |"},
      {"-3\r0\r", 6000, 2, "YOU ONLY OWN 2 SHARES - TRY AGAIN       |",
       "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWr......|",
       "MAX=  60   YOU NOW OWN  2 ? 0           |"},
      // a second warning over the first: a cash warning covers a cash
      // warning exactly, and a shorter warning leaves no letter of a longer
      {"61\r61\r0\r", 6000, 5, "YOU ONLY HAVE $ 6000 - TRY AGAIN        |",
       "GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGrr......|",
       "MAX=  60   YOU NOW OWN  5 ? 0           |"},
      {"-9\r61\r0\r", 6000, 5, "YOU ONLY HAVE $ 6000 - TRY AGAIN        |",
       "GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGr......|",
       "MAX=  60   YOU NOW OWN  5 ? 0           |"},
      {"1001\r-9\r0\r", 100000, 5, "YOU ONLY OWN 5 SHARES - TRY AGAIN       |",
       "GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGrr....|",
       "MAX=  1000   YOU NOW OWN  5 ? 0         |"},
      // a status line longer than the warning: after a seven-letter name
      // the cash's last digit stands beyond it, and the warning blanks it
      {"61\r0\r", 6000, 5, "YOU ONLY HAVE $ 6000 - TRY AGAIN        |",
       "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWrrrrr..|",
       "MAX=  60   YOU NOW OWN  5 ? 0           |", "BARTHOL"},
      {"654\r0\r", 65320, 5, "YOU ONLY HAVE $ 65320 - TRY AGAIN       |",
       "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWrrrrr.|",
       "MAX=  653   YOU NOW OWN  5 ? 0          |", "BARTHOL"},
      {"-9\r0\r", 65320, 5, "YOU ONLY OWN 5 SHARES - TRY AGAIN       |",
       "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWrrrrr.|",
       "MAX=  653   YOU NOW OWN  5 ? 0          |", "BARTHOL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    test::GameFixture f(2, c.script);
    f.company('A') = {1, 100.0f};
    f.game.state.players[1].name = c.name;
    f.cash(1) = c.cash;
    f.holdings('A', 1) = c.held;
    market::share_purchase(f.game);
    f.expect({.text = {std::string(kBlank) + "*20", c.row21,
                       "BUY ALTAIR STARWAYS CO AT $ 100         |", c.row23,
                       kBlank, kBlank},
              .attr = {"????????????????????????????????????????|*20", c.attr21,
                       "????????????????????????????????????????|*4"},
              // W, G: the first and second warning colours, blinking blue
              // and blinking green
              .legend = {{'W', 0x81}, {'G', 0x82}, {'r', 0x04}, {'.', 0x07}},
              .cursor = {{24, 1}}});
  }
}

// The next offer's status line blanks, in its own colours, what a longer text
// of the offer before it left on row 21; a command's screen has cleared the
// row, and what the screen held before the purchase stays.
TEST(SharePurchase, AStatusLineBlanksWhatTheOfferBeforeItLeft) {
  struct Case {
    const char* what;
    const char* script;
    const char* name;
    float cash;
    std::vector<std::string_view> galaxy;
    const char* row21;
    const char* attr21;
  };
  const Case cases[] = {
      {"after a longer warning",
       "-1\r0\r0\r",
       "X",
       6977,
       {"A.B"},
       "X YOUR CURRENT CASH= $ 6977             |",
       "Nwwwwwwwwwwwwwwwwwwwwwrrrrrrrrrrrwwwwwww|"},
      {"after a status line five digits longer",
       "12345\r0\r",
       "ANN",
       1234505,
       {"A.B"},
       "ANN YOUR CURRENT CASH= $ 5              |",
       "NNNwwwwwwwwwwwwwwwwwwwwwrrrrrrrrrrrrrwww|"},
      {"after a report",
       "-1\rS\r0\r",
       "X",
       6977,
       {"A.."},
       "X YOUR CURRENT CASH= $ 6977             |",
       "Nwwwwwwwwwwwwwwwwwwwwwrrrrrrrrrrgggggggg|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::GameFixture f(2, c.script);
    f.galaxy(c.galaxy);
    f.game.state.players[1].name = c.name;
    f.cash(1) = c.cash;
    market::share_purchase(f.game);
    EXPECT_EQ(f.platform.keys_left(), 0u);
    f.expect({.text = {std::string(kBlank) + "*20", c.row21,
                       kBlank + std::string("*4")},
              .attr = {"????????????????????????????????????????|*20", c.attr21,
                       "????????????????????????????????????????|*4"},
              .legend = {{'N', 0xF4},  // blinking red on white
                         {'w', 0x07},
                         {'r', 0x04},
                         {'g', 0x02}},  // the report's green
              .first_row = 21,
              .last_row = 21});
  }
}

TEST(SharePurchase, WarningColourRunsOnAcrossTurns) {
  test::GameFixture f(2, "61\r61\r0\r");
  f.company('B') = {1, 100.0f};
  f.game.state.warning_count = 5;
  market::share_purchase(f.game);
  EXPECT_EQ(f.console.screen().at(21, 1).attr, 0x87);  // blinking white
  f.game.state.current_player = 2;
  f.type("61\r0\r");
  market::share_purchase(f.game);
  EXPECT_EQ(f.console.screen().at(21, 1).attr, 0x81);  // back to blue
  EXPECT_EQ(f.game.state.warning_count, 8);
}

TEST(SharePurchase, UpperCaseCommandsOfferTheSameCompanyAgain) {
  struct Case {
    const char* answer;
    bool command;
  };
  const Case cases[] = {{"M", true},   {"S", true},   {"T", true},
                        {"MAP", true}, {"TOT", true}, {"STOCK", true},
                        {"m", false},  {"s", false},  {"t", false},
                        {"XYZ", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // Companies 1 and 3 in play; 2 is skipped.
    test::GameFixture f(2, std::string(c.answer) + "\r5\r0\r");
    f.galaxy({"A.C"});
    EXPECT_NO_THROW(market::share_purchase(f.game));
    EXPECT_EQ(f.holdings('A', 1), c.command ? 5.0f : 0.0f);
    EXPECT_EQ(f.holdings('C', 1), c.command ? 0.0f : 5.0f);
    EXPECT_EQ(f.holdings('B', 1), 0.0f);
    // Without the command the last answer is never asked for.
    EXPECT_EQ(f.platform.keys_left(), c.command ? 0u : 2u);
  }
}

TEST(SharePurchase, ACommandShowsItsScreenThenTheWholeOfferAgain) {
  struct Case {
    const char* answer;
    int row;  // a row of the command's own screen
    const char* text;
  };
  const Case cases[] = {
      {"S", 3, "ALTAIR STARWAYS CO  300       3         "},
      {"T", 5, "ANN     $ 900      $ 6000    $ 6900     "},
      {"M", 1, "         MAP OF THE GALAXY  Move 0      "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    test::GameFixture f(2, std::string(c.answer) + "\r0\r");
    f.galaxy({"A.."});
    f.company('A').share_price = 300.0f;
    f.holdings('A', 1) = 3.0f;
    market::share_purchase(f.game);
    const console::Screen& screen = f.console.screen();
    EXPECT_EQ(test::row_text(screen, c.row), c.text);
    // Back to the status line, not only to the offer: all three lines stand
    // in their rows below the command's screen.
    EXPECT_EQ(test::row_text(screen, 21),
              "ANN YOUR CURRENT CASH= $ 6000           ");
    EXPECT_EQ(test::row_text(screen, 22),
              "BUY ALTAIR STARWAYS CO AT $ 300         ");
    EXPECT_EQ(test::row_text(screen, 23),
              "MAX=  20   YOU NOW OWN  3 ? 0           ");
    EXPECT_EQ(f.platform.keys_left(), 0u);
  }
}

TEST(SharePurchase, NothingInPlayAsksNothing) {
  test::GameFixture f;
  const console::Screen before = f.console.screen();
  EXPECT_NO_THROW(market::share_purchase(f.game));
  EXPECT_EQ(f.console.screen(), before);
}

}  // namespace
