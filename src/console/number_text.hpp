#pragma once

#include <cstdint>
#include <string>

namespace console {

// The text of a number as every screen shows it: a sign position ("-" or a
// blank), at most seven significant digits, exponent form beyond that range;
// no trailing blank.
std::string number_text(float value);
std::string number_text(std::int16_t value);

}  // namespace console
