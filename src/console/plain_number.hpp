#pragma once

#include <optional>
#include <string_view>

namespace console {

// A whole number from low to high in plain digits, as the programs' options
// take them: no blanks, at most nine digits, a minus sign only where low is
// below zero.
inline std::optional<long> plain_number(std::string_view text,
                                        long low,
                                        long high) {
  const bool negative = low < 0 && text.starts_with('-');
  if (negative) {
    text.remove_prefix(1);
  }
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
  if (negative) {
    value = -value;
  }
  if (value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

}  // namespace console
