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

// A computer player at the level as it plays now, whose own dice start
// from `seed`.
std::unique_ptr<Strategy> make_computer(Level level, std::uint64_t seed);

// Each level's way of playing is numbered. A kept game that holds no
// computer's keys is replayed by the version that played it, so a level
// that is improved keeps its earlier version buildable here.
int current_version(Level level);
// The version of the level, or nothing when this program does not have it.
std::unique_ptr<Strategy> make_computer_at(Level level,
                                           int version,
                                           std::uint64_t seed);

}  // namespace strategy
