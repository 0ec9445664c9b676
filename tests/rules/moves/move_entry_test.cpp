/*
 * Feeds scripted key strokes to moves::read_move and checks both the square it stores in the game
 * state and the screen it leaves. A Turn sets up two players and five offered squares, runs the
 * prompt once and requires the script to be used up, so an answer taken too early shows as keys
 * left over. Expected screens are joined from the marked map and small row builders, with text and
 * attributes as parallel lists of rows. The cases run from accepted squares through refusals and
 * an empty answer to the map and report commands.
 */
#include "rules/moves/move_entry.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/galaxy.hpp"

namespace {

using Rows = std::vector<std::string>;

// The map of the first turn with the five candidates marked: rows 1-20.
const Rows kMarkedMap = {"         MAP OF THE GALAXY  Move 0      |",
                         "    A  B  C  D  E  F  G  H  I  J  K  L  |",
                         " 1  *  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  |",
                         "                                        |",
                         " 2  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  |",
                         "                                        |",
                         " 3  ∙  ∙  *  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  |",
                         "                                        |",
                         " 4  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  |",
                         "                                        |",
                         " 5  ∙  ∙  ∙  ∙  ∙  ∙  *  ∙  ∙  ∙  ∙  ∙  |",
                         "                                        |",
                         " 6  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  |",
                         "                                        |",
                         " 7  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  *  ∙  |",
                         "                                        |",
                         " 8  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  |",
                         "                                        |",
                         " 9  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  ∙  *  |",
                         "                                        |"};
// One letter for each cell of kMarkedMap, so the two must change together. The square at row r,
// column c stands on screen row 2r + 1, column 3c + 2: {3, 3} puts its x on row 7, column 11, and
// {9, 12} on row 19, column 38.
const Rows kMarkedMapAttr = {".........TTTTTTTTTTTTTTTTTTTTTTTTTT.....|",
                             "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF.|",
                             "FFFMxMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                             "FFFMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                             "FFFMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                             "FFFMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                             "FFFMMMMMMMxMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                             "FFFMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                             "FFFMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                             "FFFMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                             "FFFMMMMMMMMMMMMMMMMMMMxMMMMMMMMMMMMMMMM.|",
                             "FFFMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                             "FFFMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                             "FFFMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                             "FFFMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMxMMMM.|",
                             "FFFMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                             "FFFMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                             "FFFMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|",
                             "FFFMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMxM.|",
                             "FFFMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.|"};

// T: title; F: frame, red on brown; M: map, white on blue; x: marker,
// blinking red on blue; n: name, blinking red on white; G: green on blue;
// r: red on black; o: brown on black.
const std::map<char, std::uint8_t> kLegend = {
    {'.', 0x07}, {'T', 0x1F}, {'F', 0x64}, {'M', 0x17}, {'x', 0x94},
    {'n', 0xF4}, {'G', 0x12}, {'r', 0x04}, {'o', 0x06}};

// The first list is taken by value, so the shared map constants stay unchanged for the next test.
Rows join(Rows rows, const Rows& more) {
  rows.insert(rows.end(), more.begin(), more.end());
  return rows;
}

// One screen row: the text padded to 40 cells, then "|".
std::string line(const std::string& text) {
  std::string row = text;
  // This also cuts a longer text, so the bar is always the 41st character.
  row.resize(40, ' ');
  return row + "|";
}

// The attributes of a row: `letter` for the first `count` cells, `rest`
// for the others.
std::string paint(char letter, std::size_t count, char rest = '.') {
  // The count must not exceed 40, because the subtraction is unsigned and would wrap to a huge
  // length. A count of 0 gives a row made of the rest letter alone.
  return std::string(count, letter) + std::string(40 - count, rest) + "|";
}

// The name line's attributes: the name, then the commands in `commands`.
std::string name_line(char commands, char rest) {
  // 3 cells for ANN, 20 for the commands with the space before them and 17 up to the edge make 40.
  // A name of another length would need other counts.
  return std::string(3, 'n') + std::string(20, commands) +
         std::string(17, rest) + "|";
}

struct Turn : test::GameFixture {
  explicit Turn(std::string_view script) : GameFixture(2, script) {
    // The offered squares are entries 1 to 5, as row and column. Entry 0 is no offer, yet its {0,
    // 0} is exactly what the answer "@" names, so a search that began at 0 would wrongly accept
    // it.
    game.state.candidates = {
        {{0, 0}, {3, 3}, {7, 11}, {1, 1}, {9, 12}, {5, 7}}};
    game.state.candidate_count = 5;
    // A stale answer, so that a test finding "3C" here afterwards knows that read_move stored it.
    game.state.move_answer = "LAST TURN";
  }
  void read_move() {
    moves::read_move(game);
    // If "2B" were accepted in the script "2B", "3C", the keys of "3C" would remain and fail here.
    EXPECT_EQ(platform.keys_left(), 0u);
  }
};

// Nothing scrolls here: the map fills rows 1-20, row 21 stays empty, and the name line and prompt
// take rows 22 and 23. The prompt's 19 cells and the two typed ones make the 21 red cells.
TEST(ReadMove, FirstPromptOfTheTurn) {
  Turn t("3C\r");
  t.read_move();
  t.expect(
      {.text =
           join(kMarkedMap, {line(""), line("ANN M=MAP, S=STK, T=TOT"),
                             line("WHAT IS YOUR MOVE? 3C"), line("") + "*2"}),
       .attr = join(kMarkedMapAttr, {paint('.', 0), name_line('G', '.'),
                                     paint('r', 21), paint('.', 0) + "*2"}),
       .legend = kLegend,
       .cursor = {{24, 1}}});
  EXPECT_EQ(t.game.state.move_row, 3);
  EXPECT_EQ(t.game.state.move_column, 3);
  EXPECT_EQ(t.game.state.move_answer, "3C");
}

// The first character gives the row and the last one the column, in either case; whatever stands
// between is ignored. So "33C" is row 3, not 33, and "3XYZc" is column 3. In "7k" the K, 75 in
// ASCII, less 64 gives column 11.
TEST(ReadMove, AnOfferedSquareInAnyForm) {
  struct Case {
    const char* answer;
    int row;
    int column;
  };
  const Case cases[] = {
      {"3C", 3, 3},  {"3-c", 3, 3},   {"3 C", 3, 3},
      {"33C", 3, 3}, {"3XYZc", 3, 3}, {"7k", 7, 11},
      {"1a", 1, 1},  {"9L", 9, 12},   {"5g", 5, 7},
  };
  for (const Case& c : cases) {
    Turn t(std::string(c.answer) + "\r");
    t.read_move();
    EXPECT_EQ(t.game.state.move_row, c.row) << c.answer;
    EXPECT_EQ(t.game.state.move_column, c.column) << c.answer;
    // The echo keeps the answer as typed, lower case included. The substr drops the bar that
    // line() adds, which row_text does not return.
    EXPECT_EQ(test::row_text(t.console.screen(), 23),
              line("WHAT IS YOUR MOVE? " + std::string(c.answer)).substr(0, 40))
        << c.answer;
  }
}

TEST(ReadMove, AnswersNamingNoCandidateAreRefused) {
  // Row and column must both match one offered square. "3D" names {3, 4} and "0C" names {0, 3}, so
  // sharing just one of the two with {3, 3} is not enough.
  const char* const answers[] = {
      "C3",   // a letter first names row 0
      "5",    // the digit alone names column -11
      "2B",   // empty space, but not offered
      "3D",   // beside an offered square
      "3",    //
      "0C",   //
      "@",    // row 0, column 0
      "{3C",  // "{" becomes "[", not a digit
  };
  // The valid 3C after each bad answer ends the prompt, and its stored square shows that nothing
  // of the refused answer was kept.
  for (const char* answer : answers) {
    Turn t(std::string(answer) + "\r3C\r");
    t.read_move();
    SCOPED_TRACE(answer);
    const std::string echo = "WHAT IS YOUR MOVE? " + std::string(answer);
    // Each message scrolls the screen up a row.
    t.expect({.text = join(Rows(19, line("")),
                           {line("ANN M=MAP, S=STK, T=TOT"), line(echo),
                            line("INVALID RESPONSE--'M' TO REDRAW MAP"),
                            line("WHAT IS YOUR MOVE? 3C"), line(""), line("")}),
              .attr = join(
                  Rows(19, paint('?', 0, '?')),
                  {name_line('G', '.'), paint('r', echo.size()), paint('r', 35),
                   paint('r', 40), paint('r', 40), paint('.', 0)}),
              .legend = kLegend,
              .cursor = {{24, 1}},
              .first_row = 20});
    EXPECT_EQ(t.game.state.move_row, 3);
    EXPECT_EQ(t.game.state.move_column, 3);
  }
}

// Unlike a refusal, this prints no message: the second prompt stands directly below the first. It
// is on row 24, so the Enter after 3C scrolls once and the name line ends on row 21. The
// unanswered prompt has 19 red cells because its trailing space is coloured too.
TEST(ReadMove, AnEmptyAnswerOnlyAsksAgain) {
  Turn t("\r3C\r");
  t.read_move();
  t.expect({.text = join(
                Rows(20, line("")),
                {line("ANN M=MAP, S=STK, T=TOT"), line("WHAT IS YOUR MOVE?"),
                 line("WHAT IS YOUR MOVE? 3C"), line(""), line("")}),
            .attr = join(Rows(20, paint('?', 0, '?')),
                         {name_line('G', '.'), paint('r', 19), paint('r', 21),
                          paint('r', 40), paint('.', 0)}),
            .legend = kLegend,
            .cursor = {{24, 1}},
            .first_row = 21});
}

// The redraw starts again from the top of the screen, so the cursor ends on row 23, one row higher
// than after the first prompt.
TEST(ReadMove, MapCommandRedrawsTheMarkedMap) {
  Turn t("m\r3C\r");
  t.read_move();
  // No empty row this time: the name line follows the map at once.
  t.expect({.text = join(kMarkedMap,
                         {line("ANN M=MAP, S=STK, T=TOT"),
                          line("WHAT IS YOUR MOVE? 3C"), line("") + "*3"}),
            .attr = join(kMarkedMapAttr, {name_line('G', '.'), paint('r', 21),
                                          paint('.', 0) + "*3"}),
            .legend = kLegend,
            .cursor = {{23, 1}}});
  // Only the first letter counts, in either case: even "mx" redraws. The name line on row 21
  // proves it, since the first prompt puts that line on row 22.
  for (const char* answer : {"M", "MAP", "mx"}) {
    Turn other(std::string(answer) + "\r3C\r");
    other.read_move();
    EXPECT_EQ(test::row_text(other.console.screen(), 21),
              line("ANN M=MAP, S=STK, T=TOT").substr(0, 40))
        << answer;
  }
}

// No company is in play, so the report is its header alone. The commands after it are brown on
// black, not the green on blue used below a map.
TEST(ReadMove, HoldingsReportThenTheNameLineWithoutMarks) {
  Turn t("s\r3C\r");
  t.read_move();
  t.expect({.text = {line(""), line("STOCK              PRICE   HOLDINGS"),
                     line(""), line("ANN M=MAP, S=STK, T=TOT"),
                     line("WHAT IS YOUR MOVE? 3C"), line("") + "*20"},
            // the report clears in the prompt's red
            .attr = {paint('r', 40), paint('r', 40), paint('r', 40),
                     name_line('o', 'r'), paint('r', 40) + "*21"},
            .legend = kLegend,
            .cursor = {{6, 1}}});
}

// Each player's line is 35 characters and a trailing space, hence 36 cells in the default colour
// before the red of the cleared screen. With no shares held, the net worth equals the cash of
// 6000.
TEST(ReadMove, TotalsReportThenTheNameLineWithoutMarks) {
  Turn t("T\r3C\r");
  t.read_move();
  t.expect(
      {.text = {line("") + "*2", line("PLAYER STOCK VALUE   CASH    NET WORTH"),
                line(""), line("ANN     $ 0        $ 6000    $ 6000"),
                line("BOB     $ 0        $ 6000    $ 6000"), line("") + "*2",
                line("ANN M=MAP, S=STK, T=TOT"), line("WHAT IS YOUR MOVE? 3C"),
                line("") + "*15"},
       .attr = {paint('r', 40) + "*2", paint('o', 38, 'r'), paint('r', 40),
                paint('.', 36, 'r'), paint('.', 36, 'r'), paint('r', 40) + "*2",
                name_line('o', 'r'), paint('r', 40) + "*16"},
       .legend = kLegend,
       .cursor = {{11, 1}}});
}

// The marks go on the map only, whatever the commands before the last one
// showed.
TEST(ReadMove, CandidatesMarkedOnlyWhenTheLastCommandShowedTheMap) {
  struct Case {
    const char* script;
    bool marked;
  };
  const Case cases[] = {
      {"t\rm\r3C\r", true},  {"s\rm\r3C\r", true},  {"s\rt\rm\r3C\r", true},
      {"m\rs\r3C\r", false}, {"m\rt\r3C\r", false}, {"t\rs\r3C\r", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Turn t(c.script);
    t.read_move();
    // The empty map has no asterisk of its own, so the count is the number of marks: five, one for
    // each candidate, or none once a report has replaced the map.
    int marks = 0;
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 40; ++column) {
        marks += t.console.screen().at(row, column).code == '*' ? 1 : 0;
      }
    }
    EXPECT_EQ(marks, c.marked ? 5 : 0);
  }
}

