/*
 * Checks which squares may be offered as moves and how the offer is drawn at random. is_acceptable
 * judges one square against the map and the candidates drawn before it; offer_moves draws squares
 * until it has five, or as many as the galaxy still allows. The drawing tests seed the generator
 * and then compare its state as well as the squares, so a change in the number of draws fails even
 * when the offer looks right.
 */
#include "rules/moves/offer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/galaxy.hpp"

namespace {

using game::Square;

// All five companies in play, with stars and outposts near the edges and
// next to the companies.
const std::vector<std::string_view> kCrowded = {"A*..+.....*.",  //
                                                "A.....*.....",  //
                                                "..B*...+....",  //
                                                "....C.....*.",  //
                                                "+....D......",  //
                                                "......E..+..",  //
                                                "**.........*",  //
                                                "..+...*.....",  //
                                                "*..........."};

// The same with company E out of play.
std::vector<std::string_view> without_e() {
  // Row 6 holds the only E, and its outpost is kept, so the two galaxies differ in that one
  // square.
  std::vector<std::string_view> rows = kCrowded;
  rows[5] = ".........+..";
  return rows;
}

TEST(IsAcceptable, OnlyEmptySpaceAndOnceAllFiveArePlayedNothingThatFounds) {
  struct Case {
    Square square;
    bool all_five;   // companies A-E in play
    bool four_only;  // E out of play
    const char* why;
  };
  // With five companies in play, a square beside a star or outpost is refused unless a company
  // also touches it, since it would found a sixth. (1, 3) has only the star at (1, 2) and is
  // refused; (2, 2) touches the same star but also A at (2, 1), so it would extend A and is
  // accepted. With E gone, both are accepted.
  const Case cases[] = {
      {{1, 1}, false, false, "a company's square"},
      {{1, 2}, false, false, "a star"},
      {{5, 1}, false, false, "an outpost"},
      {{1, 3}, false, true, "beside a star only"},
      {{4, 1}, false, true, "beside an outpost and the border"},
      {{6, 11}, false, true, "beside an outpost only"},
      {{1, 12}, false, true, "corner beside a star"},
      {{8, 12}, false, true, "beside a star and the border"},
      {{2, 2}, true, true, "beside a star and a company"},
      {{3, 5}, true, true, "beside a star and a company"},
      {{5, 5}, true, true, "between two companies"},
      {{6, 8}, true, true, "beside company E"},
      {{9, 6}, true, true, "empty space and the border"},
      {{9, 12}, true, true, "corner with two border neighbours"},
  };
  test::GameFixture all_five;
  all_five.galaxy(kCrowded);
  test::GameFixture four_only;
  four_only.galaxy(without_e());
  // If E were still counted, the four_only column would test the wrong rule, so the test stops
  // here.
  ASSERT_EQ(four_only.company('E').size, 0);
  for (const Case& c : cases) {
    const auto [row, column] = c.square;
    // The last argument is the number of the candidate being drawn. For number 1 there are no
    // earlier ones, so the map alone decides.
    EXPECT_EQ(moves::is_acceptable(all_five.game.state, row, column, 1),
              c.all_five)
        << row << "," << column << ": " << c.why;
    EXPECT_EQ(moves::is_acceptable(four_only.game.state, row, column, 1),
              c.four_only)
        << row << "," << column << ": " << c.why;
  }
}

TEST(IsAcceptable, RefusesOnlyTheCandidatesAlreadyDrawn) {
  test::GameFixture f;
  f.galaxy(kCrowded);
  auto& state = f.game.state;
  state.candidates[1] = {9, 6};
  state.candidates[2] = {2, 2};
  state.candidates[3] = {6, 8};  // left from an earlier turn
  // Drawing candidate 3 compares with slots 1 and 2 only. That is why (6, 8) in slot 3 is no
  // obstacle, and why (9, 6) becomes free again when candidate 1 is drawn.
  EXPECT_FALSE(moves::is_acceptable(state, 9, 6, 3));
  EXPECT_FALSE(moves::is_acceptable(state, 2, 2, 3));
  EXPECT_TRUE(moves::is_acceptable(state, 6, 8, 3));
  EXPECT_TRUE(moves::is_acceptable(state, 9, 6, 1));
  // Same column, other row.
  EXPECT_TRUE(moves::is_acceptable(state, 9, 12, 3));
  // (6, 6) shares just its column with (9, 6) in slot 1; a repeat needs both row and column to
  // match.
  EXPECT_TRUE(moves::is_acceptable(state, 6, 6, 3));
}

TEST(OfferMoves, RowThenColumnTwoDrawsPerAttemptUntilAccepted) {
  test::GameFixture f;
  f.galaxy(kCrowded);
  auto& state = f.game.state;
  state.rng.seed_random(1234);
  EXPECT_TRUE(moves::offer_moves(f.game));
  // On the way the draws hit squares that would found a company, stars, a
  // company's square and the first candidate again; each of those cost two
  // draws.
  EXPECT_EQ(state.candidate_count, 5);
  // The squares stand in the order they were drawn, in slots 1 to 5.
  const std::vector<Square> expected = {
      {9, 8}, {8, 9}, {5, 7}, {4, 7}, {3, 12}};
  EXPECT_EQ(
      std::vector<Square>(state.candidates.begin() + 1, state.candidates.end()),
      expected);
  // Swapping row and column, or drawing a column only after a valid row, would change the squares
  // or this final state.
  EXPECT_EQ(state.rng.state(), 16750739u);
}

TEST(OfferMoves, ANearlyFullGalaxyOffersTheSquaresThatRemain) {
  test::GameFixture f;
  std::vector<std::string> rows(9, std::string(12, '+'));
  rows[1][2] = '.';   // (2, 3)
  rows[5][7] = '.';   // (6, 8)
  rows[8][11] = '.';  // (9, 12)
  f.galaxy(std::vector<std::string_view>(rows.begin(), rows.end()));
  auto& state = f.game.state;
  // Leftovers of an earlier turn fill the slots, so the (0, 0) expected in slots 4 and 5 shows
  // that unused slots are cleared.
  state.candidates = {{{0, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}}};
  state.rng.seed_random(1234);
  // Three squares are enough for success. Drawing for a fourth could never end, so the number of
  // acceptable squares has to limit the loop.
  EXPECT_TRUE(moves::offer_moves(f.game));
  EXPECT_EQ(state.candidate_count, 3);
  const std::vector<Square> expected = {
      {9, 12}, {2, 3}, {6, 8}, {0, 0}, {0, 0}};
  EXPECT_EQ(
      std::vector<Square>(state.candidates.begin() + 1, state.candidates.end()),
      expected);
  // The draws stop with the third candidate.
  EXPECT_EQ(state.rng.state(), 10867597u);
}

TEST(OfferMoves, NoAcceptableSquareOffersNothingAndDrawsNothing) {
  const std::vector<std::vector<std::string_view>> galaxies = {
      {"++++++++++++", "++++++++++++", "++++++++++++", "++++++++++++",
       "++++++++++++", "++++++++++++", "++++++++++++", "++++++++++++",
       "++++++++++++"},
      // Every empty square would found a sixth company.
      {"ABCDE+.+.*.*", "++++++++++++", "+.+.+.+.+.+.", "++++++++++++",
       "************", "*.*.*.*.*.*.", "************", "++++++++++++",
       "+.*.+.*.+.*."},
  };
  for (const auto& galaxy : galaxies) {
    test::GameFixture f;
    f.galaxy(galaxy);
    auto& state = f.game.state;
    state.rng.seed_random(1234);
    // A count left from the last turn must be reset to 0 even though nothing is offered.
    state.candidate_count = 5;
    EXPECT_FALSE(moves::offer_moves(f.game));
    EXPECT_EQ(state.candidate_count, 0);
    // This is the state straight after seeding with 1234, so a single draw would change it. The
    // lack of squares must be noticed before drawing.
    EXPECT_EQ(state.rng.state(), 1234u * 256u + 5u);
  }
}

}  // namespace
