#include "run/start_up.hpp"

#include "run/game_length.hpp"

namespace run {

// The PC needed its equipment byte rewritten and a pass through the 320 x 200
// mode to wake the colour adapter; on a terminal the same calls leave the
// console in 40-column text without colour, with the underline cursor on.
void select_colour_display(game::Game& game) {
  console::Console& con = game.console;
  con.set_mode(1, 0, 0, 0);
  con.set_mode(0);
  con.set_width(40);
  con.locate({}, {}, 1, 6, 7);
}

void start_up(game::Game& game) {
  console::Console& con = game.console;
  select_colour_display(game);
  con.set_mode(0, 1, 0, 0);  // colour text: cleared, 7 on 0
  con.set_width(40);
  // The old picture shift moved the image on the monitor only; a terminal has
  // nothing to shift.
  game.state.max_moves = 48;
  con.show_key_line(false);
  arm_game_length_key(game);
}

}  // namespace run
