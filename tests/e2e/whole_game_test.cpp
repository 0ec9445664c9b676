// Whole games of the real program in tmux with a fixed clock: one shortened
// with F1 and ended with N, in a pane of the game's own size and in one of
// 80 x 24 (the usual default: the game's empty last row left out), one with
// the maximum raised so far that it only ends when the galaxy is full.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/game_session.hpp"
#include "e2e/tmux_driver.hpp"

namespace {

using e2e::GameSession;
using e2e::PaneScreen;
using e2e::Prompt;

class WholeGame : public e2e::FixedClockTest {};

// The move number in the map's title, or -1 when no map is shown.
int title_move(const PaneScreen& screen) {
  const std::string title = screen.row_text(1);
  const std::size_t at = title.find("MAP OF THE GALAXY  Move ");
  if (at == std::string::npos) {
    return -1;
  }
  return std::atoi(title.c_str() + at + 24);
}

// The numbers after each "$" of a row.
std::vector<double> dollar_amounts(const std::string& row) {
  std::vector<double> amounts;
  for (std::size_t at = row.find('$'); at != std::string::npos;
       at = row.find('$', at + 1)) {
    amounts.push_back(std::strtod(row.c_str() + at + 1, nullptr));
  }
  return amounts;
}

// An amount as the last word gives it: whole dollars, thousands' commas,
// right-aligned in 14 columns.
std::string dollars(double amount) {
  std::string digits = std::to_string(std::llround(amount));
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<std::size_t>(at), ",");
  }
  digits.insert(0, "$");
  return std::string(14 - digits.size(), ' ') + digits;
}

// Opens the game-length dialogue with the line of the first move, checks
// what it shows, and answers it.
void set_maximum(GameSession& game, const std::string& maximum) {
  const e2e::MapSquare move = game.choose_move(true);
  game.send_keys({"F1"});
  game.type_line(move.answer());
  game.expect_prompt(Prompt::MAXIMUM);
  // The box covers the first 20 columns of rows 1 to 3.
  EXPECT_EQ(game.last().row_text(1).substr(0, 20), "Present move= 0     ");
  EXPECT_EQ(game.last().row_text(2).substr(0, 20), "Present max.= 48    ");
  game.type_line(maximum);
}

struct PaneSize {
  int width;
  int height;
};

void PrintTo(const PaneSize& size, std::ostream* out) {
  *out << size.width << " x " << size.height;
}

class ShortenedGame : public e2e::FixedClockTest,
                      public ::testing::WithParamInterface<PaneSize> {};

// Whatever the pane shows beside the game's screen: nothing but blanks.
std::string marks_beside_the_game(const PaneScreen& pane) {
  const int left = 1 + (pane.width - 40) / 2;
  std::string marks;
  for (int row = 1; row <= pane.height; ++row) {
    for (int column = 1; column <= pane.width; ++column) {
      const bool inside = column >= left && column < left + 40 && row <= 25;
      if (!inside && pane.at(row, column).glyph != " ") {
        marks += pane.at(row, column).glyph;
      }
    }
  }
  return marks;
}

TEST_P(ShortenedGame, TwoPlayersShortenedWithF1EndWithN) {
  GameSession::Options options;
  options.width = GetParam().width;
  options.height = GetParam().height;
  GameSession game(options);
  game.start_two_player_game();
  const auto mover = [&game] {
    const std::string line = game.last().row_trimmed(22);
    return line.substr(0, line.find(' '));
  };
  // Six turns, the players taking turns; each buys one share of every
  // company on offer.
  std::vector<std::string> movers = {mover()};
  set_maximum(game, "6");
  for (int guard = 0; guard < 200; ++guard) {
    const Prompt prompt = game.wait_prompt();
    EXPECT_EQ(marks_beside_the_game(game.tmux().last()), "")
        << game.tmux().last().dump();
    if (prompt == Prompt::ANOTHER_GAME) {
      break;
    }
    if (prompt == Prompt::PURCHASE) {
      game.type_line("1");
    } else if (prompt == Prompt::MOVE) {
      const int move = title_move(game.last());
      if (move == static_cast<int>(movers.size())) {
        movers.push_back(mover());
      }
      EXPECT_EQ(move + 1, static_cast<int>(movers.size()))
          << game.last().dump();
      game.type_line(game.choose_move(true).answer());
    } else {
      FAIL() << "unexpected " << e2e::prompt_name(prompt) << " prompt\n"
             << game.last().dump();
    }
  }
  ASSERT_EQ(movers.size(), 6u) << game.last().dump();
  for (std::size_t turn = 1; turn < movers.size(); ++turn) {
    EXPECT_NE(movers[turn], movers[turn - 1]) << "turn " << turn;
  }

  const PaneScreen& standings = game.last();
  EXPECT_EQ(standings.row_trimmed(2), "        SPECIAL ANNOUNCEMENT!!");
  EXPECT_EQ(standings.row_trimmed(4), "         THE GAME IS OVER -");
  EXPECT_EQ(standings.row_trimmed(5), "HERE ARE THE FINAL STANDINGS:");
  EXPECT_EQ(standings.row_trimmed(7), "PLAYER STOCK VALUE   CASH    NET WORTH");
  std::map<std::string, double> net_worths;
  for (const auto& [row, name] : {std::pair{9, "ANN"}, std::pair{10, "BOB"}}) {
    const std::string line = standings.row_text(row);
    EXPECT_EQ(line.substr(0, 9), std::string(name) + "     $") << line;
    const std::vector<double> amounts = dollar_amounts(line);
    ASSERT_EQ(amounts.size(), 3u) << line;
    EXPECT_EQ(amounts[0] + amounts[1], amounts[2]) << line;
    net_worths[name] = amounts[2];
  }
  EXPECT_EQ(standings.row_trimmed(11), "ANOTHER GAME?");

  game.type_line("N");
  e2e::expect_sane_terminal(game, 0);
  // The table's figures stay on the normal screen, the richer first.
  const e2e::PaneScreen after = game.tmux().last();
  std::vector<std::string> left;
  for (int row = 1; row <= after.height; ++row) {
    if (!after.row_trimmed(row).empty()) {
      left.push_back(after.row_trimmed(row));
    }
  }
  const bool ann_first = net_worths["ANN"] > net_worths["BOB"];
  const auto row_of = [&net_worths](const std::string& name) {
    // A mark in the player's colour before the name, as the legend of a chart.
    return "  \u2588 " + name + std::string(8 - name.size(), ' ') +
           dollars(net_worths[name]);
  };
  ASSERT_GE(left.size(), 4U) << after.dump();
  EXPECT_EQ(left[0], "The final standings, after 6 moves:");
  EXPECT_EQ(left[1], row_of(ann_first ? "ANN" : "BOB"));
  EXPECT_EQ(left[2], row_of(ann_first ? "BOB" : "ANN"));
  EXPECT_EQ(left[3], ann_first ? "ANN wins." : "BOB wins.");
}

