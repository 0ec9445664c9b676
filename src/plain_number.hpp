#pragma once

#include <optional>
#include <string_view>

// A whole number from low to high in plain digits, as the programs' options
// take them: no sign, no blanks, at most nine digits.
inline std::optional<long> plain_number(std::string_view text,
                                        long low,
                                        long high) {
  if (text.empty() || text.size() > 9) {
    return std::nullopt;
  }
  long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    value = value * 10 + (c - '0');
  }
  if (value < low || value > high) {
    return std::nullopt;
  }
  return value;
}
