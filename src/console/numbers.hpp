#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/platform.hpp"

namespace console {

// The blanks that typed numbers and values may stand among.
constexpr bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

// Largest whole value not above x (-2.5 gives -3).
float floor_of(float x);

// Nearest whole number, halves away from zero; "Overflow" outside
// -32768..32767. The long double form takes a scanned number at full width.
std::int16_t round_whole(float x);
std::int16_t round_whole(long double x);
// A count of the game as the whole number it prints as; "Overflow" outside
// -32768..32767.
std::int16_t whole(int value);
// The same rounding without the fatal error: empty when out of range, for
// callers that refuse the value instead (the line input).
std::optional<std::int16_t> round_whole_checked(long double x);

// Result of the number scanner reading from a position in a text.
struct ScanResult {
  enum class Status { OK, OVERFLOW };
  Status status = Status::OK;
  long double value = 0;  // at least 19 significant digits
  std::size_t end = 0;    // the first character that did not fit (blanks
                          // before it skipped), or the end of the text
  // The magnitude as the decimal it was read from, digits x 10^power, so
  // that the conversion to single precision rounds it only once.
  std::uint64_t digits = 0;
  int power = 0;
  // A minus sign stood before the number: kept when it overflows, where the
  // value says nothing.
  bool negative = false;
};

// Reads a number starting at position `start` (0-based) of the text: blanks
// anywhere, &H/&O/& forms, E/D exponents, one type mark. Never ends the
// program: overflow is reported in the result.
ScanResult scan_number(std::string_view text, std::size_t start = 0);

// Converting a scanned number to single precision, with overflow reported.
struct FloatResult {
  bool overflow = false;
  float value = 0;
};
FloatResult to_single(const ScanResult& scanned);

// The number at the start of the text as a single-precision value; 0 when
// the text does not start with a number. Overflow is a fatal error here; use
// value_of_checked to learn of it instead.
float value_of(std::string_view text);
FloatResult value_of_checked(std::string_view text);

// "hh:mm:ss" with the seconds rounded on the hundredths, carrying into the
// minutes and hours; 23:59:59.50 rounds to the next day's "00:00:00".
std::string time_text(const TimeOfDay& time);

}  // namespace console
