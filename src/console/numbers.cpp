#include "console/numbers.hpp"

#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "console/fatal.hpp"

namespace console {

// Every result the game shows depends on binary32 arithmetic evaluated as
// written, never in a wider type.
static_assert(std::numeric_limits<float>::is_iec559);
static_assert(FLT_EVAL_METHOD == 0);

float floor_of(float x) {
  return std::floor(x);
}

std::optional<std::int16_t> round_whole_checked(long double x) {
  const long double r = std::round(x);  // halves away from zero
  if (!(r >= -32768.0L && r <= 32767.0L)) {
    return std::nullopt;  // also NaN
  }
  return static_cast<std::int16_t>(r);
}

std::int16_t round_whole(long double x) {
  const auto whole = round_whole_checked(x);
  if (!whole) {
    fatal_error("Overflow");
  }
  return *whole;
}

std::int16_t whole(int value) {
  if (!std::in_range<std::int16_t>(value)) {
    fatal_error("Overflow");
  }
  return static_cast<std::int16_t>(value);
}

std::int16_t round_whole(float x) {
  // Every float is exact as a long double, so the rounding is the same.
  return round_whole(static_cast<long double>(x));
}

namespace {

// Reads characters with blanks (space, tab, line feed) skipped wherever they
// stand and letters folded to upper case.
class Reader {
 public:
  Reader(std::string_view text, std::size_t position)
      : text_(text), position_(position) {}

  // The next character that counts, or -1 at the end.
  int peek() {
    while (position_ < text_.size() && is_blank(text_[position_])) {
      ++position_;
    }
    if (position_ >= text_.size()) {
      return -1;
    }
    const auto c = static_cast<unsigned char>(text_[position_]);
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
  }
  void take() { ++position_; }
  bool take_if(int c) {
    if (peek() == c) {
      take();
      return true;
    }
    return false;
  }
  std::size_t position() const { return position_; }

