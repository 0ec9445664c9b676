#include "console/random.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Random, SeededWith1234) {
  console::Random rng;
  rng.seed_random(1234);
  EXPECT_EQ(rng.state(), 315909u);
  for (const double expected : {0.8925278, 0.6600441, 0.1291627}) {
    const float r = rng.random();
    EXPECT_NEAR(r, expected, 0.5e-7);
    // exact: the state over 2^24, no rounding
    EXPECT_EQ(static_cast<double>(r) * 16777216.0,
              static_cast<double>(rng.state()));
  }
}

TEST(Random, StartsAtFiveAndStepsByTheCongruence) {
  console::Random rng;
  EXPECT_EQ(rng.state(), 5u);
  rng.random();
  EXPECT_EQ(rng.state(), (5u * 214013u + 1744579u) % 16777216u);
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
