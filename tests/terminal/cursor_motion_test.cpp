/*
 * Checks the exact bytes cursor_motion picks for a move between two places, case by case from a
 * table. A case may first take codes away from the set, which shows what the choice falls back to
 * among rewriting cells, stepping and addressing. Places count from zero while the addresses sent
 * count from one, so column 3 goes out as \x1b[4G.
 */
#include "terminal/cursor_motion.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/ansi_codes.hpp"

namespace {

using terminal::CursorPlace;
using terminal::TerminalCodes;

// Line 22 shows cells that can be written again as '.' up to column 30, and
// from there on cells in other attributes; no other line is known.
std::optional<std::string> rewrite(int line,
                                   int from,
                                   int to,
                                   std::size_t limit) {
  if (line != 22 || to > 30) {
    return std::nullopt;
  }
  // The text covers from up to but not including to, so from must not exceed to: 19 to 21 gives
  // two dots.
  const std::string again(static_cast<std::size_t>(to - from), '.');
  // The limit is exclusive: a text exactly as long as the limit is refused.
  if (again.size() >= limit) {
    return std::nullopt;
  }
  return again;
}

void as_it_is(TerminalCodes& /*codes*/) {}

TEST(CursorMotion, TakesTheShortestWay) {
  struct Case {
    const char* what;
    CursorPlace from;
    CursorPlace to;
    void (*lacking)(TerminalCodes&);
    const char* sent;
  };
  const CursorPlace prompt{22, 19};
  // Length decides: six dots lose to the four bytes of \x1b[6C, and for column 29 both \x1b[10C
  // and \x1b[30G take five.
  const Case cases[] = {
      {"standing there", prompt, prompt, as_it_is, ""},
      {"one back", prompt, {22, 18}, as_it_is, "\b"},
      {"two back", prompt, {22, 17}, as_it_is, "\b\b"},
      {"to the start of the line", prompt, {22, 0}, as_it_is, "\r"},
      {"far back", prompt, {22, 3}, as_it_is, "\x1b[4G"},
      {"far back, no column address",
       prompt,
       {22, 3},
       [](TerminalCodes& codes) { codes.column_address = nullptr; },
       "\x1b[16D"},
      {"over two cells written again", prompt, {22, 21}, as_it_is, ".."},
      {"six cells: cheaper to step", prompt, {22, 25}, as_it_is, "\x1b[6C"},
      {"over other attributes", {22, 28}, {22, 31}, as_it_is, "\x1b[3C"},
      {"a tie: column first", prompt, {22, 29}, as_it_is, "\x1b[30G"},
      {"far ahead", prompt, {22, 35}, as_it_is, "\x1b[36G"},
      {"to the next line", prompt, {23, 0}, as_it_is, "\r\n"},
      {"along the next line", prompt, {23, 2}, as_it_is, "\r\n\x1b[3G"},
      {"from the line above", {21, 5}, {22, 2}, as_it_is, "\r\n.."},
      {"up a line", prompt, {21, 19}, as_it_is, "\x1b[A"},
      {"up a line and back two", prompt, {21, 17}, as_it_is, "\x1b[A\b\b"},
      {"down two lines", prompt, {24, 19}, as_it_is, "\x1b[2B"},
      {"up two, no count up",
       prompt,
       {20, 19},
       [](TerminalCodes& codes) {
         // The row address must go too: \x1b[21d takes five bytes and would beat the six of two
         // single steps.
         codes.cursor_up_by = nullptr;
         codes.row_address = nullptr;
       },
       "\x1b[A\x1b[A"},
      {"to the top left", prompt, {0, 0}, as_it_is, "\x1b[1d\r"},
      {"far away", prompt, {3, 7}, as_it_is, "\x1b[4;8H"},
      {"from nowhere known", {}, {22, 21}, as_it_is, "\x1b[23;22H"},
      {"from nowhere known, no address",
       {},
       {22, 21},
       [](TerminalCodes& codes) { codes.cursor_address = nullptr; },
       ""},
  };
  for (const Case& c : cases) {
    // Made anew for each case, since lacking changes it in place.
    TerminalCodes codes = test::ansi_codes();
    c.lacking(codes);
    EXPECT_EQ(terminal::cursor_motion(codes, c.from, c.to, rewrite), c.sent)
        << c.what;
  }
}

}  // namespace
