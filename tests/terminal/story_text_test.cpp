/*
 * Checks the text a terminal shows for a recorded game: money amounts, the look chosen for a
 * terminal, standings, turning points and the worth chart. The first two tests run tables of
 * cases. The others build a story with three_players, render it, and compare whole strings, single
 * lines or widths, using lines_of and shown_width to take the output apart. Each test makes its
 * own story, so their order doesn't matter. The expected amounts are worked out from the rates in
 * three_players, so changing a rate means changing them too.
 */
#include "terminal/story_text.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using terminal::StoryLook;
using Kind = run::TurningPoint::Kind;

// A hand-made game: ANN climbs from 6000 by 1000 a move, BOB stays, CY
// falls behind both; ANN founds ALTAIR, CY merges it into BETELGEUSE.
run::GameStory three_players(int moves) {
  run::GameStory story;
  story.player_count = 3;
  // Players count from 1, so slot 0 is an empty filler, as it is in each Worths.
  story.names = {"", "ANN", "BOB", "CY"};
  // The loop runs once more than there are moves: entry 0 is the opening position and entry k the
  // worth after k moves. With 6 moves that makes 7 worths and 6 movers, ending at 12,000, 6,000
  // and 5,400.
  for (int k = 0; k <= moves; ++k) {
    run::Worths worths{};
    worths[1] = 6000.0f + 1000.0f * static_cast<float>(k);
    worths[2] = 6000.0f;
    worths[3] = 6000.0f - 100.0f * static_cast<float>(k);
    story.worth.push_back(worths);
    if (k < moves) {
      // Turns cycle 1, 2, 3, so move 0 is ANN's and move 2 is CY's; the turning points below must
      // name the same movers.
      story.movers.push_back(k % 3 + 1);
    }
  }
  story.finished = true;
  story.turning_points = {
      {Kind::FOUNDED, 0, 1, 1, 0, 0, 0},
      {Kind::MERGED, 2, 3, 1, 2, 0, 0},
  };
  return story;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline drops the newline and yields no empty line after a final one, so back() is the last
  // line with text.
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// Columns a line takes on the screen: characters, colour codes left out.
int shown_width(const std::string& line) {
  int width = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\x1b') {
      // Lands on the 'm' that ends the colour code; the loop's own step then passes it.
      i = line.find('m', i);
      continue;
    }
    // UTF-8 continuation bytes (binary 10xxxxxx) add nothing, so the three-byte minus sign U+2212
    // counts as one column.
    width += (static_cast<unsigned char>(line[i]) & 0xC0U) != 0x80U ? 1 : 0;
  }
  return width;
}

TEST(StoryText, MoneyIsWholeDollarsWithCommasAndASign) {
  struct Case {
    float amount;
    bool sign;
    bool unicode;
    const char* text;
  };
  // Rounding comes before grouping: 999.5 becomes 1,000 and gains a comma. The unicode flag
  // changes only the minus sign.
  for (const Case& c :
       {Case{0.0f, false, false, "$0"}, Case{999.4f, false, false, "$999"},
        Case{999.5f, false, false, "$1,000"},
        Case{1234567.0f, false, true, "$1,234,567"},
        Case{410000.0f, true, true, "+$410,000"},
        Case{-120000.0f, true, true, "\u2212$120,000"},
        Case{-120000.0f, true, false, "-$120,000"}}) {
    EXPECT_EQ(terminal::money_text(c.amount, c.sign, c.unicode), c.text)
        << c.amount;
  }
}

TEST(StoryText, PlainTerminalsGetAsciiAndNoColour) {
  struct Case {
    const char* term;
    const char* no_color;
    bool utf8;
    bool tty;
    bool unicode;
    bool colour;
  };
  // Unicode hangs on the terminal type and the UTF-8 flag, not on the tty; colour also needs a tty
  // and no_color null or empty.
  for (const Case& c : {
           Case{"tmux-256color", nullptr, true, true, true, true},
           Case{"xterm-256color", "", true, true, true, true},
           Case{"xterm-256color", "1", true, true, true, false},
           Case{"xterm-256color", nullptr, true, false, true, false},
           Case{"xterm-256color", nullptr, false, true, false, true},
           Case{"xterm", nullptr, true, true, false, false},
           Case{"linux", nullptr, true, true, false, false},
           Case{"dumb", nullptr, true, true, false, false},
           Case{nullptr, nullptr, true, true, false, false},
       }) {
    const StoryLook look =
        terminal::story_look(c.term, c.no_color, c.utf8, c.tty, 72);
    EXPECT_EQ(look.unicode, c.unicode) << (c.term ? c.term : "no TERM");
    EXPECT_EQ(look.colour, c.colour) << (c.term ? c.term : "no TERM");
    EXPECT_EQ(look.columns, 72);
  }
}

