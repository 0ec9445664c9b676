#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "console/screen.hpp"
#include "rules/market/split.hpp"
#include "state/state.hpp"

namespace soak {

// The text of a screen row, columns first to last, as raw bytes.
inline std::string row_bytes(const console::Screen& screen,
                             int row,
                             int first = 1,
                             int last = 40) {
  std::string text;
  for (int column = first; column <= last && column <= screen.width; ++column) {
    text.push_back(static_cast<char>(screen.at(row, column).code));
  }
  return text;
}

// Checks the invariants of the game state at moments when the game waits
// for a key. One audit follows one run of the program, because a company's
// size leaves out the squares on which mergers were made, and only a
// comparison with the previous look tells which squares those are.
class GameAudit {
 public:
  // An empty text when everything holds, else the first broken rule. A
  // state the audit has already passed is not judged again: the rules read
  // nothing but what the snapshot holds, so they would only repeat
  // themselves (a wait for every key typed at one prompt).
  std::string check(const game::GameState& state,
                    const console::Screen& screen,
                    const console::CursorState& cursor) {
    if (cursor.row < 1 || cursor.row > console::SCREEN_ROWS ||
        cursor.column < 1 || cursor.column > screen.width) {
      return "cursor outside the screen at " + std::to_string(cursor.row) +
             "," + std::to_string(cursor.column);
    }
    Snapshot now(state);
    if (passed_ && now == *passed_) {
      return {};
    }
    if (std::string broken = check_map(state); !broken.empty()) {
      return broken;
    }
    note_merger_squares(state);
    if (std::string broken = check_companies(state); !broken.empty()) {
      return broken;
    }
    if (std::string broken = check_players(state); !broken.empty()) {
      return broken;
    }
    previous_ = state.map;
    passed_ = now;
    return {};
  }

 private:
  // Every part of the state the rules below read, kept as bytes: a few
  // memcmp tell whether anything changed. Floats compare by their bits,
  // which only ever judges a state once too often.
  class Snapshot {
   public:
    explicit Snapshot(const game::GameState& state)
        : map_(state.map), holdings_(state.holdings) {
      std::size_t k = 0;
      const auto put = [&](auto value) {
        words_[k++] = std::bit_cast<std::uint32_t>(value);
      };
      for (const game::Company& company : state.companies) {
        put(company.size);
        put(company.share_price);
      }
      for (const game::Player& player : state.players) {
        put(player.cash);
      }
      for (const int value :
           {state.candidate_count, state.player_count, state.warning_count,
            state.move_count, state.current_player, state.first_player,
            state.move_row, state.move_column}) {
        put(value);
      }
      put(state.market_level);
      put(state.dividend_rate);
    }

    friend bool operator==(const Snapshot& a, const Snapshot& b) {
      return std::memcmp(&a.map_, &b.map_, sizeof a.map_) == 0 &&
             std::memcmp(&a.holdings_, &b.holdings_, sizeof a.holdings_) == 0 &&
             a.words_ == b.words_;
    }

   private:
    game::GalaxyMap map_;
    decltype(game::GameState::holdings) holdings_;
    std::array<std::uint32_t,
               2 * (game::COMPANIES + 1) + (game::MAX_PLAYERS + 1) + 8 + 2>
        words_{};
  };

  static std::string square_name(int row, int column) {
    return "(" + std::to_string(row) + "," + std::to_string(column) + ")";
  }

  static std::string check_map(const game::GameState& state) {
    // Until the first game is set up the galaxy is all zeros.
    bool drawn = false;
    for (int row = 1; row <= game::MAP_ROWS; ++row) {
      for (int column = 1; column <= game::MAP_COLUMNS; ++column) {
        drawn = drawn || state.map.at(row, column) != game::CellCode::BORDER;
      }
    }
    for (int row = 0; row <= game::MAP_ROWS + 1; ++row) {
      for (int column = 0; column <= game::MAP_COLUMNS + 1; ++column) {
        const int code = game::code_value(state.map.at(row, column));
        const bool border = row == 0 || row == game::MAP_ROWS + 1 ||
                            column == 0 || column == game::MAP_COLUMNS + 1;
        if (border || !drawn ? code != 0 : (code < 1 || code > 8)) {
          return "cell " + square_name(row, column) + " holds code " +
                 std::to_string(code);
        }
      }
    }
    return {};
  }

