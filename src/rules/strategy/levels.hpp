#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "rules/strategy/strategy.hpp"

namespace strategy {

// How well the computer plays: easy loses to careful play, normal is the
// game's own computer, hard searches the turns ahead.
enum class Level { EASY, NORMAL, HARD };

// "easy", "normal" or "hard"; nothing for any other name.
std::optional<Level> level_named(std::string_view name);
std::string_view level_name(Level level);

// A computer player at the level, whose own dice start from `seed`.
std::unique_ptr<Strategy> make_computer(Level level, std::uint64_t seed);

}  // namespace strategy
