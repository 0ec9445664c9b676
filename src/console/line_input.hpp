#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace console {

class Console;

enum class InputKind { TEXT, WHOLE, NUMBER };
using InputValue = std::variant<std::string, std::int16_t, float>;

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

// The line editor: the raw text typed, up to 255 characters.
std::string read_line(Console& con);

}  // namespace console
