#include "terminal/beeps.hpp"

#include <gtest/gtest.h>

namespace {

using terminal::BeepLimiter;
using namespace std::chrono_literals;

TEST(BeepLimiter, OnceAtTheStartOfEachBurst) {
  struct Case {
    std::chrono::milliseconds at;
    bool sounds;
  };
  const Case cases[] = {
      // a burst: only its first beep sounds
      {0ms, true},
      {1ms, false},
      {150ms, false},
      {199ms, false},
      // the quiet time counts from the last beep that sounded
      {200ms, true},
      {399ms, false},
      // after a pause, the next refusal is heard at once
      {1000ms, true},
      {1200ms, true},
  };
  BeepLimiter limiter;
  const auto start = BeepLimiter::Clock::time_point{} + 1h;
  for (const auto& c : cases) {
    EXPECT_EQ(limiter.allow(start + c.at), c.sounds) << c.at.count() << " ms";
  }
}

}  // namespace
