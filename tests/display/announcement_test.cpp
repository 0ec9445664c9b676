/*
 * Checks the announcement screen by dirtying the console, showing the announcement and comparing
 * text, attributes and cursor with the expected picture.
 */
#include "display/announcement.hpp"

#include <gtest/gtest.h>

#include "support/galaxy.hpp"

namespace {

TEST(Announcement, ClearsTheScreenAndLeavesSteadyRedBelowTheHeadline) {
  test::GameFixture f;
  // Whatever an earlier screen left must go, colours included.
  f.console.set_colour(7, 1);
  // These rows lie under the headline and the blank area, so an X left anywhere would show in the
  // comparison.
  for (int row = 1; row <= 24; ++row) {
    f.console.locate(row, 1);
    f.console.print_text(std::string(39, 'X'));
  }
  display::show_announcement(f.game);
  // Printing afterwards reveals the position and colour left behind: HELLO starts at row 4, column
  // 1 in steady red, and its five letters move the cursor to column 6.
  f.console.print_text("HELLO");
  f.expect({.text = {"                                        |",
                     "        SPECIAL ANNOUNCEMENT!!          |",
                     "                                        |",
                     "HELLO                                   |",
                     "                                        |*21"},
            .attr = {"........................................|*3",
                     "rrrrr...................................|",
                     "........................................|*21"},
            // the headline and the cleared screen: blinking brown on black
            .legend = {{'.', 0x86}, {'r', 0x04}},
            .cursor = {{4, 6}}});
}

}  // namespace
