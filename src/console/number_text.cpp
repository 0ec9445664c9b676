#include "console/number_text.hpp"

namespace console {

// Placeholder until the real formatter lands.
std::string number_text(float value) {
  return (value < 0 ? "-" : " ") + std::to_string(static_cast<long>(value < 0 ? -value : value));
}

std::string number_text(std::int16_t value) {
  return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

}  // namespace console
