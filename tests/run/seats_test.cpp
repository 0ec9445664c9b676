#include "run/seats.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/headless.hpp"
#include "support/galaxy.hpp"
#include "support/key_script.hpp"

namespace {

// Types fixed answers and says how long it would think.
class Fixed : public strategy::Strategy {
 public:
  std::string_view name() const override { return "fixed"; }
  std::string move_answer(const game::GameState&) override { return "3C"; }
  std::vector<std::string> purchase_answers(const game::GameState&) override {
    return {"12", "", "-4"};
  }
  double thought() const override { return 1.5; }
};

// The computer's rhythm in the milliseconds the typist sleeps: it thinks
// before its move (1.5 seconds at the default pace, scaled with the pace),
// types at the pace with the longer pause before Enter, and leaves a beat of
// six keys' time before each purchase answer after the first.
TEST(Seats, TheComputerThinksBeforeItsMoveAndLeavesABeatAfterEachAnswer) {
  struct Case {
    int pace_ms;
    long move_ms;
    long purchase_ms;
  };
  const Case kCases[] = {
      {125, 1500 + 2 * 125 + 4 * 125,
       (2 * 125 + 500) + (750 + 500) + (750 + 2 * 125 + 500)},
      {40, 480 + 2 * 40 + 4 * 40,
       (2 * 40 + 160) + (240 + 160) + (240 + 2 * 40 + 160)},
      {0, 0, 0},
  };
  for (const Case& c : kCases) {
    test::GameFixture fixture(2);
    run::Typist typist(fixture.platform, c.pace_ms);
    fixture.console.set_platform(typist);
    Fixed fixed;
    run::Seats seats(typist);
    seats.seat(1, fixed);

    seats.answer_move(fixture.game);
    std::vector<console::Key> keys;
    while (typist.typing()) {
      keys.push_back(typist.wait_key());
    }
    EXPECT_EQ(keys, test::keys("3C\r"));
    EXPECT_EQ(fixture.platform.slept_ms(), c.move_ms) << c.pace_ms;

    seats.answer_purchases(fixture.game);
    keys.clear();
    while (typist.typing()) {
      keys.push_back(typist.wait_key());
    }
    EXPECT_EQ(keys, test::keys("12\r\r-4\r"));
    EXPECT_EQ(fixture.platform.slept_ms(), c.move_ms + c.purchase_ms)
        << c.pace_ms;
  }
}

// A headless platform whose work clock moves only when told.
class Clocked : public console::HeadlessPlatform {
 public:
  std::optional<double> steady_ms() override { return now_ms; }
  double now_ms = 0.0;
};

// Thinks for a while on the platform's clock before it answers.
class Slow : public Fixed {
 public:
  explicit Slow(Clocked& clock, double think_ms)
      : clock_(clock), think_ms_(think_ms) {}
  std::string move_answer(const game::GameState& state) override {
    clock_.now_ms += think_ms_;
    return Fixed::move_answer(state);
  }

 private:
  Clocked& clock_;
  double think_ms_;
};

// The time a computer spent thinking is taken off the thought its move is
// held for, so the rhythm stays the same however long it thought; a
// computer that thought longer than that types at once.
TEST(Seats, TheTimeSpentThinkingIsPartOfTheThought) {
  struct Case {
    double think_ms;
    long move_ms;
  };
  const Case kCases[] = {
      {0.0, 1500 + 2 * 125 + 4 * 125},
      {400.0, 1100 + 2 * 125 + 4 * 125},
      {2500.0, 2 * 125 + 4 * 125},
  };
  for (const Case& c : kCases) {
    test::GameFixture fixture(2);
    Clocked platform;
    run::Typist typist(platform, 125);
    fixture.console.set_platform(typist);
    Slow slow(platform, c.think_ms);
    run::Seats seats(typist);
    seats.seat(1, slow);

    seats.answer_move(fixture.game);
    std::vector<console::Key> keys;
    while (typist.typing()) {
      keys.push_back(typist.wait_key());
    }
    EXPECT_EQ(keys, test::keys("3C\r"));
    EXPECT_EQ(platform.slept_ms(), c.move_ms) << c.think_ms;
  }
}

}  // namespace
