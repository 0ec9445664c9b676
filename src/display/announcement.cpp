#include "display/announcement.hpp"

namespace display {

void show_announcement(game::Game& game) {
  console::Console& con = game.console;
  // The screen is cleared in the headline's colours, so it goes black.
  con.set_colour(22, 0);
  con.clear_screen();
  con.locate(2, 9);
  con.print_text("SPECIAL ANNOUNCEMENT!!");
  con.end_line();
  con.set_colour(4, 0);
  con.end_line();
}

}  // namespace display
