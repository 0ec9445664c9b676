/*
 * Cuts, overwrites and builds byte strings, with positions counted from 1. Arguments are checked
 * first through one shared helper that raises the fatal error, so the later casts to an unsigned
 * size do not meet a negative number. Lengths that reach past the end of a text are clipped
 * instead of refused.
 */
#include "console/text_ops.hpp"

#include <algorithm>

#include "console/fatal.hpp"

namespace console {

namespace {

// Texts are at most 32767 characters long.
constexpr int LONGEST = 32767;

void require(bool ok) {
  if (!ok) {
    fatal_error("Illegal function call");
  }
}

std::size_t clipped(std::string_view text, int n) {
  return std::min(text.size(), static_cast<std::size_t>(n));
}

}  // namespace

std::string first_chars(std::string_view text, int n) {
  require(n >= 0);
  return std::string(text.substr(0, clipped(text, n)));
}

std::string last_chars(std::string_view text, int n) {
  require(n >= 0);
  return std::string(text.substr(text.size() - clipped(text, n)));
}

std::string chars_from(std::string_view text, int position, int n) {
  require(position >= 1 && n >= 0);
  const auto from = static_cast<std::size_t>(position - 1);
  // Position 4 of "ABC" gives an empty text; further out, substr itself would throw.
  if (from >= text.size()) {
    return {};
  }
  return std::string(text.substr(from, static_cast<std::size_t>(n)));
}

void replace_chars(std::string& target,
                   int position,
                   std::string_view source,
                   int n) {
  require(position >= 1 &&
          static_cast<std::size_t>(position) <= target.size() && n >= 0);
  const auto from = static_cast<std::size_t>(position - 1);
  // The smallest of the three limits keeps the target's length: "ABCDE" from position 4 with "XYZ"
  // takes two characters and becomes "ABCXY".
  const std::size_t count = std::min(
      {source.size(), static_cast<std::size_t>(n), target.size() - from});
  target.replace(from, count, source.substr(0, count));
}

std::uint8_t first_code(std::string_view text) {
  require(!text.empty());
  return static_cast<std::uint8_t>(text.front());
}

std::string char_text(int code) {
  require(code >= 0 && code <= 255);
  return std::string(1, static_cast<char>(code));
}

std::string spaces(int n) {
  require(n >= 0 && n <= LONGEST);
  return std::string(static_cast<std::size_t>(n), ' ');
}

}  // namespace console
