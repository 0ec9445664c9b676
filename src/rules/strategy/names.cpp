#include <array>

#include "rules/strategy/strategy.hpp"

namespace strategy {

std::string_view seat_name(int player) {
  // Ships' names from the game's sky, one per seat, seven letters at most.
  constexpr std::array<std::string_view, 4> names = {"VEGA", "ORION", "LYRA",
                                                     "RIGEL"};
  return names[static_cast<std::size_t>(player - 1) % names.size()];
}

}  // namespace strategy
