#include "console/random.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(Random, SeededWith1234) {
  console::Random rng;
  rng.seed_random(1234);
  EXPECT_EQ(rng.state(), 315909u);
  // The documented values to seven digits, and the states behind them.
  struct Step {
    double value;
    std::uint32_t state;
  };
  const Step kSteps[] = {
      {0.8925278, 14974132u}, {0.6600441, 11073703u}, {0.1291627, 2166990u}};
  for (const Step& step : kSteps) {
    const float r = rng.random();
    EXPECT_NEAR(r, step.value, 0.5e-7);
    EXPECT_EQ(rng.state(), step.state);
    // exact: the state over 2^24, no rounding
    EXPECT_EQ(static_cast<double>(r) * 16777216.0,
              static_cast<double>(step.state));
  }
}

TEST(Random, StartsAtFive) {
  console::Random rng;
  EXPECT_EQ(rng.state(), 5u);
  EXPECT_EQ(rng.random(), 2814644.0f / 16777216.0f);
  EXPECT_EQ(rng.random(), 2987687.0f / 16777216.0f);
}

TEST(Random, SeedingReplacesBits8To23AndKeepsTheLowByte) {
  console::Random rng;
  rng.random();
  const std::uint32_t low = rng.state() & 0xFFu;
  rng.seed_random(-1);  // two's complement: all sixteen bits set
  EXPECT_EQ(rng.state(), 0xFFFF00u | low);
  rng.seed_random(0);
  EXPECT_EQ(rng.state(), low);
}

}  // namespace
