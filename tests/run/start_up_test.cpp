#include "run/start_up.hpp"

#include <gtest/gtest.h>

#include "console/line_input.hpp"
#include "support/harness.hpp"

namespace {

// A console left in another state: 80 columns, yellow on blue with a cyan
// border, the key line on, text printed and the cursor elsewhere.
void disturb(test::Harness& h) {
  h.console.set_width(80);
  h.console.set_colour(14, 1, 3);
  h.console.show_key_line(true);
  h.console.print_text("LEFT OVER");
  h.console.locate(12, 30, 0, 0, 13);
}

TEST(StartUp, LeavesAnEmpty40ColumnScreenInWhiteOnBlack) {
  test::Harness h;
  disturb(h);
  run::start_up(h.game);
  h.expect({.text = {"                                        |*25"},
            .attr = {"........................................|*25"},
            .legend = {{'.', 0x07}},
            .cursor = {{1, 1}}});
  EXPECT_EQ(h.console.width(), 40);
  EXPECT_EQ(h.console.mode(), 0);
  EXPECT_EQ(h.console.foreground(), 7);
  EXPECT_EQ(h.console.background(), 0);
  EXPECT_EQ(h.console.border(), 0);
  EXPECT_FALSE(h.console.key_line());
  const console::CursorState cursor = h.console.cursor();
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(cursor.first_line, 6);
  EXPECT_EQ(cursor.last_line, 7);
  EXPECT_EQ(h.game.state.max_moves, 48);
}

TEST(StartUp, FreesRow25ForTheGame) {
  test::Harness h;
  disturb(h);
  run::start_up(h.game);
  h.console.locate(25, 1);
  h.console.print_text("BOTTOM");
  for (int row = 1; row <= 30; ++row) {
    h.console.locate(24, 1);
    h.console.end_line();  // scrolls rows 1-24 only
  }
  EXPECT_EQ(h.console.char_at(25, 1), 'B');
  EXPECT_EQ(h.console.char_at(25, 6), 'M');
}

TEST(StartUp, ArmsTheGameLengthKeyForTheFirstQuestion) {
  test::Harness h("3\r50\r");
  run::start_up(h.game);
  // F1 typed while the first question is being answered.
  h.platform.add_polled_keys(test::keys("<F1>"));
  EXPECT_EQ(console::input_number(h.console, "HOW MANY PLAYERS (2-4)"), 3.0f);
  EXPECT_EQ(h.game.state.max_moves, 50);
  EXPECT_EQ(h.platform.keys_left(), 0u);
}

}  // namespace
