/*
 * Advances a 24-bit state and scales it to a fraction; reseeding keeps the low byte, so earlier
 * draws still matter.
 */
#include "console/random.hpp"

namespace console {

float Random::random() {
  seed_ = (seed_ * 214013u + 1744579u) & 0xFFFFFFu;
  return static_cast<float>(seed_) / 16777216.0f;
}

void Random::seed_random(std::int16_t n) {
  const auto bits = static_cast<std::uint32_t>(static_cast<std::uint16_t>(n));
  seed_ = (bits << 8) | (seed_ & 0xFFu);
}

}  // namespace console
