#include <array>

#include "rules/strategy/strategy.hpp"

namespace strategy {

std::string_view seat_name(int player) {
  // Ships' NAMES from the game's sky, one per seat, seven letters at most.
  constexpr std::array<std::string_view, 4> NAMES = {"VEGA", "ORION", "LYRA",
                                                     "RIGEL"};
  return NAMES[static_cast<std::size_t>(player - 1) % NAMES.size()];
}

}  // namespace strategy
