#include "console/number_text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string_view>

namespace {

struct Case {
  float value;
  std::string_view text;
};

std::string hex(float value) {
  std::ostringstream out;
  out << std::hexfloat << value;
  return out.str();
}

void expect_texts(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    EXPECT_EQ(console::number_text(c->value), c->text) << hex(c->value);
  }
}

TEST(NumberText, DocumentedExamples) {
  const Case kCases[] = {
      // plain forms
      {6000.0f, " 6000"},
      {-250.0f, "-250"},
      {0.0f, " 0"},
      {0.5f, " .5"},
      {-0.25f, "-.25"},
      {0.05f, " .05"},
      {1234567.0f, " 1234567"},
      // seven significant digits, rounded on the eighth
      {1234.5678f, " 1234.568"},
      {12345.67f, " 12345.67"},
      {1234567.8f, " 1234568"},
      {9999999.4f, " 9999999"},
      {1.0f / 3.0f, " .3333333"},
      {2.0f / 3.0f, " .6666667"},
      // exponent form
      {9999999.6f, " 1E+07"},
      {12345678.0f, " 1.234568E+07"},
      {100000000.0f, " 1E+08"},
      {0.00000001f, " 1E-08"},
      {0.0123456789f, " 1.234568E-02"},
  };
  expect_texts(std::begin(kCases), std::end(kCases));
}

TEST(NumberText, PlainFormEndsAtSevenDigitsEitherSideOfThePoint) {
  const Case kCases[] = {
      {9999999.0f, " 9999999"},   // seven digits, no point
      {10000000.0f, " 1E+07"},    // an eighth place needs the exponent
      {0.0000001f, " .0000001"},  // the seventh place after the point
      {0.00000007f, " 7E-08"},    // one place further is too far
      {0.000000015f, " 1.5E-08"}, {0.000123f, " .000123"}, {-0.05f, "-.05"},
  };
  expect_texts(std::begin(kCases), std::end(kCases));
}

TEST(NumberText, IntermediateRoundingIsNotUndone) {
  // 977.6573486328125 first becomes 97765735, which then rounds up on its
  // eighth digit; a single rounding would give 977.6573.
  EXPECT_EQ(console::number_text(977.65734863f), " 977.6574");
  // The largest float, 340282346638528859811704183484516925440, becomes
  // 34028235 and so shows a last digit of 4.
  EXPECT_EQ(console::number_text(std::numeric_limits<float>::max()),
            " 3.402824E+38");
  EXPECT_EQ(console::number_text(-std::numeric_limits<float>::max()),
            "-3.402824E+38");
}

TEST(NumberText, SevenNinesCarryIntoTheExponent) {
  // Floats just below a power of ten whose eighth digit rounds 9999999 up.
  const Case kCases[] = {
      {0x1.9f623cp-107f, " 1E-32"},  // 9.99999950273831e-33
      {0x1.cd2b28p-54f, " 1E-16"},   // 9.999999506879345e-17
      {0x1.b1ae4cp+69f, " 1E+21"},   // 999999949672133165056
  };
  expect_texts(std::begin(kCases), std::end(kCases));
}

TEST(NumberText, ExtremesOfTheRange) {
  const Case kCases[] = {
      {0x1p+127f, " 1.701412E+38"},
      {std::numeric_limits<float>::min(), " 1.175494E-38"},
      // denormals: the largest and the smallest
      {0x1.fffffcp-127f, " 1.175494E-38"},
      {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
      {-std::numeric_limits<float>::denorm_min(), "-1.401298E-45"},
  };
  expect_texts(std::begin(kCases), std::end(kCases));
}

TEST(NumberText, ValuesTheGameNeverMakes) {
  const Case kCases[] = {
      {-0.0f, " 0"},
      {std::numeric_limits<float>::infinity(), " INF"},
      {-std::numeric_limits<float>::infinity(), "-INF"},
      {std::numeric_limits<float>::quiet_NaN(), " NAN"},
  };
  expect_texts(std::begin(kCases), std::end(kCases));
}

TEST(NumberText, WholeNumbersHaveASignPositionAndNoRounding) {
  const struct {
    std::int16_t value;
    std::string_view text;
  } kCases[] = {
      {5, " 5"}, {-3, "-3"}, {0, " 0"}, {32767, " 32767"}, {-32768, "-32768"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(console::number_text(c.value), c.text) << c.value;
  }
}

}  // namespace