// The two reports differ in where their header stands, row 2 or row 3, so the row as well as the
// word tells which one was shown. Only as many cells as the header word has are compared.
TEST(ReadMove, ReportCommandsByTheirFirstLetter) {
  struct Case {
    const char* answer;
    int header_row;
    const char* header;
  };
  const Case cases[] = {
      {"S", 2, "STOCK"},  {"s", 2, "STOCK"},  {"STK", 2, "STOCK"},
      {"T", 3, "PLAYER"}, {"t", 3, "PLAYER"}, {"TOT", 3, "PLAYER"},
  };
  for (const Case& c : cases) {
    Turn t(std::string(c.answer) + "\r3C\r");
    t.read_move();
    EXPECT_EQ(
        test::row_text(t.console.screen(), c.header_row, 1,
                       static_cast<int>(std::string_view(c.header).size())),
        c.header)
        << c.answer;
  }
}

TEST(ReadMove, OnlyTheCandidatesThatExistAreMarkedAndTaken) {
  Turn t("1A\r7K\r");
  // Entry 3 still holds {1, 1}, so 1A is refused only if the search stops at the count. 7K is
  // entry 2, the last one that counts.
  t.game.state.candidate_count = 2;  // candidates 3-5 are left over
  t.read_move();
  EXPECT_EQ(t.game.state.move_row, 7);
  EXPECT_EQ(t.game.state.move_column, 11);
  const auto& screen = t.console.screen();
  // The refusal of 1A and the answer after it scrolled the map up two rows.
  EXPECT_EQ(screen.at(5, 11).code, '*');
  // 7K was drawn on row 15 and now stands on row 13, in the same column 35.
  EXPECT_EQ(screen.at(13, 35).code, '*');
  // The left-over squares 1A, 9L and 5G must show the plain map dot, code 0xF9. Their rows 3, 19
  // and 11 have likewise become 1, 17 and 9.
  EXPECT_EQ(screen.at(1, 5).code, 0xF9);
  EXPECT_EQ(screen.at(17, 38).code, 0xF9);
  EXPECT_EQ(screen.at(9, 23).code, 0xF9);
  EXPECT_EQ(test::row_text(screen, 22),
            line("INVALID RESPONSE--'M' TO REDRAW MAP").substr(0, 40));
}

}  // namespace