 private:
  std::string_view text_;
  std::size_t position_;
};

bool is_digit(int c) {
  return c >= '0' && c <= '9';
}

void skip_type_mark(Reader& in) {
  const int c = in.peek();
  if (c == '%' || c == '#' || c == '!') {
    in.take();
  }
}

// &H hexadecimal, &O or & octal: 16 bits read as signed.
ScanResult scan_radix(Reader& in) {
  int radix = 8;
  if (in.take_if('H')) {
    radix = 16;
  } else {
    in.take_if('O');
  }
  long value = 0;
  bool overflow = false;
  for (;;) {
    const int c = in.peek();
    int digit = -1;
    if (is_digit(c)) {
      digit = c - '0';
    } else if (radix == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    }
    if (digit < 0 || digit >= radix) {
      break;
    }
    in.take();
    value = value * radix + digit;
    if (value > 0xFFFF) {
      overflow = true;
      value = 0;  // keeps reading the digits without growing
    }
  }
  skip_type_mark(in);
  ScanResult result;
  result.end = in.position();
  if (overflow) {
    result.status = ScanResult::Status::OVERFLOW;
    return result;
  }
  result.value =
      static_cast<long double>(value >= 0x8000 ? value - 0x10000 : value);
  result.digits = static_cast<std::uint64_t>(std::fabs(result.value));
  return result;
}

// digits x 10^power as a text for strtold and strtof, which round a decimal
// correctly; without a decimal point the locale plays no part.
struct DecimalText {
  std::array<char, 48> chars{};
  const char* c_str() const { return chars.data(); }
};

DecimalText decimal_text(std::uint64_t digits, long long power) {
  DecimalText text;
  char* const last = text.chars.data() + text.chars.size() - 1;
  auto written = std::to_chars(text.chars.data(), last, digits);
  *written.ptr++ = 'e';
  written = std::to_chars(written.ptr, last, power);
  *written.ptr = '\0';
  return text;
}

constexpr int KEPT_DIGITS = 19;
constexpr long EXPONENT_CAP = 1000000;  // far beyond any power that matters

}  // namespace

ScanResult scan_number(std::string_view text, std::size_t start) {
  Reader in(text, start);
  if (in.take_if('&')) {
    return scan_radix(in);
  }

  bool negative = false;
  if (in.peek() == '+' || in.peek() == '-') {
    negative = in.peek() == '-';
    in.take();
  }

  // The digits as written, the first 19 significant ones kept.
  std::uint64_t digits = 0;
  int kept = 0;
  long long power = 0;  // of ten, applied to the kept digits
  bool point = false;
  bool mantissa = false;
  for (;;) {
    const int c = in.peek();
    if (c == '.' && !point) {
      in.take();
      point = true;
      mantissa = true;
      continue;
    }
    if (!is_digit(c)) {
      break;
    }
    in.take();
    mantissa = true;
    const int digit = c - '0';
    if (kept == 0 && digit == 0) {
      power -= point ? 1 : 0;  // a leading zero only places the point
    } else if (kept < KEPT_DIGITS) {
      digits = digits * 10 + static_cast<std::uint64_t>(digit);
      ++kept;
      power -= point ? 1 : 0;
    } else if (!point) {
      ++power;  // beyond the 19th digit only the size counts
    }
  }

  if (mantissa && (in.peek() == 'E' || in.peek() == 'D')) {
    in.take();
    bool exponent_negative = false;
    if (in.peek() == '+' || in.peek() == '-') {
      exponent_negative = in.peek() == '-';
      in.take();
    }
    long exponent = 0;  // no digits count as 0
    while (is_digit(in.peek())) {
      exponent = std::min(exponent * 10 + (in.peek() - '0'), EXPONENT_CAP);
      in.take();
    }
    power += exponent_negative ? -exponent : exponent;
  }
  if (mantissa) {
    skip_type_mark(in);
  }

  ScanResult result;
  result.end = in.position();
  result.negative = negative;
  if (digits == 0 || power < -55) {
    return result;  // a zero mantissa is zero whatever its exponent
  }
  if (power > 38) {
    result.status = ScanResult::Status::OVERFLOW;
    return result;
  }
  const long double magnitude =
      std::strtold(decimal_text(digits, power).c_str(), nullptr);
  result.value = negative ? -magnitude : magnitude;
  result.digits = digits;
  result.power = static_cast<int>(power);  // -55 to 38 here
  return result;
}

FloatResult to_single(const ScanResult& scanned) {
  if (scanned.status == ScanResult::Status::OVERFLOW) {
    return {true, 0.0f};
  }
  if (scanned.digits == 0) {
    return {false, 0.0f};
  }
  // Rounded from the decimal itself: going through the long double would
  // round twice, and near a midpoint between two floats that can pick the
  // wrong one ("1.000000298023223877").
  const float magnitude =
      std::strtof(decimal_text(scanned.digits, scanned.power).c_str(), nullptr);
  if (std::isinf(magnitude)) {
    return {true, 0.0f};  // beyond the largest float
  }
  return {false, std::signbit(scanned.value) ? -magnitude : magnitude};
}

FloatResult value_of_checked(std::string_view text) {
  return to_single(scan_number(text));
}

float value_of(std::string_view text) {
  const FloatResult result = value_of_checked(text);
  if (result.overflow) {
    fatal_error("Overflow");
  }
  return result.value;
}

std::string time_text(const TimeOfDay& time) {
  int hours = time.hours;
  int minutes = time.minutes;
  int seconds = time.seconds;
  if (time.hundredths >= 50) {
    ++seconds;
  }
  if (seconds >= 60) {
    seconds -= 60;
    ++minutes;
  }
  if (minutes >= 60) {
    minutes -= 60;
    ++hours;
  }
  hours %= 24;  // just before midnight the rounding reaches the next day
  std::string text = "00:00:00";
  const int parts[] = {hours, minutes, seconds};
  for (int i = 0; i < 3; ++i) {
    text[static_cast<std::size_t>(i * 3)] =
        static_cast<char>('0' + parts[i] / 10);
    text[static_cast<std::size_t>(i * 3 + 1)] =
        static_cast<char>('0' + parts[i] % 10);
  }
  return text;
}

}  // namespace console
