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

struct ScannedValues {
  ScanVerdict verdict = ScanVerdict::REDO;
  std::vector<InputValue> values;  // one per kind when ACCEPTED
};

// Reads a typed line as values of the given kinds, separated by commas:
// texts (quoted or up to the next comma, outer blanks dropped), numbers and
// whole numbers. OVERFLOW when a number is too large for its kind, REDO when
// anything else is wrong with the line.
ScannedValues scan_values(std::string_view line,
                          const std::vector<InputKind>& kinds);

}  // namespace console