INSTANTIATE_TEST_SUITE_P(Panes,
                         ShortenedGame,
                         ::testing::Values(PaneSize{40, 25}, PaneSize{80, 24}),
                         [](const auto& param_info) {
                           return std::to_string(param_info.param.width) + "x" +
                                  std::to_string(param_info.param.height);
                         });

// The map as the M command shows it: one symbol per square.
using Galaxy = std::vector<std::string>;  // [row - 1][column - 1]

Galaxy read_galaxy(const PaneScreen& screen) {
  Galaxy galaxy(9, std::string(12, '?'));
  for (int row = 1; row <= 9; ++row) {
    for (int column = 1; column <= 12; ++column) {
      const std::string& glyph = e2e::map_cell(screen, row, column).glyph;
      char symbol = '?';
      if (glyph == "∙") {
        symbol = '.';
      } else if (glyph == "Φ") {
        symbol = 'o';
      } else if (glyph == "☼") {
        symbol = '*';
      } else if (glyph.size() == 1 && glyph[0] >= 'A' && glyph[0] <= 'E') {
        symbol = glyph[0];
      }
      galaxy[row - 1][column - 1] = symbol;
    }
  }
  return galaxy;
}

// Whether an empty square may still be offered: any while a company is
// free, then only one that touches a company or nothing but empty space.
bool offerable_square_left(const Galaxy& galaxy) {
  bool all_companies = true;
  for (char company = 'A'; company <= 'E'; ++company) {
    bool found = false;
    for (const std::string& row : galaxy) {
      found = found || row.find(company) != std::string::npos;
    }
    all_companies = all_companies && found;
  }
  const auto at = [&galaxy](int row, int column) {
    return row < 0 || row >= 9 || column < 0 || column >= 12
               ? ' '
               : galaxy[row][column];
  };
  for (int row = 0; row < 9; ++row) {
    for (int column = 0; column < 12; ++column) {
      if (galaxy[row][column] != '.') {
        continue;
      }
      if (!all_companies) {
        return true;
      }
      const char neighbours[] = {at(row - 1, column), at(row + 1, column),
                                 at(row, column - 1), at(row, column + 1)};
      bool company = false;
      bool blocked = false;
      for (char n : neighbours) {
        company = company || (n >= 'A' && n <= 'E');
        blocked = blocked || n == 'o' || n == '*';
      }
      if (company || !blocked) {
        return true;
      }
    }
  }
  return false;
}

TEST_F(WholeGame, ARaisedMaximumPlaysUntilTheGalaxyIsFull) {
  GameSession game;
  game.start_two_player_game();
  set_maximum(game, "500");

  int last_move = 0;
  int map_shown_for = -1;
  Galaxy last_galaxy;
  for (int guard = 0; guard < 2000; ++guard) {
    const Prompt prompt = game.wait_prompt();
    if (prompt == Prompt::ANOTHER_GAME) {
      break;
    }
    if (prompt == Prompt::MOVE) {
      last_move = title_move(game.last());
      game.type_line(game.choose_move(false).answer());
    } else if (prompt == Prompt::PURCHASE) {
      // Once a turn, the map as the move left it.
      if (map_shown_for != last_move) {
        map_shown_for = last_move;
        game.type_line("M");
        game.expect_prompt(Prompt::PURCHASE);
        last_galaxy = read_galaxy(game.last());
      }
      game.type_line("");
    } else {
      FAIL() << "unexpected " << e2e::prompt_name(prompt) << " prompt\n"
             << game.last().dump();
    }
  }
  ASSERT_TRUE(e2e::prompt_of(game.last()) == Prompt::ANOTHER_GAME)
      << game.last().dump();
  EXPECT_GT(last_move, 48);
  EXPECT_LT(last_move, 108);
  // The last turn's map leaves no square to offer.
  ASSERT_EQ(map_shown_for, last_move);
  EXPECT_FALSE(offerable_square_left(last_galaxy));
  EXPECT_NE(game.last().row_text(4).find("THE GAME IS OVER"),
            std::string::npos);

  game.type_line("NO");
  e2e::expect_sane_terminal(game, 0);
}

}  // namespace
