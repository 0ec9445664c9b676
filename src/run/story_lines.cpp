/*
 * Turns a story into short English text: a verdict on who leads or won, and one line for each move
 * that has turning points. Such a line joins the mover's name, what happened and how much each
 * player's worth changed. The caller chooses between a plain hyphen and a real minus sign, and
 * what stands between a name and its amount.
 */
#include "run/story_lines.hpp"

#include <cmath>
#include <cstddef>

#include "state/state.hpp"

namespace run {
namespace {

// The first word of a company's name: ALTAIR, BETELGEUSE...
std::string company_word(int company) {
  const std::string_view name =
      game::COMPANY_NAMES[static_cast<std::size_t>(company)];
  // With no space in the name, find gives npos and the whole name is kept.
  return std::string(name.substr(0, name.find(' ')));
}

std::string happening(const GameStory& story, const TurningPoint& point) {
  using Kind = TurningPoint::Kind;
  switch (point.kind) {
    case Kind::FOUNDED:
      return company_word(point.company) + " founded";
    case Kind::MERGED:
      return company_word(point.company) + " merged into " +
             company_word(point.into);
    case Kind::SPLIT:
      return company_word(point.company) + " split 2 for 1";
    case Kind::LEAD:
      return story.names[point.leader] + " takes the lead from " +
             story.names[point.behind];
  }
  return "";
}

// What move k did to each player's worth, the mover's first.
std::string changes(const GameStory& story,
                    int move,
                    bool unicode,
                    std::string_view glue) {
  const auto k = static_cast<std::size_t>(move);
  // The last move of an unfinished game has no worths after it, so its line ends without amounts.
  if (k + 1 >= story.worth.size()) {
    return "";
  }
  const int mover = story.movers[k];
  std::vector<int> order = {mover};
  for (int p = 1; p <= story.player_count; ++p) {
    if (p != mover) {
      order.push_back(p);
    }
  }
  std::string text;
  for (const int p : order) {
    const float change = story.worth[k + 1][p] - story.worth[k][p];
    // Changes that round to zero dollars are dropped: 0.4 would otherwise show as +$0.
    if (std::lround(change) != 0) {
      text += ", " + story.names[p];
      text += glue;
      text += money_text(change, true, unicode);
    }
  }
  return text;
}

}  // namespace

std::string money_text(float amount, bool sign, bool unicode) {
  // Rounded before the sign is chosen, so -0.4 counts as zero and gets no minus. Halves round away
  // from zero.
  const long long whole = std::llround(static_cast<double>(amount));
  const std::string digits = std::to_string(whole < 0 ? -whole : whole);
  std::string text = whole < 0 ? (unicode ? "\u2212" : "-") : sign ? "+" : "";
  text += '$';
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever the digits still to come are a multiple of three: 1234567 gets one
    // before the 2 and one before the 5, giving 1,234,567. The test on i stops a leading comma for
    // 123.
    if (i > 0 && (digits.size() - i) % 3 == 0) {
      text += ',';
    }
    text += digits[i];
  }
  return text;
}

std::string verdict(const GameStory& story) {
  if (story.worth.empty()) {
    return "";
  }
  const std::vector<int> ahead =
      leaders(story.worth.back(), story.player_count);
  std::string names;
  for (std::size_t i = 0; i < ahead.size(); ++i) {
    // Three tied names read as "A, B and C", with "and" only before the last.
    names += (i == 0                  ? ""
              : i + 1 == ahead.size() ? " and "
                                      : ", ") +
             story.names[ahead[i]];
  }
  if (ahead.size() == 1) {
    return names + (story.finished ? " wins." : " leads.");
  }
  return names + (story.finished ? " share the win." : " share the lead.");
}

std::vector<StoryLine> turning_point_lines(const GameStory& story,
                                           bool unicode,
                                           std::string_view glue) {
  std::vector<StoryLine> lines;
  const auto& points = story.turning_points;
  // The outer loop has no step of its own: the inner one moves i past all points of the move, and
  // always takes at least one. Points must already be in move order, or a move would get several
  // lines.
  for (std::size_t i = 0; i < points.size();) {
    const int move = points[i].move;
    std::string line =
        "move " + std::to_string(move) + ", " +
        story.names[story.movers[static_cast<std::size_t>(move)]] + ":";
    bool first = true;
    for (; i < points.size() && points[i].move == move; ++i) {
      line += (first ? " " : ", ") + happening(story, points[i]);
      first = false;
    }
    // A full line might read "move 12, ANN: ALTAIR founded, ANN +$500, BOB -$20", where the glue
    // is a space.
    line += changes(story, move, unicode, glue);
    lines.push_back({move, line});
  }
  return lines;
}

}  // namespace run