TEST(StoryText, StandingsGoRichestFirstAndNameTheWinner) {
  run::GameStory story = three_players(6);
  EXPECT_EQ(terminal::standings_text(story, StoryLook{}),
            "The final standings, after 6 moves:\n"
            "  A ANN            $12,000\n"
            "  B BOB             $6,000\n"
            "  C CY              $5,400\n"
            "ANN wins.\n");
  // Level at the top: both named, in player order.
  story.worth.back()[2] = story.worth.back()[1];
  EXPECT_EQ(lines_of(terminal::standings_text(story, StoryLook{})).back(),
            "ANN and BOB share the win.");
  // A game the record stops in leads at the move its map showed last.
  story.finished = false;
  // Drops the tied last entry, leaving six worths, the newest at index 5, where ANN is alone in
  // front with 11,000.
  story.worth.pop_back();
  const auto lines = lines_of(terminal::standings_text(story, StoryLook{}));
  EXPECT_EQ(lines.front(), "The standings at move 5:");
  EXPECT_EQ(lines.back(), "ANN leads.");
}

TEST(StoryText, TurningPointsSayWhatTheMoveDidToEveryone) {
  const std::string text =
      terminal::story_text(three_players(6), StoryLook{132, false, false});
  EXPECT_NE(text.find("move 0, ANN: ALTAIR founded, ANN +$1,000, CY -$100\n"),
            std::string::npos)
      << text;
  // The mover comes first even with a loss, and BOB, whose worth doesn't change, is left out.
  EXPECT_NE(
      text.find("move 2, CY: ALTAIR merged into BETELGEUSE, CY -$100, ANN "
                "+$1,000\n"),
      std::string::npos)
      << text;
}

TEST(StoryText, EveryLineFitsTheWidthInEveryLook) {
  for (const int columns : {40, 80, 132}) {
    for (const StoryLook look :
         {StoryLook{columns, false, false}, StoryLook{columns, true, false},
          StoryLook{columns, true, true}}) {
      const std::string text = terminal::story_text(three_players(48), look);
      for (const std::string& line : lines_of(text)) {
        EXPECT_LE(shown_width(line), columns) << line;
      }
      EXPECT_EQ(text.find('\x1b') != std::string::npos, look.colour);
      bool ascii = true;
      for (const char ch : text) {
        ascii = ascii && static_cast<unsigned char>(ch) < 0x80U;
      }
      EXPECT_EQ(ascii, !look.unicode) << columns;
      // The chart takes the whole width: its axis runs to the last column.
      const auto lines = lines_of(text);
      // The last line holds the axis labels, so the axis is the one before it.
      EXPECT_EQ(shown_width(lines[lines.size() - 2]), columns) << columns;
    }
  }
}

TEST(StoryText, TheChartPutsEachPlayerWhereTheirWorthStands) {
  const auto lines = lines_of(
      terminal::story_text(three_players(48), StoryLook{60, false, false}));
  // Ten rows of chart, the axis and its labels under them.
  const std::size_t axis = lines.size() - 2;
  // After 48 moves the newest worths are 54,000, 6,000 and 1,200. They stand in the last column,
  // so the final character of a row tells whose mark it holds.
  const std::string& top = lines[axis - 10];
  const std::string& bottom = lines[axis - 1];
  EXPECT_EQ(top.back(), 'A') << top;
  EXPECT_EQ(top.substr(0, 8), "  $54k +") << top;  // 6000 + 48 x 1000
  EXPECT_EQ(bottom.back(), 'C') << bottom;         // the least, 1200
  EXPECT_EQ(bottom.substr(0, 8), "$1,200 +") << bottom;
  // BOB stays at 6000: a tenth of the way up, the row above the bottom.
  EXPECT_EQ(lines[axis - 2].back(), 'B') << lines[axis - 2];
  EXPECT_EQ(lines.back().substr(lines.back().size() - 2), "48");
}

}  // namespace
