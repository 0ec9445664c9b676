#include "run/game_length.hpp"

#include <array>
#include <cstdint>

#include "console/line_input.hpp"
#include "console/numbers.hpp"
#include "console/text_ops.hpp"

namespace run {
namespace {

constexpr int BOX_ROWS = 3;
constexpr int BOX_COLUMNS = 20;

}  // namespace

void arm_game_length_key(game::Game& game, Turns* turns) {
  game.console.set_boundary_handler(
      [&game, turns] { serve_game_length_request(game, turns); });
}

void serve_game_length_request(game::Game& game, Turns* turns) {
  // An F1 pressed during the dialogue is not served inside it (the console
  // holds back its boundaries) but here, once, right after it.
  while (game.console.take_game_length_request()) {
    if (turns != nullptr) {
      turns->dialogue(true);
    }
    game_length_dialogue(game);
    if (turns != nullptr) {
      turns->dialogue(false);
    }
  }
}

void game_length_dialogue(game::Game& game) {
  console::Console& con = game.console;
  const int row = con.cursor_row();
  const int column = con.cursor_column();

  // Only the characters are kept; they come back in the colours selected
  // when the dialogue ends.
  std::array<std::array<int, BOX_COLUMNS>, BOX_ROWS> screen_save{};
  for (int r = 1; r <= BOX_ROWS; ++r) {
    for (int c = 1; c <= BOX_COLUMNS; ++c) {
      screen_save[r - 1][c - 1] = con.char_at(r, c);
    }
  }

  con.locate(1, 1);
  for (int r = 1; r <= BOX_ROWS; ++r) {
    con.print_text(console::spaces(BOX_COLUMNS));
    con.end_line();
  }
  con.locate(1, 1);
  con.print_text("Present move=");
  con.print_number(console::whole(game.state.move_count));
  con.end_line();
  con.print_text("Present max.=");
  con.print_number(game.state.max_moves);
  con.end_line();
  const std::int16_t new_maximum = console::input_whole(con, "New maximum=");
  if (new_maximum != 0) {
    game.state.max_moves = new_maximum;
  }

  for (int r = 1; r <= BOX_ROWS; ++r) {
    for (int c = 1; c <= BOX_COLUMNS; ++c) {
      con.locate(r, c);
      con.print_text(console::char_text(screen_save[r - 1][c - 1]));
    }
  }
  con.locate(row, column);
}

}  // namespace run
