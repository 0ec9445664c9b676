/*
 * Places a move on the map and checks what its four neighbours make of it: an outpost, a new
 * company, a larger one or a merger. Most tests call apply_move, which changes the state and
 * returns the kind of outcome; the announcement test goes through place_move, which also writes to
 * the screen. Companies begin at a price of 100 in these galaxies, so the expected prices can be
 * added up from the drawing.
 */
#include "rules/moves/placement.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "support/galaxy.hpp"

namespace {

using Rows = std::vector<std::string>;

// Galaxy rows drawn short, filled out with empty space.
Rows padded(Rows rows) {
  for (std::string& row : rows) {
    row.resize(game::MAP_COLUMNS, '.');
  }
  return rows;
}

TEST(Placement, OutcomesByNeighbours) {
  // The arrays are indexed by company number, so their first element is unused.
  struct Case {
    const char* what;
    std::vector<std::string_view> before;
    Rows after;
    std::array<int, 6> size;       // companies 1-5
    std::array<float, 6> price;    // companies 1-5
    std::array<float, 6> founder;  // shares of the player who moved
    game::MoveKind kind;
  };
  // A star beside the move adds 500 to the price and an outpost 100. Founding with two outposts
  // and a star gives 100 + 200 + 500 = 800 and size 3, the move and both outposts. Growth adds
  // another 100 for the move's own square: D goes from 100 to 700 with one star, and counts once
  // although it touches two sides. A and B in row 5 stay clear of the move, so that C is the
  // lowest free company.
  const Case cases[] = {
      {"empty space and border only: an outpost",
       {"@.*.", "....", "....", "....", "A.B."},
       {"+.*.", "....", "....", "....", "A.B."},
       {0, 1, 1, 0, 0, 0},
       {0, 100, 100, 100, 100, 100},
       {},
       game::MoveKind::OUTPOST},
      {"two outposts and a star: the lowest free company is founded",
       {".+..", "+@*.", "....", "....", "A.B."},
       {".C..", "CC*.", "....", "....", "A.B."},
       {0, 1, 1, 3, 0, 0},
       {0, 100, 100, 800, 100, 100},
       {0, 0, 0, 5, 0, 0},
       game::MoveKind::FOUNDED},
      {"a star only: founded at 600",
       {"....", ".*@.", "....", "....", "A.B."},
       {"....", ".*C.", "....", "....", "A.B."},
       {0, 1, 1, 1, 0, 0},
       {0, 100, 100, 600, 100, 100},
       {0, 0, 0, 5, 0, 0},
       game::MoveKind::FOUNDED},
      {"outposts and stars with all five in play: an outpost",
       {"*@+.", "....", "....", "....", "ABCDE"},
       {"*++.", "....", "....", "....", "ABCDE"},
       {0, 1, 1, 1, 1, 1},
       {0, 100, 100, 100, 100, 100},
       {},
       game::MoveKind::OUTPOST},
      {"one company on two sides and a star: extended once",
       {".D..", "D@*.", "....", "....", "A.B."},
       {".D..", "DD*.", "....", "....", "A.B."},
       {0, 1, 1, 0, 3, 0},
       {0, 100, 100, 100, 700, 100},
       {},
       game::MoveKind::GREW},
      {"an outpost behind an absorbed outpost stays an outpost",
       {"B@++", "....", "....", "....", "A..."},
       {"BBB+", "....", "....", "....", "A..."},
       {0, 1, 3, 0, 0, 0},
       {0, 100, 300, 100, 100, 100},
       {},
       game::MoveKind::GREW},
      {"two companies: a merger, and the outpost and star bring nothing",
       {".A..", "+@*.", ".C..", "....", "....."},
       {".A..", "+A*.", ".A..", "....", "....."},
       {0, 2, 0, 0, 0, 0},
       {0, 200, 100, 100, 100, 100},
       {},
       game::MoveKind::MERGED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::GameFixture f;
    // Player 2 moves, so that the founder's 5 shares cannot pass the test by going to player 1 by
    // default.
    f.game.state.current_player = 2;
    f.galaxy(c.before);
    const game::MoveOutcome outcome = moves::apply_move(f.game.state, f.move());
    EXPECT_EQ(f.galaxy_rows(5), padded(c.after));
    for (int n = 1; n <= 5; ++n) {
      EXPECT_EQ(f.game.state.companies[n].size, c.size[n]) << n;
      EXPECT_EQ(f.game.state.companies[n].share_price, c.price[n]) << n;
      EXPECT_EQ(f.game.state.holdings[n][2], c.founder[n]) << n;
      EXPECT_EQ(f.game.state.holdings[n][1], 0.0f) << n;
    }
    EXPECT_EQ(outcome.kind, c.kind);
  }
}

TEST(Placement, FoundingAnnouncesTheNewCompany) {
  test::GameFixture f;
  // A is in play, so the company founded is the second one, whose name the screen must show.
  f.galaxy({"+@*", "...", "A.."});
  moves::place_move(f.game);
  f.expect({.text = {"                                        |",
                     "        SPECIAL ANNOUNCEMENT!!          |",
                     "                                        |",
                     "A NEW SHIPPING COMPANY HAS BEEN FORMED! |",
                     "IT'S NAME IS BETELGEUSE CO, LTD         |",
                     "                                        |*20"},
            .attr = {"........................................|*3",
                     "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr.|",
                     "rrrrrrrrrrrrrNNNNNNNNNNNNNNNNNN.........|",
                     "........................................|*20"},
            // N: the name, blinking blue on white
            .legend = {{'.', 0x86}, {'r', 0x04}, {'N', 0xF1}},
            .cursor = {{11, 1}}});
  // The announcement must not leave its own red or blinking colours behind: later output starts in
  // white on blue.
  EXPECT_EQ(f.console.foreground(), 7);
  EXPECT_EQ(f.console.background(), 1);
}

TEST(Placement, EveryPairOfDifferentCompaniesSetsOffAMerger) {
  // Sides in the order above, below, right, left, as offsets from the move.
  const int drow[] = {-1, 1, 0, 0};
  const int dcolumn[] = {0, 0, 1, -1};
  // Four sides taken two at a time give these six pairs, so a comparison left out between two
  // sides would show up here.
  const std::array<std::array<int, 2>, 6> pairs = {
      {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}};
  for (const auto& pair : pairs) {
    SCOPED_TRACE(testing::Message() << pair[0] << "," << pair[1]);
    test::GameFixture f;
    f.galaxy({"....", ".@..", "....", "....", "AA.."});
    // Writing to the map directly leaves the company sizes as they were, which is why they are set
    // by hand below: A has two squares in row 5 and one beside the move, B has one.
    f.game.state.map.at(2 + drow[pair[0]], 2 + dcolumn[pair[0]]) =
        game::company_code(1);
    f.game.state.map.at(2 + drow[pair[1]], 2 + dcolumn[pair[1]]) =
        game::company_code(2);
    f.company('A').size = 3;
    f.company('B').size = 1;
    moves::apply_move(f.game.state, f.move());
    // A is the larger company and survives on whichever side it lies: 3 + 1 = 4 squares, without
    // the move's own. The prices add up to 100 + 100 = 200.
    EXPECT_EQ(f.company('A').size, 4);
    EXPECT_EQ(f.company('A').share_price, 200.0f);
    EXPECT_EQ(f.company('B').size, 0);
    EXPECT_EQ(f.game.state.map.at(2, 2), game::company_code(1));
  }
}

TEST(Placement, AStarPaysAgainForEveryNewSquareBesideIt) {
  test::GameFixture f;
  f.galaxy({"A@..", "A*..", "A@.."});
  f.company('A').share_price = 300.0f;
  // The drawing has two '@' squares, so the row is set before either move; the column is the same
  // for both.
  f.game.state.move_row = 1;
  moves::apply_move(f.game.state, f.move());
  // One square and one star: 300 + 100 + 500. The star stays on the map, so the second move
  // collects the same 600 and reaches 1500.
  EXPECT_EQ(f.company('A').share_price, 900.0f);
  f.game.state.move_row = 3;
  moves::apply_move(f.game.state, f.move());
  EXPECT_EQ(f.company('A').share_price, 1500.0f);
  EXPECT_EQ(f.company('A').size, 5);
  EXPECT_EQ(f.galaxy_rows(3),
            (Rows{"AA..........", "A*..........", "AA.........."}));
}

TEST(Placement, SplitsWhenThePriceReaches3000) {
  struct Case {
    float before;
    float after;
    float shares;
  };
  // Growing by one square adds 100 before the limit is tested: 2900 becomes 3000, which halves to
  // 1500 while 7 shares double to 14. 2800 becomes 2900 and stays whole.
  const Case cases[] = {
      {2900.0f, 1500.0f, 14.0f},  // exactly 3000 splits
      {2800.0f, 2900.0f, 7.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    test::GameFixture f;
    f.galaxy({"E@.."});
    f.company('E').share_price = c.before;
    f.holdings('E', 1) = 7.0f;
    moves::apply_move(f.game.state, f.move());
    EXPECT_EQ(f.company('E').share_price, c.after);
    EXPECT_EQ(f.holdings('E', 1), c.shares);
    // A split changes price and shares only; the size is the old square plus the new one.
    EXPECT_EQ(f.company('E').size, 2);
    EXPECT_EQ(f.game.state.map.at(1, 2), game::company_code(5));
  }
}

}  // namespace
