#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace console {

enum class InputKind { TEXT, WHOLE, NUMBER };
using InputValue = std::variant<std::string, std::int16_t, float>;

enum class ScanVerdict { ACCEPTED, REDO, OVERFLOW };

// Reads a typed line as values of the given kinds, separated by commas:
// texts (quoted or up to the next comma, outer blanks dropped), numbers and
// whole numbers. OVERFLOW when a number is too large for its kind, REDO when
// anything else is wrong with the line. `values` is emptied first and holds
// one value per kind when ACCEPTED; a prompt that asks again keeps it, so
// its room is not made again for every try.
ScanVerdict scan_values(std::string_view line,
                        const std::vector<InputKind>& kinds,
                        std::vector<InputValue>& values);

}  // namespace console
