#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "state/game.hpp"
#include "support/fresh_state.hpp"
#include "support/harness.hpp"

namespace test {

// A game as it stands at the start of a turn, on a headless console, with a
// hand-made galaxy. Galaxy rows use '.' empty space, '+' outpost, '*' star,
// 'A'-'E' a company's square and '@' the move's square (empty space);
// rows drawn short are filled out with empty space.
struct GameFixture : Harness {
  explicit GameFixture(int player_count = 2, std::string_view script = "")
      : Harness(script) {
    auto& state = game.state;
    prepare_new_game(state, player_count);
    state.current_player = 1;
    state.first_player = 1;
    galaxy({});
  }

  // Sets the map, the move's square and every company's size from the
  // squares it owns.
  void galaxy(const std::vector<std::string_view>& rows) {
    auto& state = game.state;
    for (int c = 1; c <= game::COMPANIES; ++c) {
      state.companies[c].size = 0;
    }
    for (int row = 1; row <= game::MAP_ROWS; ++row) {
      for (int column = 1; column <= game::MAP_COLUMNS; ++column) {
        const std::string_view text =
            row <= static_cast<int>(rows.size()) ? rows[row - 1] : "";
        const char ch =
            column <= static_cast<int>(text.size()) ? text[column - 1] : '.';
        game::CellCode code = game::CellCode::EMPTY_SPACE;
        if (ch == '+') {
          code = game::CellCode::OUTPOST;
        } else if (ch == '*') {
          code = game::CellCode::STAR;
        } else if (ch >= 'A' && ch <= 'E') {
          code = game::company_code(ch - 'A' + 1);
          ++state.companies[ch - 'A' + 1].size;
        } else if (ch == '@') {
          state.move_row = row;
          state.move_column = column;
        }
        state.map.at(row, column) = code;
      }
    }
  }

  // The first `count` map rows in the notation of galaxy().
  std::vector<std::string> galaxy_rows(int count = game::MAP_ROWS) const {
    std::vector<std::string> rows;
    for (int row = 1; row <= count; ++row) {
      std::string text;
      for (int column = 1; column <= game::MAP_COLUMNS; ++column) {
        const game::CellCode code = game.state.map.at(row, column);
        if (code == game::CellCode::OUTPOST) {
          text += '+';
        } else if (code == game::CellCode::STAR) {
          text += '*';
        } else if (game::company_of(code) > 0) {
          text += static_cast<char>('A' + game::company_of(code) - 1);
        } else {
          text += '.';
        }
      }
      rows.push_back(text);
    }
    return rows;
  }

  // The square marked '@'.
  game::Square move() const {
    return {game.state.move_row, game.state.move_column};
  }

  game::Company& company(char letter) {
    return game.state.companies[letter - 'A' + 1];
  }
  float& holdings(char letter, int player) {
    return game.state.holdings[letter - 'A' + 1][player];
  }
  float& cash(int player) { return game.state.players[player].cash; }
};

}  // namespace test
