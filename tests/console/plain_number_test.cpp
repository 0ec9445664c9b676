/*
 * Runs console::plain_number over a table of texts, each with its own range, and compares the
 * optional it returns. A refused text must give std::nullopt, which keeps it distinct from an
 * accepted 0.
 */
#include "console/plain_number.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace {

TEST(PlainNumber, OptionValuesInAndOutOfTheirRange) {
  struct Case {
    std::string_view text;
    long low;
    long high;
    std::optional<long> value;
  };
  // Both ends belong to the range: with 0 to 10000, "10000" is accepted and "10001" refused.
  // Leading zeros count as digits, so "007" gives 7 but the ten digits of "0000000001" are
  // refused.
  const Case kCases[] = {
      {"0", 0, 10000, 0},
      {"125", 0, 10000, 125},
      {"007", 0, 10000, 7},
      {"10000", 0, 10000, 10000},
      {"10001", 0, 10000, std::nullopt},
      {"0", 1, 4, std::nullopt},
      {"", 0, 10, std::nullopt},
      {" 1", 0, 10, std::nullopt},
      {"1 ", 0, 10, std::nullopt},
      {"+1", 0, 10, std::nullopt},
      {"1e3", 0, 10000, std::nullopt},
      {"0x10", 0, 10000, std::nullopt},
      // nine digits at most, so that no value can overflow
      {"999999999", 0, 999999999, 999999999},
      {"0000000001", 0, 10, std::nullopt},
      // a sign only where the range goes below zero
      {"-1", 0, 10, std::nullopt},
      {"-1", -32768, 32767, -1},
      {"-32768", -32768, 32767, -32768},
      {"-32769", -32768, 32767, std::nullopt},
      {"-0", -5, 5, 0},
      {"-", -5, 5, std::nullopt},
      {"--1", -5, 5, std::nullopt},
      {"1-", -5, 5, std::nullopt},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(console::plain_number(c.text, c.low, c.high), c.value)
        << "'" << c.text << "' in " << c.low << " to " << c.high;
  }
}

}  // namespace
