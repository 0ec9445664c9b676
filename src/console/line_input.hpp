#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/line_editor.hpp"
#include "console/value_scan.hpp"

namespace console {

class Console;

// Prints the prompt with "? ", reads a line and converts it, asking again
// with "?Redo from start" (or "Overflow") until every value is accepted.
// A step boundary follows every accepted line.
std::vector<InputValue> input_values(Console& con,
                                     std::string_view prompt,
                                     const std::vector<InputKind>& kinds);

// The game always asks for one value.
std::string input_text(Console& con, std::string_view prompt);
std::int16_t input_whole(Console& con, std::string_view prompt);
float input_number(Console& con, std::string_view prompt);

}  // namespace console
