/*
 * Checks how text becomes numbers and numbers become whole values or clock text. A text goes first
 * to scan_number, which yields a long double, a status and the index where it stopped; to_single
 * narrows that result to a float and round_whole narrows it to sixteen bits. value_of and
 * value_of_checked start from the same texts, the first ending in a FatalError on overflow and the
 * second setting a flag. The cases sit in tables, and the loops print the failing input, often in
 * hexadecimal float form, where a decimal print could hide the last bit.
 */
#include "console/numbers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string_view>

#include "console/fatal.hpp"

namespace {

using console::ScanResult;

std::string hex(long double value) {
  std::ostringstream out;
  out << std::hexfloat << value;
  return out.str();
}

// The inner catch only looks at the message and then throws again, because EXPECT_THROW must still
// see the exception leave the block. Without the rethrow a correct error would be reported as
// nothing thrown. A wrong message is a non-fatal failure, so the type check runs as well.
void expect_fatal(const std::function<void()>& action,
                  std::string_view message) {
  EXPECT_THROW(
      {
        try {
          action();
        } catch (const console::FatalError& error) {
          EXPECT_EQ(error.message(), message);
          throw;
        }
      },
      console::FatalError);
}

// Negative fractions tell this apart from truncation: -0.1 must give -1, not 0. 8.999999 sits just
// under a whole number and must not be rounded up to 9.
TEST(FloorOf, RoundsDown) {
  const struct {
    float x, floor;
  } kCases[] = {
      {-2.5f, -3.0f}, {2.5f, 2.0f}, {-0.1f, -1.0f},    {-1234.01f, -1235.0f},
      {7.0f, 7.0f},   {0.0f, 0.0f}, {8.999999f, 8.0f},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(console::floor_of(c.x), c.floor) << hex(c.x);
  }
}

// The range limit applies after rounding, so -32768.4 is accepted and gives -32768 although it
// lies below the smallest sixteen-bit value. The loop passes each value as a float and as a long
// double, and both must agree.
TEST(RoundWhole, HalvesAwayFromZero) {
  const struct {
    float x;
    std::int16_t whole;
  } kCases[] = {
      {2.5f, 3},   {-2.5f, -3},       {0.49f, 0},
      {0.5f, 1},   {-0.5f, -1},       {100.5f, 101},
      {-0.49f, 0}, {32767.4f, 32767}, {-32768.4f, -32768},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(console::round_whole(c.x), c.whole) << hex(c.x);
    EXPECT_EQ(console::round_whole(static_cast<long double>(c.x)), c.whole)
        << hex(c.x);
  }
}

// 32767.5 rounds away from zero to 32768 and -32768.5 to -32769, each one step outside sixteen
// bits. Infinity and NaN must end in the same error instead of reaching an integer conversion.
TEST(RoundWhole, OutsideSixteenBitsIsOverflow) {
  const long double kCases[] = {
      32767.5L,
      -32768.5L,
      40000.0L,
      -1e30L,
      std::numeric_limits<long double>::infinity(),
      std::numeric_limits<long double>::quiet_NaN(),
  };
  for (const long double x : kCases) {
    SCOPED_TRACE(hex(x));
    expect_fatal([x] { console::round_whole(x); }, "Overflow");
    // Both half values are exact in a float, so the narrowing cast does not move them back into
    // range.
    expect_fatal([x] { console::round_whole(static_cast<float>(x)); },
                 "Overflow");
    // The checked form reports the same inputs with an empty optional where round_whole throws.
    EXPECT_FALSE(console::round_whole_checked(x).has_value());
  }
  EXPECT_EQ(console::round_whole_checked(-32768.4L), -32768);
}

// Hexadecimal and octal values wrap as sixteen-bit two's complement: &HFFFF is 65535 - 65536 = -1,
// and &H8000 is 32768 - 65536 = -32768. An ampersand without a letter means octal, so &17 is 8 + 7
// = 15. Text without a number gives 0 and no error.
TEST(ValueOf, ReadsTheNumberAtTheStart) {
  const struct {
    std::string_view text;
    float value;
  } kCases[] = {
      // blanks anywhere, also around the sign
      {" 12", 12.0f},
      {"1 2", 12.0f},
      {"\t5\n", 5.0f},
      {"- 7", -7.0f},
      {"+7", 7.0f},
      // no number at the start
      {"", 0.0f},
      {"   ", 0.0f},
      {"-", 0.0f},
      {".", 0.0f},
      {"A1", 0.0f},
      // point, exponents, type marks
      {"-1.25", -1.25f},
      {".05", 0.05f},
      {"1.2.3", 1.2f},
      {"4E", 4.0f},
      {"4E+", 4.0f},
      {"1.5e2", 150.0f},
      {"2D3", 2000.0f},
      {"25E-1", 2.5f},
      {"12%", 12.0f},
      {"3.5#", 3.5f},
      {"6!", 6.0f},
      // hexadecimal and octal, 16 bits signed
      {"&H1F", 31.0f},
      {"&h1f", 31.0f},
      {"&HFFFF", -1.0f},
      {"&H7FFF", 32767.0f},
      {"&H8000", -32768.0f},
      {"&O17", 15.0f},
      {"&17", 15.0f},
      {"&177777", -1.0f},
      {"&H", 0.0f},
      // the largest float is still in range; far below it is 0
      {"3.4028235E38", std::numeric_limits<float>::max()},
      {"1E-56", 0.0f},
      {"0E99", 0.0f},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(console::value_of(c.text), c.value)
        << '"' << c.text << "\" " << hex(c.value);
  }
}

// The end is an index into the whole text, not a distance from the start: "1, 5" scanned from 2
// ends at 4. Trailing blanks are consumed, so "3 X" ends at 2, and so is an E without digits, so
// "4EX" ends at 2 as well. Only one type mark is taken. "A1" still has status OK, with value 0 and
// end 0.
TEST(ScanNumber, StopsAtTheFirstCharacterThatDoesNotFit) {
  const struct {
    std::string_view text;
    std::size_t start;
    long double value;
    std::size_t end;
  } kCases[] = {
      {"3X", 0, 3, 1},       {"3 X", 0, 3, 2},   {"3 ", 0, 3, 2},
      {" 3", 0, 3, 2},       {"A1", 0, 0, 0},    {"1,2", 0, 1, 1},
      {"1, 5", 2, 5, 4},     {"12%X", 0, 12, 3}, {"12%%", 0, 12, 3},
      {"1.2.3", 0, 1.2L, 3}, {"4EX", 0, 4, 2},   {"&H1FG", 0, 31, 4},
      {"&O78", 0, 7, 3},     {"", 0, 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    const ScanResult scanned = console::scan_number(c.text, c.start);
    EXPECT_EQ(scanned.status, ScanResult::Status::OK);
    EXPECT_EQ(scanned.value, c.value) << hex(scanned.value);
    EXPECT_EQ(scanned.end, c.end);
  }
}

TEST(ScanNumber, KeepsNineteenDigits) {
  // Exact in the scanned form, beyond what a float holds.
  EXPECT_EQ(console::scan_number("1234567890123456789").value,
            1234567890123456789.0L);
  // A twentieth digit only makes the number longer.
  EXPECT_EQ(console::scan_number("12345678901234567899").value,
            12345678901234567890.0L);
  // After the point an extra digit is dropped without changing the scale, whereas before the point
  // it still counts as a place.
  EXPECT_EQ(console::scan_number("0.12345678901234567899").value,
            0.1234567890123456789L);
  // Leading zeros are not significant digits.
  EXPECT_EQ(console::scan_number("0000000000000000000000012").value, 12.0L);
}

TEST(ScanNumber, WholeNumbersRoundFromTheFullWidth) {
  // As a float this would be .5 and round to 1.
  const ScanResult scanned = console::scan_number("0.49999999999999999999");
  EXPECT_EQ(console::round_whole(scanned.value), 0);
  EXPECT_EQ(console::to_single(scanned).value, 0.5f);

  EXPECT_EQ(console::round_whole(console::scan_number("12.5").value), 13);
  EXPECT_EQ(console::round_whole(console::scan_number("-32768.4").value),
            -32768);
  // The scan can hold 32767.5; it is the rounding to 32768 that leaves the sixteen-bit range.
  expect_fatal(
      [] { console::round_whole(console::scan_number("32767.5").value); },
      "Overflow");
}

// Overflow can arise at two stages, and the spelling decides which. 1E39 and 10E38 are the same
// number, yet the first is refused by the scan and the second only by to_single. &H10000 and
// &O200000 are both 65536, one more than sixteen bits can hold.
TEST(ScanNumber, OverflowIsReported) {
  const struct {
    std::string_view text;
    bool scan_overflow;  // else only the conversion to a float overflows
  } kCases[] = {
      {"1E39", true},
      {"-1E39", true},
      {"1E99", true},
      {"0.1E40", true},
      {"&H10000", true},
      {"&O200000", true},
      {"10E38", false},
      {"3.4028236E38", false},
      {"1000000000000000000000000000000000000000", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    const ScanResult scanned = console::scan_number(c.text);
    EXPECT_EQ(scanned.status == ScanResult::Status::OVERFLOW, c.scan_overflow);
    // An overflow found by the scan must survive the conversion, so a caller may test the float
    // result alone.
    EXPECT_TRUE(console::to_single(scanned).overflow);
    EXPECT_TRUE(console::value_of_checked(c.text).overflow);
    expect_fatal([&c] { console::value_of(c.text); }, "Overflow");
  }
}

// The smallest positive float is about 1.4E-45, and -1E-46 is less than half of that, so it rounds
// to zero. The comparison with 0.0f also accepts a negative zero.
TEST(ScanNumber, BelowTheFloatRangeIsZeroNotOverflow) {
  for (const std::string_view text : {"1E-55", "1E-50", "-1E-46"}) {
    SCOPED_TRACE(text);
    const console::FloatResult result = console::value_of_checked(text);
    EXPECT_FALSE(result.overflow);
    EXPECT_EQ(result.value, 0.0f);
  }
  // The scanned form still holds what a float cannot.
  EXPECT_GT(console::scan_number("1E-55").value, 0.0L);
  // One power of ten further down, the scanned form itself becomes zero.
  EXPECT_EQ(console::scan_number("1E-56").value, 0.0L);
}

// From 2^24 = 16777216 on, neighbouring floats are 2 apart, so 16777217 lies exactly between two
// of them. The added .000001 breaks that tie upwards to 16777218, which shows that the small
// digits still count.
TEST(ToSingle, RoundsToNearestFloat) {
  const struct {
    std::string_view text;
    float value;
  } kCases[] = {
      {"16777217", 16777216.0f},  // a tie goes to the even neighbour
      {"16777219", 16777220.0f},
      {"16777217.000001", 16777218.0f},
      {"0.1", 0.1f},
      {"977.65734863", 977.65734863f},
      // Just above the midpoint 1 + 5 x 2^-24 = 1.000000298023223876953125
      // between two floats, so the upper one is nearest; a long double in
      // between would land on the midpoint and tie down to the even one.
      {"1.000000298023223877", 0x1.000006p+0f},
      {"-1000000298023223877E-18", -0x1.000006p+0f},
  };
  for (const auto& c : kCases) {
    const console::FloatResult result = console::value_of_checked(c.text);
    EXPECT_FALSE(result.overflow) << c.text;
    EXPECT_EQ(result.value, c.value) << c.text << ' ' << hex(result.value);
  }
}

// The fields are hours, minutes, seconds and hundredths. From 50 hundredths on a second is added,
// and the carry must run through: 12:30:59 and 50 hundredths becomes 12:31:00, while 49 leaves
// 12:30:59.
TEST(TimeText, RoundsTheSecondsOnTheHundredths) {
  const struct {
    console::TimeOfDay time;
    std::string_view text;
  } kCases[] = {
      {{12, 30, 59, 50}, "12:31:00"},
      {{12, 30, 59, 49}, "12:30:59"},
      {{9, 5, 3, 0}, "09:05:03"},
      {{0, 0, 0, 99}, "00:00:01"},
      {{13, 59, 59, 75}, "14:00:00"},
      {{23, 59, 59, 50}, "00:00:00"},  // on into the next day
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(console::time_text(c.time), c.text) << c.text;
  }
}

}  // namespace
