/*
 * Converts between levels and their names and builds the player for a level, all keyed on the
 * enum's values.
 */
#include "rules/strategy/levels.hpp"

#include <array>

#include "rules/strategy/computer.hpp"
#include "rules/strategy/easy.hpp"
#include "rules/strategy/hard.hpp"

namespace strategy {
namespace {

// In the same order as Level, whose values index it both ways: "hard" sits at 2, so it becomes
// HARD.
constexpr std::array<std::string_view, 3> NAMES = {"easy", "normal", "hard"};

}  // namespace

std::optional<Level> level_named(std::string_view name) {
  for (std::size_t k = 0; k < NAMES.size(); ++k) {
    if (name == NAMES[k]) {
      return static_cast<Level>(k);
    }
  }
  return std::nullopt;
}

std::string_view level_name(Level level) {
  return NAMES[static_cast<std::size_t>(level)];
}

std::unique_ptr<Strategy> make_computer(Level level, std::uint64_t seed) {
  switch (level) {
    case Level::EASY:
      return std::make_unique<EasyPlayer>(seed);
    case Level::HARD:
      return std::make_unique<HardPlayer>(seed);
    case Level::NORMAL:
      break;
  }
  // NORMAL ends up here, as would a value outside the enum.
  return std::make_unique<ComputerPlayer>(seed);
}

}  // namespace strategy
