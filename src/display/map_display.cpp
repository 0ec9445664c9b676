#include "display/map_display.hpp"

#include <array>
#include <cstddef>
#include <string_view>

#include "console/fatal.hpp"
#include "console/numbers.hpp"
#include "console/text_ops.hpp"

namespace display {
namespace {

constexpr std::string_view BLANKS = "                                    ";

// Screen column of the symbol of map column c.
int symbol_column(int column) {
  return 5 + 3 * (column - 1);
}

}  // namespace

void draw_galaxy_map(game::Game& game) {
  const auto& state = game.state;
  auto& con = game.console;
  con.set_colour(7, 0, 0);
  con.clear_screen();
  con.print_text(console::spaces(9));
  con.set_colour(15, 1);
  con.print_text("MAP OF THE GALAXY");
  con.print_text("  Move");
  con.print_number(console::whole(state.move_count));
  con.end_line();
  con.set_colour(4, 6);
  con.print_text("    A  B  C  D  E  F  G  H  I  J  K  L ");
  con.end_line();
  con.set_colour(7, 1);
  for (int row = 1; row <= game::MAP_ROWS; ++row) {
    con.set_colour(4, 6);
    con.print_number(console::whole(row));
    con.set_colour(7, 1);
    // The row's squares in one text: it starts in column 4, so it fits
    // where the blanks and symbols one by one did.
    std::array<char, static_cast<std::size_t>(3 * game::MAP_COLUMNS)> squares{};
    std::size_t length = 0;
    const std::string_view symbols = game::CELL_SYMBOLS;
    for (int column = 1; column <= game::MAP_COLUMNS; ++column) {
      const int code = game::code_value(state.map.at(row, column));
      squares[length++] = ' ';
      if (code >= 1 && static_cast<std::size_t>(code) <= symbols.size()) {
        squares[length++] = symbols[static_cast<std::size_t>(code) - 1];
      } else if (code < 1) {
        // No symbol has a place before the first: the lookup of one by
        // its position is refused, as the symbol text's own would be.
        console::fatal_error("Illegal function call");
      }
      squares[length++] = ' ';
    }
    con.print_text(std::string_view(squares.data(), length));
    con.set_colour(4, 6);
    con.end_line();
    // The spacer row below keeps the map's brown frame on the left.
    con.print_text(BLANKS.substr(0, 3));
    con.set_colour(7, 1);
    con.print_text(BLANKS.substr(0, 36));
    con.end_line();
  }
}

void mark_candidate(game::Game& game, int k) {
  const auto& state = game.state;
  auto& con = game.console;
  if (k < 1 || k > state.candidate_count) {
    return;
  }
  const game::Square square = state.candidates[k];
  con.set_colour(20, 1);
  const int row = con.cursor_row();
  const int column = con.cursor_column();
  con.locate(2 * square.row + 1, symbol_column(square.column));
  con.print_text("*");
  con.set_colour(2, 1);
  con.locate(row, column);
}

}  // namespace display
