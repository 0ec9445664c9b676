/*
 * Checks how run::Typist hands out a queued line as paced key presses, over a headless platform
 * that adds up the time slept. A test queues text with type_line, draws keys through wait_key or
 * poll_key and compares them with a key script. Enter follows the text by itself, so a line of n
 * characters yields n + 1 keys.
 */
#include "run/typist.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "console/headless.hpp"
#include "support/key_script.hpp"

namespace {

using console::Key;

std::vector<Key> typed_by(run::Typist& typist, std::size_t count) {
  std::vector<Key> keys;
  for (std::size_t k = 0; k < count; ++k) {
    keys.push_back(typist.wait_key());
  }
  return keys;
}

TEST(Typist, KeepsThePaceWithALongerPauseBeforeEnter) {
  struct Case {
    int pace_ms;
    const char* line;
    long slept_ms;
  };
  // One pace per character plus four for Enter: "3C" at 125 ms sleeps 250 + 500 = 750 ms, and an
  // empty line still sleeps 500.
  const Case kCases[] = {
      {125, "3C", 125 + 125 + 4 * 125},
      {125, "", 4 * 125},
      {40, "120", 3 * 40 + 4 * 40},
      {0, "VEGA", 0},
  };
  for (const Case& c : kCases) {
    console::HeadlessPlatform keyboard;
    run::Typist typist(keyboard, c.pace_ms);
    typist.type_line(c.line);
    EXPECT_EQ(typed_by(typist, std::string(c.line).size() + 1),
              test::keys(std::string(c.line) + "\r"))
        << c.line;
    EXPECT_FALSE(typist.typing());
    EXPECT_EQ(keyboard.slept_ms(), c.slept_ms) << c.line;
  }
}

TEST(Typist, LetsF1AndCtrlCThroughAndDropsThePersonsOtherKeys) {
  console::HeadlessPlatform keyboard(test::keys("Z"));
  // These answer polls, while Z waits for wait_key. Of the five, only F1 and Ctrl-C come out,
  // ahead of the queued AB and Enter.
  keyboard.add_polled_keys(test::keys("x<F1>y<C-C>w"));
  run::Typist typist(keyboard, 125);
  typist.type_line("AB");
  EXPECT_EQ(typed_by(typist, 5), test::keys("<F1><C-C>AB\r"));
  // Done typing: the real keyboard again.
  EXPECT_EQ(typist.wait_key(), test::keys("Z")[0]);
}

TEST(Typist, WhileHeldTheRealKeyboardAnswersAndTheQueueWaits) {
  console::HeadlessPlatform keyboard(test::keys("12\r"));
  keyboard.add_polled_keys(test::keys("q"));
  run::Typist typist(keyboard, 0);
  typist.type_line("5");
  typist.hold(true);
  EXPECT_EQ(typist.poll_key(), test::keys("q")[0]);
  EXPECT_EQ(typed_by(typist, 3), test::keys("12\r"));
  typist.hold(false);
  EXPECT_EQ(typed_by(typist, 2), test::keys("5\r"));
}

}  // namespace
