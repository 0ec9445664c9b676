#pragma once

#include <string>
#include <string_view>

#include "console/console.hpp"
#include "console/headless.hpp"
#include "state/game.hpp"
#include "support/key_script.hpp"
#include "support/screen_expect.hpp"

namespace test {

// Writes "ROW n" at the start of every row but `skip`, so that a test can
// see which rows moved.
inline void label_rows(console::Console& con, int skip = 0) {
  for (int r = 1; r <= 25; ++r) {
    if (r != skip) {
      con.locate(r, 1);
      con.print_text("ROW " + std::to_string(r));
    }
  }
}

// A headless console with a key script, and a game on it.
struct Harness {
  explicit Harness(std::string_view script = "")
      : platform(keys(script)), console(platform), game(console) {}
  void type(std::string_view script) { platform.add_keys(keys(script)); }
  void expect(const ExpectedScreen& expected) {
    expect_screen(console.screen(), console.cursor(), expected);
  }

  console::HeadlessPlatform platform;
  console::Console console;
  game::Game game;
};

}  // namespace test
