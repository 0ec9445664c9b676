#include "console/value_scan.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using console::InputKind;
using console::InputValue;
using console::ScanVerdict;

constexpr InputKind TEXT = InputKind::TEXT;
constexpr InputKind WHOLE = InputKind::WHOLE;
constexpr InputKind NUMBER = InputKind::NUMBER;

TEST(ScanValues, LinesAndTheirValues) {
  struct Case {
    std::string line;
    std::vector<InputKind> kinds;
    ScanVerdict verdict;
    std::vector<InputValue> values;  // when accepted
  };
  using S = std::string;
  using W = std::int16_t;
  const Case kCases[] = {
      // texts: outer blanks dropped, quotes keep blanks and commas
      {"  TOM  ", {TEXT}, ScanVerdict::ACCEPTED, {S("TOM")}},
      {"\tTOM\n", {TEXT}, ScanVerdict::ACCEPTED, {S("TOM")}},
      {"Tom Jones", {TEXT}, ScanVerdict::ACCEPTED, {S("Tom Jones")}},
      {"\" TOM, JR \"", {TEXT}, ScanVerdict::ACCEPTED, {S(" TOM, JR ")}},
      {"\"TOM, JR", {TEXT}, ScanVerdict::ACCEPTED, {S("TOM, JR")}},
      {"TOM\"S", {TEXT}, ScanVerdict::ACCEPTED, {S("TOM\"S")}},
      {"", {TEXT}, ScanVerdict::ACCEPTED, {S("")}},
      {"A,B", {TEXT}, ScanVerdict::REDO, {}},
      {"\"TOM\"X", {TEXT}, ScanVerdict::REDO, {}},
      // numbers: blanks inside are skipped, an empty line is 0
      {"3 ", {NUMBER}, ScanVerdict::ACCEPTED, {3.0f}},
      {"1 5", {NUMBER}, ScanVerdict::ACCEPTED, {15.0f}},
      {"2.5", {NUMBER}, ScanVerdict::ACCEPTED, {2.5f}},
      {"", {NUMBER}, ScanVerdict::ACCEPTED, {0.0f}},
      {"&H1F", {NUMBER}, ScanVerdict::ACCEPTED, {31.0f}},
      {"16777217", {NUMBER}, ScanVerdict::ACCEPTED, {16777216.0f}},
      {"3X", {NUMBER}, ScanVerdict::REDO, {}},
      {"A1", {NUMBER}, ScanVerdict::REDO, {}},
      {"4E38", {NUMBER}, ScanVerdict::OVERFLOW, {}},
      {"-1E99", {NUMBER}, ScanVerdict::OVERFLOW, {}},
      // whole numbers: halves away from zero, 16 bits
      {"12.5", {WHOLE}, ScanVerdict::ACCEPTED, {W(13)}},
      {"-2.5", {WHOLE}, ScanVerdict::ACCEPTED, {W(-3)}},
      {"-32768.4", {WHOLE}, ScanVerdict::ACCEPTED, {W(-32768)}},
      {"32767.5", {WHOLE}, ScanVerdict::OVERFLOW, {}},
      {"40000", {WHOLE}, ScanVerdict::OVERFLOW, {}},
      // several values: a comma between, the end after the last
      {"TOM, 5", {TEXT, NUMBER}, ScanVerdict::ACCEPTED, {S("TOM"), 5.0f}},
      {"\"TOM\" , 5 ", {TEXT, WHOLE}, ScanVerdict::ACCEPTED, {S("TOM"), W(5)}},
      {"TOM", {TEXT, NUMBER}, ScanVerdict::REDO, {}},
      {"TOM 5", {TEXT, NUMBER}, ScanVerdict::REDO, {}},
      {"TOM,5,6", {TEXT, NUMBER}, ScanVerdict::REDO, {}},
      {"TOM,1E99", {TEXT, NUMBER}, ScanVerdict::OVERFLOW, {}},
  };
  // One list of values for every case, as a prompt keeps it from try to
  // try: nothing of an earlier line may be left in it.
  std::vector<console::InputValue> values = {S("LEFT OVER"), W(1), 2.0f};
  for (const Case& c : kCases) {
    SCOPED_TRACE("\"" + c.line + "\"");
    EXPECT_EQ(console::scan_values(c.line, c.kinds, values), c.verdict);
    if (c.verdict == ScanVerdict::ACCEPTED) {
      EXPECT_EQ(values, c.values);
    }
  }
}

}  // namespace
