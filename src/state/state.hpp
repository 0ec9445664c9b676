#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/random.hpp"

namespace game {

// The content of one map square. Codes are compared by order:
// border < empty < outpost < star < companies.
enum class CellCode : std::uint8_t {
  BORDER = 0,
  EMPTY_SPACE = 1,
  OUTPOST = 2,
  STAR = 3,
  COMPANY_A = 4,
  COMPANY_B = 5,
  COMPANY_C = 6,
  COMPANY_D = 7,
  COMPANY_E = 8,
};

constexpr int code_value(CellCode code) {
  return static_cast<int>(code);
}

// The map code of company n (1-5).
constexpr CellCode company_code(int company) {
  return static_cast<CellCode>(company + 3);
}

// A company's square.
constexpr bool is_company(CellCode code) {
  return code >= CellCode::COMPANY_A;
}

// Border or empty space: nothing a move could join.
constexpr bool is_empty_or_border(CellCode code) {
  return code <= CellCode::EMPTY_SPACE;
}

// The company (1-5) owning a square of this code, or 0 for none.
constexpr int company_of(CellCode code) {
  return is_company(code) ? code_value(code) - 3 : 0;
}

constexpr int MAP_ROWS = 9;
constexpr int MAP_COLUMNS = 12;
constexpr int COMPANIES = 5;
constexpr int MAX_PLAYERS = 4;
constexpr int CANDIDATES = 5;

// Slot 0 is never a company.
constexpr std::array<std::string_view, COMPANIES + 1> COMPANY_NAMES = {
    "",
    "ALTAIR STARWAYS CO",
    "BETELGEUSE CO, LTD",
    "CAPELLA FREIGHT CO",
    "DENEBOLA SHIPPERS ",
    "ERIDANI EXPEDITERS"};

// What the map shows for each cell code from EMPTY_SPACE on, in code page
// 437: free space, outpost, star, then the five companies' letters.
constexpr std::string_view CELL_SYMBOLS =
    "\xF9\xE8\x0F"
    "ABCDE";

// 11 x 14 with a border of zeros around the 9 x 12 galaxy, so that every
// square has four neighbours to read.
struct GalaxyMap {
  std::array<std::array<CellCode, MAP_COLUMNS + 2>, MAP_ROWS + 2> cells{};

  constexpr CellCode& at(int row, int column) { return cells[row][column]; }
  constexpr CellCode at(int row, int column) const {
    return cells[row][column];
  }
  friend bool operator==(const GalaxyMap&, const GalaxyMap&) = default;
};

// A company out of play stands at this price, and only such a company: a
// company in play has gained at least a star's or an outpost's worth.
constexpr float OPENING_PRICE = 100.0f;

struct Company {
  // The name is COMPANY_NAMES's, the same in every game.
  int size = 0;  // squares owned; 0 means not in play
  float share_price = OPENING_PRICE;
  friend bool operator==(const Company&, const Company&) = default;
};

struct Player {
  std::string name;  // 1 to 7 characters
  float cash = 0.0f;
  float stock_value = 0.0f;
  friend bool operator==(const Player&, const Player&) = default;
};

struct Square {
  int row = 0;
  int column = 0;
  friend bool operator==(const Square&, const Square&) = default;
};

// A square's four sides, always in this order: the rules read them so, and
// a tie between companies goes to the earlier side.
constexpr int SIDES = 4;
constexpr std::array<Square, SIDES> SIDE_STEPS = {
    {{-1, 0}, {1, 0}, {0, 1}, {0, -1}}};  // above, below, right, left

constexpr Square side_square(Square square, int side) {
  return {square.row + SIDE_STEPS[side].row,
          square.column + SIDE_STEPS[side].column};
}

using Sides = std::array<CellCode, SIDES>;

constexpr Sides sides_of(const GalaxyMap& map, Square square) {
  Sides sides{};
  for (int side = 0; side < SIDES; ++side) {
    const Square next = side_square(square, side);
    sides[side] = map.at(next.row, next.column);
  }
  return sides;
}

// Everything the game knows. Slot 0 of the company, player and candidate
// tables is never used, so the game's own numbers serve as indexes.
struct GameState {
  GalaxyMap map;
  std::array<Company, COMPANIES + 1> companies{};
  std::array<Player, MAX_PLAYERS + 1> players{};
  // holdings[company][player]
  std::array<std::array<float, MAX_PLAYERS + 1>, COMPANIES + 1> holdings{};
  std::array<Square, CANDIDATES + 1> candidates{};
  // How many candidates this turn really has: fewer than five only when the
  // galaxy is nearly full.
  int candidate_count = 0;

  // For the whole run.
  int player_count = 0;
  std::int16_t max_moves = 0;
  console::Random rng;
  int warning_count = 0;  // colour of the next cash warning, never reset

  // For one game.
  int move_count = 0;
  int current_player = 0;
  int first_player = 0;
  float market_level = 0.0f;
  float dividend_rate = 0.0f;

  // For one turn.
  int move_row = 0;
  int move_column = 0;
  std::string move_answer;
  // The company whose shares the purchase offers now; 0 outside it.
  int offered_company = 0;

  friend bool operator==(const GameState&, const GameState&) = default;
};

}  // namespace game
