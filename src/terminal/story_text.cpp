/*
 * Lays out a game's story as text: the standings, the turning points and a chart of net worth.
 * story_look decides once whether colour and Unicode may be used, and the StoryLook it returns
 * steers the other functions. The chart is first filled in as a grid of cells holding player
 * numbers, and only then turned into characters. Widths are counted on text without colour codes,
 * since those take no columns on the screen.
 */
#include "terminal/story_text.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string_view>
#include <vector>

namespace terminal {
namespace {

constexpr int CHART_ROWS = 10;
// The narrowest plot still worth drawing.
constexpr int MIN_PLOT_COLUMNS = 8;

// The players' colours of the game's screen (blue, green, cyan, red), bright
// so that they read on a dark ground.
constexpr std::array<int, game::MAX_PLAYERS + 1> FOREGROUND = {39, 94, 92, 96,
                                                               91};
// Each code is the foreground's plus 10, at the same index, so one cell can show two players'
// colours. Index 0 is the terminal's default.
constexpr std::array<int, game::MAX_PLAYERS + 1> BACKGROUND = {49, 104, 102,
                                                               106, 101};

std::string sgr(int code) {
  return "\x1b[" + std::to_string(code) + "m";
}

const std::string RESET = "\x1b[0m";

// A blank that wrapped() keeps between its neighbours.
constexpr char NO_BREAK = '\x01';

// Columns a plain or UTF-8 text takes: one for each character.
int width_of(std::string_view text) {
  int width = 0;
  for (const char ch : text) {
    // UTF-8 continuation bytes have 10 as their top bits and are not counted, so a character of
    // two or three bytes adds 1.
    width += (static_cast<unsigned char>(ch) & 0xC0U) != 0x80U ? 1 : 0;
  }
  return width;
}

std::string right_aligned(const std::string& text, int width) {
  // A text wider than `width` is returned whole, not cut.
  const int missing = width - width_of(text);
  return std::string(static_cast<std::size_t>(std::max(missing, 0)), ' ') +
         text;
}

// Words put in lines of at most `columns`, the lines after the first
// indented.
std::string wrapped(std::string_view text, int columns, int indent) {
  std::string out;
  int at = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    const std::string_view word = text.substr(start, end - start);
    const int width = width_of(word);
    // A line breaks only when it holds more than its indent, so a word too long for any line
    // stands whole and no blank line comes before it.
    if (at > indent && at + 1 + width > columns) {
      out += '\n';
      out.append(static_cast<std::size_t>(indent), ' ');
      at = indent;
    } else if (at > 0) {
      out += ' ';
      at += 1;
    }
    for (const char ch : word) {
      // Changed only after the line breaks are settled, so the blank counts as a column but cannot
      // split the text it joins.
      out += ch == NO_BREAK ? ' ' : ch;
    }
    at += width;
    start = end + 1;
  }
  return out + '\n';
}

// A compact label of the chart's scale: $6,000, $480k, $1.2M.
std::string scale_text(float amount) {
  // Rounded before the form is chosen: 9,999.6 counts as 10,000 and reads $10k.
  const double whole = std::round(static_cast<double>(amount));
  std::array<char, 32> text{};
  if (std::fabs(whole) < 10000.0) {
    return run::money_text(amount, false, false);
  }
  if (std::fabs(whole) < 1e6) {
    std::snprintf(text.data(), text.size(), "$%.0fk", whole / 1e3);
  } else {
    std::snprintf(text.data(), text.size(), "$%.1fM", whole / 1e6);
  }
  return text.data();
}

// Each player's mark where there is no colour to tell them: the initial,
// or the player's number when two share one.
std::array<std::string, game::MAX_PLAYERS + 1> letters(
    const run::GameStory& story) {
  std::array<std::string, game::MAX_PLAYERS + 1> marks;
  bool clash = false;
  for (int p = 1; p <= story.player_count; ++p) {
    marks[p] = story.names[p].empty() ? "?" : story.names[p].substr(0, 1);
    for (int q = 1; q < p; ++q) {
      // One clash turns all the marks into numbers: Ann, Bob and Amy become 1, 2 and 3, not a mix
      // of letters and numbers.
      clash = clash || marks[q] == marks[p];
    }
  }
  if (clash) {
    for (int p = 1; p <= story.player_count; ++p) {
      marks[p] = std::to_string(p);
    }
  }
  return marks;
}

std::string mark_of(const run::GameStory& story,
                    const StoryLook& look,
                    int player) {
  if (look.colour) {
    return sgr(FOREGROUND[player]) + (look.unicode ? "\u2588" : "#") + RESET;
  }
  return letters(story)[player];
}

std::string name_of(const run::GameStory& story,
                    const StoryLook& look,
                    int player) {
  const std::string& name = story.names[player];
  return look.colour ? sgr(FOREGROUND[player]) + name + RESET : name;
}

std::string turning_points(const run::GameStory& story, const StoryLook& look) {
  std::string out;
  // The marker goes in where the lines must not break, and wrapped() turns it back into a blank.
  for (const run::StoryLine& line : run::turning_point_lines(
           story, look.unicode, std::string(1, NO_BREAK))) {
    out += wrapped(line.text, look.columns, 4);
  }
  return out;
}

// Who shows in one cell of the chart: a player in each half (0 for none).
struct Cell {
  int upper = 0;
  int lower = 0;
};

std::string cell_text(
    const Cell& cell,
    const StoryLook& look,
    const std::array<std::string, game::MAX_PLAYERS + 1>& marks) {
  if (!look.colour) {
    // Without colour a character can show only one player, and chart() then fills in only `upper`.
    const int shown = cell.upper != 0 ? cell.upper : cell.lower;
    return shown == 0 ? " " : marks[shown];
  }
  if (cell.upper == 0 && cell.lower == 0) {
    return " ";
  }
  const char* upper_half = look.unicode ? "\u2580" : "'";
  const char* lower_half = look.unicode ? "\u2584" : ".";
  const char* whole = look.unicode ? "\u2588" : "#";
  if (cell.lower == 0) {
    return sgr(FOREGROUND[cell.upper]) + upper_half + RESET;
  }
  if (cell.upper == 0) {
    return sgr(FOREGROUND[cell.lower]) + lower_half + RESET;
  }
  if (cell.upper == cell.lower) {
    return sgr(FOREGROUND[cell.upper]) + whole + RESET;
  }
  // Two players share the cell: the glyph takes the upper one's colour, and the ground behind it
  // shows the lower one's.
  return sgr(FOREGROUND[cell.upper]) + sgr(BACKGROUND[cell.lower]) +
         upper_half + RESET;
}

std::string chart(const run::GameStory& story, const StoryLook& look) {
  const std::size_t points = story.worth.size();
  if (points == 0) {
    return "";
  }
  // The worths are indexed by player number, so the scale starts from player 1.
  float low = story.worth[0][1];
  float high = low;
  for (const run::Worths& worths : story.worth) {
    for (int p = 1; p <= story.player_count; ++p) {
      low = std::min(low, worths[p]);
      high = std::max(high, worths[p]);
    }
  }
  const std::array<std::string, CHART_ROWS> labels = [&] {
    std::array<std::string, CHART_ROWS> texts;
    texts[0] = scale_text(high);
    texts[CHART_ROWS / 2] = scale_text(low + (high - low) / 2.0f);
    texts[CHART_ROWS - 1] = scale_text(low);
    return texts;
  }();
  int label_width = 0;
  for (const std::string& label : labels) {
    label_width = std::max(label_width, width_of(label));
  }
  // The 2 are the blank after the label and the axis: 80 columns with labels of 5 leave 73. In a
  // very narrow terminal the minimum wins and the chart runs wider than the terminal.
  const int plot = std::max(MIN_PLOT_COLUMNS, look.columns - label_width - 2);
  if (high == low) {
    high = low + 1.0f;
  }
  // With colour each row holds two levels, one in each half of a block.
  const int levels = look.colour ? 2 * CHART_ROWS : CHART_ROWS;
  std::vector<std::array<Cell, CHART_ROWS>> cells(
      static_cast<std::size_t>(plot));
  for (int column = 0; column < plot; ++column) {
    // Spreads the game over the plot, the first column on the first point and the last on the
    // last: with 73 columns and 145 points, column 36 shows point 72. A short game repeats points
    // and a long one skips some.
    const std::size_t at =
        points == 1 ? 0
                    : static_cast<std::size_t>(std::lround(
                          static_cast<double>(column) *
                          static_cast<double>(points - 1) / (plot - 1)));
    const run::Worths& worths = story.worth[at];
    // The richer drawn last, so that they show where players meet.
    std::vector<int> order;
    for (int p = 1; p <= story.player_count; ++p) {
      order.push_back(p);
    }
    // Where worths are equal the stable sort keeps the player order, so the higher number is drawn
    // last and shows.
    std::stable_sort(order.begin(), order.end(),
                     [&worths](int a, int b) { return worths[a] < worths[b]; });
    for (const int p : order) {
      // Level 0 is the lowest worth and levels - 1 the highest. With colour and a scale from 0 to
      // 19,000, a worth of 10,000 is level 10 and 11,000 is level 11. Both fall in row 4, counted
      // from the top, the first in its lower half and the second in its upper half.
      const int level = static_cast<int>(
          std::lround(static_cast<double>(worths[p] - low) /
                      static_cast<double>(high - low) * (levels - 1)));
      const int row = CHART_ROWS - 1 - level / (levels / CHART_ROWS);
      Cell& cell = cells[static_cast<std::size_t>(column)]
                        [static_cast<std::size_t>(row)];
      if (!look.colour || level % 2 == 1) {
        cell.upper = p;
      } else {
        cell.lower = p;
      }
    }
  }
  const auto marks = letters(story);
  std::string out;
  for (int row = 0; row < CHART_ROWS; ++row) {
    const std::string& label = labels[static_cast<std::size_t>(row)];
    out += right_aligned(label, label_width) + ' ';
    // Rows with a label get a tick on the axis, the others a plain line.
    out += label.empty() ? (look.unicode ? "\u2502" : "|")
                         : (look.unicode ? "\u2524" : "+");
    for (int column = 0; column < plot; ++column) {
      out += cell_text(cells[static_cast<std::size_t>(column)]
                            [static_cast<std::size_t>(row)],
                       look, marks);
    }
    out += '\n';
  }
  out += std::string(static_cast<std::size_t>(label_width) + 1, ' ');
  out += look.unicode ? "\u2514" : "+";
  for (int column = 0; column < plot; ++column) {
    out += look.unicode ? "\u2500" : "-";
  }
  out += '\n';
  // An unfinished game ends one lower, the same number that standings_text gives as its move.
  const std::string last =
      std::to_string(story.finished ? story.moves() : story.moves() - 1);
  const std::string middle = "move";
  // The columns left after "0", "move" and the last number: a plot of 73 ending at 144 leaves 65,
  // put as 32 before "move" and 33 after it, so the number ends under the last column.
  const int room = plot - 1 - width_of(last) - width_of(middle);
  out += std::string(static_cast<std::size_t>(label_width) + 2, ' ') + "0";
  if (room >= 2) {
    out += std::string(static_cast<std::size_t>(room / 2), ' ') + middle +
           std::string(static_cast<std::size_t>(room - room / 2), ' ') + last;
  } else {
    // Too narrow for "move": a plot of 8 ending at 12 gets "0", five blanks and "12". At least one
    // blank parts the two numbers.
    out += std::string(
               static_cast<std::size_t>(std::max(plot - 1 - width_of(last), 1)),
               ' ') +
           last;
  }
  return out + '\n';
}

}  // namespace