  // A merger recolours the absorbed company's squares; the move's square
  // then joins the survivor without adding to its size.
  void note_merger_squares(const game::GameState& state) {
    if (previous_) {
      bool recoloured = false;
      for (int row = 1; row <= game::MAP_ROWS; ++row) {
        for (int column = 1; column <= game::MAP_COLUMNS; ++column) {
          const int before = game::company_of(previous_->at(row, column));
          const int now = game::company_of(state.map.at(row, column));
          recoloured = recoloured || (before != 0 && now != 0 && before != now);
        }
      }
      if (recoloured && state.move_row >= 1 &&
          state.move_row <= game::MAP_ROWS && state.move_column >= 1 &&
          state.move_column <= game::MAP_COLUMNS) {
        merger_square_[state.move_row][state.move_column] = true;
      }
    }
    for (int row = 1; row <= game::MAP_ROWS; ++row) {
      for (int column = 1; column <= game::MAP_COLUMNS; ++column) {
        if (game::company_of(state.map.at(row, column)) == 0) {
          merger_square_[row][column] = false;
        }
      }
    }
  }

  std::string check_companies(const game::GameState& state) const {
    std::array<int, game::COMPANIES + 1> squares{};
    std::array<int, game::COMPANIES + 1> merged{};
    for (int row = 1; row <= game::MAP_ROWS; ++row) {
      for (int column = 1; column <= game::MAP_COLUMNS; ++column) {
        const int company = game::company_of(state.map.at(row, column));
        squares[company] += 1;
        merged[company] += merger_square_[row][column] ? 1 : 0;
      }
    }
    // The texts are made only for a broken rule: this runs at every wait.
    const auto name = [](int c) { return "company " + std::to_string(c); };
    for (int c = 1; c <= game::COMPANIES; ++c) {
      const game::Company& company = state.companies[c];
      if (company.size != squares[c] - merged[c]) {
        return name(c) + " has size " + std::to_string(company.size) + " but " +
               std::to_string(squares[c]) + " squares (" +
               std::to_string(merged[c]) + " from mergers)";
      }
      const float price = company.share_price;
      if (!std::isfinite(price) || price != std::floor(price)) {
        return name(c) + " has the price " + std::to_string(price);
      }
      if (company.size == 0) {
        if (price != game::OPENING_PRICE) {
          return name(c) + " is out of play at the price " +
                 std::to_string(price);
        }
      } else if (price <= game::OPENING_PRICE || price >= market::SPLIT_PRICE) {
        // Founding needs a star or an outpost next to it, and a price of
        // 3000 splits at once.
        return name(c) + " is in play at the price " + std::to_string(price);
      }
      for (int p = 1; p <= game::MAX_PLAYERS; ++p) {
        const float held = state.holdings[c][p];
        const auto who = [&] {
          return name(c) + ", player " + std::to_string(p) + " holds " +
                 std::to_string(held);
        };
        if (!std::isfinite(held) || held < 0.0f) {
          return who();
        }
        if (held != 0.0f && (company.size == 0 || p > state.player_count)) {
          return who() + " though nobody may";
        }
      }
    }
    return {};
  }

  static std::string check_players(const game::GameState& state) {
    const int count = state.player_count;
    if (count != 0 && (count < 2 || count > game::MAX_PLAYERS)) {
      return "player_count is " + std::to_string(count);
    }
    for (int p = 1; p <= game::MAX_PLAYERS; ++p) {
      if (!std::isfinite(state.players[p].cash)) {
        return "player " + std::to_string(p) + " has the cash " +
               std::to_string(state.players[p].cash);
      }
    }
    if (!std::isfinite(state.market_level) ||
        !std::isfinite(state.dividend_rate)) {
      return "the market values are not finite";
    }
    if (state.move_count < 0 || state.warning_count < 0) {
      return "a counter went negative";
    }
    // The turn cycle has begun once a move has been offered.
    if (state.candidate_count > 0 || state.move_count > 0) {
      const auto in_range = [count](int p) { return p >= 1 && p <= count; };
      if (!in_range(state.current_player) || !in_range(state.first_player)) {
        return "current_player " + std::to_string(state.current_player) +
               ", first_player " + std::to_string(state.first_player) +
               " with " + std::to_string(count) + " players";
      }
    }
    return {};
  }

  std::optional<game::GalaxyMap> previous_;
  std::optional<Snapshot> passed_;
  std::array<std::array<bool, game::MAP_COLUMNS + 2>, game::MAP_ROWS + 2>
      merger_square_{};
};

}  // namespace soak
