/*
 * Runs the map view and its candidate marks on a game set up through test::GameFixture and
 * compares the text screen that results: characters, colour attributes and cursor. Each drawing
 * test prepares the state, calls the display function, then gives f.expect rows of text and a
 * matching picture of attributes, whose letters a legend turns into bytes. A row ending in |*n
 * stands for n equal rows, so that a picture adds up to 25 rows of 40 columns. Two further tests
 * check that a bad cell stops the drawing with an error and that views do not write to the state.
 */
#include "display/map_display.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "console/fatal.hpp"
#include "display/reports.hpp"
#include "support/galaxy.hpp"

namespace {

// Nine rows of twelve cells, both counted from 1 in the state. On the screen '.' becomes ∙, '*'
// becomes ☼ and '+' becomes Φ, while company letters stay as they are. Cell (r, c) lands on screen
// row 2r + 1 and column 3c + 2: the E at (3, 3) is on row 7, column 11.
const std::vector<std::string_view> kGalaxy = {"..*........B",  //
                                               "............",  //
                                               "..E.........",  //
                                               "......+.....",  //
                                               "............",  //
                                               "............",  //
                                               "............",  //
                                               "............",  //
                                               "A.........A."};

// T: title, bright white on blue; F: frame, red on brown; M: map, white on
// blue; x: marker, blinking red on blue; n: name, blinking red on white.
const std::map<char, std::uint8_t> kLegend = {{'.', 0x07}, {'T', 0x1F},
                                              {'F', 0x64}, {'M', 0x17},
                                              {'x', 0x94}, {'n', 0xF4}};

TEST(DrawGalaxyMap, WholeScreen) {
  test::GameFixture f;
  f.galaxy(kGalaxy);
  f.game.state.move_count = 5;
  // Whatever stood on the screen before goes, in whatever colours.
  f.console.set_colour(2, 3, 5);
  f.console.print_text("LEFT OVER");
  f.console.locate(24, 1);
  // The view must clear in its own colours: cells outside title, frame and map are expected as
  // 0x07, white on black, although other colours were current before the call.
  display::draw_galaxy_map(f.game);
  // In an attribute byte the low four bits are the foreground, the next three the background and
  // the top bit the blinking. So 0x64 is foreground 4 on background 6, and 0x94 is 0x80 + 0x10 +
  // 0x04, blinking 4 on 1.
  f.expect({.text = {"         MAP OF THE GALAXY  Move 5      |",
                     "    A  B  C  D  E  F  G  H  I  J  K  L  |",
                     " 1  ∙  ∙  ☼  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  B  |",
                     "                                        |",
                     " 2  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  |",
                     "                                        |",
                     " 3  ∙  ∙  E  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  |",
                     "                                        |",
                     " 4  ∙  ∙  ∙  ∙  ∙  ∙  Φ  ∙  ∙  ∙  ∙  ∙  |",
                     "                                        |",
                     " 5  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  |",
                     "                                        |",
                     " 6  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  |",
                     "                                        |",
                     " 7  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  |",
                     "                                        |",
                     " 8  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  |",
                     "                                        |",
                     " 9  A  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  A  ∙  |",
                     "                                        |",
                     "                                        |*5"},
            .attr = {".........TTTTTTTTTTTTTTTTTTTTTTTTTT.....|",
                     "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF.|",
                     "FFFMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                     "FFFMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                     "FFFMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                     "FFFMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                     "FFFMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                     "FFFMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                     "FFFMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                     "FFFMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                     "FFFMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                     "FFFMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                     "FFFMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                     "FFFMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                     "FFFMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                     "FFFMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                     "FFFMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                     "FFFMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                     "FFFMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                     "FFFMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                     "........................................|*5"},
            .legend = kLegend,
            .cursor = {{21, 1}}});
  // The map's white on blue stays current after the call, and the border is 0 again although 5 was
  // set above. Whatever is printed next takes these colours unless its caller sets others first.
  EXPECT_EQ(f.console.foreground(), 7);
  EXPECT_EQ(f.console.background(), 1);
  EXPECT_EQ(f.console.border(), 0);
}

// The title starts in column 10 and its coloured run ends with the blank after the number, so it
// grows with the digits: 26 cells for move 0, 27 for 48 and 28 for 123.
TEST(DrawGalaxyMap, TitleHoldsTheMoveNumber) {
  struct Case {
    int move;
    const char* text;
    const char* attr;
  };
  const Case cases[] = {
      {0, "         MAP OF THE GALAXY  Move 0      |",
       ".........TTTTTTTTTTTTTTTTTTTTTTTTTT.....|"},
      {48, "         MAP OF THE GALAXY  Move 48     |",
       ".........TTTTTTTTTTTTTTTTTTTTTTTTTTT....|"},
      {123, "         MAP OF THE GALAXY  Move 123    |",
       ".........TTTTTTTTTTTTTTTTTTTTTTTTTTTT...|"},
  };
  for (const Case& c : cases) {
    test::GameFixture f;
    f.game.state.move_count = c.move;
    display::draw_galaxy_map(f.game);
    // Only row 1 can be compared here. The other 24 rows are filler, given as blank although the
    // column letters and the map are drawn there, so widening first_row to last_row would need
    // real rows.
    f.expect({.text = {c.text, "                                        |*24"},
              .attr = {c.attr, "????????????????????????????????????????|*24"},
              .legend = kLegend,
              .cursor = {{21, 1}},
              .first_row = 1,
              .last_row = 1});
  }
}

TEST(DrawGalaxyMap, ABorderCodeInsideTheMapIsAnIllegalFunctionCall) {
  test::GameFixture f;
  // Cell (5, 7) lies well inside the nine by twelve map, where the view has no symbol to draw for
  // a border code.
  f.game.state.map.at(5, 7) = game::CellCode::BORDER;
  // A try block rather than EXPECT_THROW, because the kind, message and place of the error are
  // checked as well. If nothing is thrown, FAIL ends the test.
  try {
    display::draw_galaxy_map(f.game);
    FAIL() << "the map was drawn";
  } catch (const console::FatalError& error) {
    EXPECT_EQ(error.kind(), console::FatalError::Kind::ERROR);
    EXPECT_EQ(error.message(), "Illegal function call");
    // Only the file name and colon are compared, so that edits to that source which change the
    // rest of the place do not break the test.
    EXPECT_TRUE(error.place().starts_with("map_display.cpp:")) << error.place();
  }
}

TEST(MarkCandidate, BlinkingStarsOverTheSymbolsThenBackToTheNameLine) {
  test::GameFixture f;
  f.galaxy(kGalaxy);
  f.game.state.move_count = 5;
  // Entry 0 is a filler, as candidates count from 1; the five real ones are row and column pairs.
  // By the rule at kGalaxy, {9, 12} is marked on screen row 19, column 38, and {3, 4} on row 7,
  // column 14.
  f.game.state.candidates = {{{0, 0}, {1, 1}, {9, 12}, {5, 7}, {3, 4}, {7, 2}}};
  f.game.state.candidate_count = 5;
  display::draw_galaxy_map(f.game);
  // The map leaves the cursor at row 21, column 1, so this moves on to row 22, where the name is
  // printed.
  f.console.end_line();
  // Foreground 20 is 16 + 4, blinking red. On background 7 that gives the attribute 0xF4, the n of
  // the legend.
  f.console.set_colour(20, 7);
  f.console.print_text("ANN");
  // Neither of these colours is expected in a mark or after the loop, so the test shows that
  // mark_candidate sets its own.
  f.console.set_colour(6, 0);
  for (int k = 1; k <= 5; ++k) {
    display::mark_candidate(f.game, k);
  }
  // Each mark changes one cell of the map, both its character and its attribute; the neighbours
  // keep theirs. The cursor must be back at row 22, column 4, just after the three letters of ANN.
  f.expect({.text = {"         MAP OF THE GALAXY  Move 5      |",
                     "    A  B  C  D  E  F  G  H  I  J  K  L  |",
                     " 1  *  ∙  ☼  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  B  |",
                     "                                        |",
                     " 2  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  |",
                     "                                        |",
                     " 3  ∙  ∙  E  *  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  |",
                     "                                        |",
                     " 4  ∙  ∙  ∙  ∙  ∙  ∙  Φ  ∙  ∙  ∙  ∙  ∙  |",
                     "                                        |",
                     " 5  ∙  ∙  ∙  ∙  ∙  ∙  *  ∙  ∙  ∙  ∙  ∙  |",
                     "                                        |",
                     " 6  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  |",
                     "                                        |",
                     " 7  ∙  *  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  |",
                     "                                        |",
                     " 8  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  |",
                     "                                        |",
                     " 9  A  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  A  *  |",
                     "                                        |",
                     "                                        |",
                     "ANN                                     |",
                     "                                        |*3"},
            .attr = {".........TTTTTTTTTTTTTTTTTTTTTTTTTT.....|",
                     "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF.|",
                     "FFFMxMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                     "FFFMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                     "FFFMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                     "FFFMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                     "FFFMMMMMMMMMMxMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                     "FFFMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                     "FFFMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                     "FFFMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                     "FFFMMMMMMMMMMMMMMMMMMMxMMMMMMMMMMMMMMMM.|",
                     "FFFMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                     "FFFMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                     "FFFMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                     "FFFMMMMxMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                     "FFFMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                     "FFFMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                     "FFFMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                     "FFFMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMxM.|",
                     "FFFMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                     "........................................|",
                     "nnn.....................................|",
                     "........................................|*3"},
            .legend = kLegend,
            .cursor = {{22, 4}}});
  // Marking ends with green on blue, not with the red of the stars nor with the 6 on 0 set before
  // the loop.
  EXPECT_EQ(f.console.foreground(), 2);
  EXPECT_EQ(f.console.background(), 1);
  // The map itself is not changed.
  EXPECT_EQ(f.game.state.map.at(1, 1), game::CellCode::EMPTY_SPACE);
}

// A view draws from the state and leaves it as it was, so that a copy of the
// state is the game whatever the screen showed.
TEST(Views, LeaveTheStateAsItWas) {
  using Show = void (*)(game::Game&);
  // The lambda fixes the candidate number, so that mark_candidate fits the one-argument signature
  // of Show. Having no capture, it converts to a plain function pointer.
  const std::pair<const char*, Show> views[] = {
      {"the map", display::draw_galaxy_map},
      {"a mark", [](game::Game& game) { display::mark_candidate(game, 1); }},
      {"the holdings", display::holdings_report},
      {"the totals", display::totals_report},
  };
  for (const auto& [what, show] : views) {
    SCOPED_TRACE(what);
    // Each view gets a fresh game, so that a change made by one cannot hide or cause a failure in
    // the next.
    test::GameFixture f(3);
    f.galaxy(kGalaxy);
    // Company B is on the map, so its price and holdings give the reports something to work on.
    f.company('B').share_price = 700.0f;
    f.holdings('B', 1) = 4.0f;
    // The mark view is called for candidate 1, so that entry has to be filled before the call.
    f.game.state.candidates[1] = {5, 7};
    f.game.state.candidate_count = 1;
    // This must be a copy, not a reference: a reference would follow any change the view made, and
    // the comparison below would hold whatever happened.
    const game::GameState before = f.game.state;
    show(f.game);
    EXPECT_TRUE(f.game.state == before);
  }
}

}  // namespace
