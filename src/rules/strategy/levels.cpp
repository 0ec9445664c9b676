#include "rules/strategy/levels.hpp"

#include <array>

#include "rules/strategy/computer.hpp"
#include "rules/strategy/easy.hpp"
#include "rules/strategy/first_computer.hpp"
#include "rules/strategy/hard.hpp"

namespace strategy {
namespace {

// In the same order as Level, whose values index it both ways: "hard" sits at 2, so it becomes
// HARD.
constexpr std::array<std::string_view, 3> NAMES = {"easy", "normal", "hard"};

template <typename Player>
std::unique_ptr<Strategy> make(std::uint64_t seed) {
  return std::make_unique<Player>(seed);
}

struct Version {
  Level level;
  int version;
  std::unique_ptr<Strategy> (*make)(std::uint64_t seed);
};

// Every version of every level, the current one last of its level. A level
// changed in a way that changes its answers gets a new line here, and its
// old code stays reachable from the old line.
std::unique_ptr<Strategy> first_hard(std::uint64_t seed) {
  return std::make_unique<HardPlayer>(seed, HardPlayer::BUDGET, 1);
}
std::unique_ptr<Strategy> second_hard(std::uint64_t seed) {
  return std::make_unique<HardPlayer>(seed, HardPlayer::BUDGET, 2);
}

constexpr std::array<Version, 6> VERSIONS = {{
    {Level::EASY, 1, make<EasyPlayer>},
    // The one computer there was before the levels.
    {Level::NORMAL, 0, make<FirstComputer>},
    {Level::NORMAL, 1, make<ComputerPlayer>},
    {Level::HARD, 1, first_hard},
    // Thinks while its move is held.
    {Level::HARD, 2, second_hard},
    {Level::HARD, 3, make<HardPlayer>},
}};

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

int current_version(Level level) {
  int current = 0;
  for (const Version& version : VERSIONS) {
    if (version.level == level) {
      current = version.version;
    }
  }
  return current;
}

std::unique_ptr<Strategy> make_computer_at(Level level,
                                           int version,
                                           std::uint64_t seed) {
  for (const Version& entry : VERSIONS) {
    if (entry.level == level && entry.version == version) {
      return entry.make(seed);
    }
  }
  return nullptr;
}

std::unique_ptr<Strategy> make_computer(Level level, std::uint64_t seed) {
  return make_computer_at(level, current_version(level), seed);
}

}  // namespace strategy