StoryLook story_look(const char* term,
                     const char* no_color,
                     bool utf8,
                     bool tty,
                     int columns) {
  const std::string_view name = term == nullptr ? "" : term;
  // Matches whole names only, so "xterm" is plain but "xterm-256color" is not.
  const bool plain =
      name.empty() || name == "dumb" || name == "linux" || name == "xterm";
  StoryLook look;
  look.columns = columns;
  look.unicode = utf8 && !plain;
  // An empty NO_COLOR counts as unset. Colour needs a terminal but Unicode does not, so a story
  // sent to a file can still have block characters.
  look.colour = tty && !plain && (no_color == nullptr || no_color[0] == '\0');
  return look;
}

std::string standings_text(const run::GameStory& story, const StoryLook& look) {
  if (story.worth.empty()) {
    return "";
  }
  const run::Worths& last = story.worth.back();
  std::string out = story.finished
                        ? "The final standings, after " +
                              std::to_string(story.moves()) + " moves:\n"
                        : "The standings at move " +
                              std::to_string(story.moves() - 1) + ":\n";
  std::vector<int> order;
  for (int p = 1; p <= story.player_count; ++p) {
    order.push_back(p);
  }
  // Players of equal worth stay in order of their numbers.
  std::stable_sort(order.begin(), order.end(),
                   [&last](int a, int b) { return last[a] > last[b]; });
  for (const int p : order) {
    // Names of up to 7 characters are padded to 8 columns, so "Ann" gets five blanks. A longer
    // name gets one and pushes its amount to the right. The padding is measured on the plain name,
    // because name_of may add colour codes.
    out +=
        "  " + mark_of(story, look, p) + ' ' + name_of(story, look, p) +
        std::string(
            static_cast<std::size_t>(8 - std::min(7, width_of(story.names[p]))),
            ' ') +
        right_aligned(run::money_text(last[p], false, look.unicode), 14) + '\n';
  }
  return out + run::verdict(story) + '\n';
}

std::string story_text(const run::GameStory& story, const StoryLook& look) {
  std::string out = standings_text(story, look);
  // The heading is left out along with its lines when the game had no turning points.
  if (!story.turning_points.empty()) {
    out += "\nThe turning points:\n" + turning_points(story, look);
  }
  out += "\nNet worth over the game:\n" + chart(story, look);
  return out;
}

}  // namespace terminal
