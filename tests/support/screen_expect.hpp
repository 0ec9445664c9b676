#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/screen.hpp"

namespace test {

// A whole expected screen, as readable text. Each text row is 40 cells then
// "|"; a row ending in "|*N" stands for N equal rows. attr rows have the same
// shape with one legend letter per cell ('?' = any attribute). Without attr
// rows only the characters are compared.
struct ExpectedScreen {
  std::vector<std::string> text{};
  std::vector<std::string> attr{};
  std::map<char, std::uint8_t> legend{};
  std::optional<std::pair<int, int>> cursor{};  // (row, column) from 1
  int first_row = 1;                            // compare only these rows
  int last_row = 25;
};

// Expected text rows "ROW first" to "ROW last" (as label_rows writes them),
// followed by the given rows: shows at a glance which rows scrolled.
std::vector<std::string> labelled_rows(int first,
                                       int last,
                                       std::vector<std::string> after = {});

// The screen as UTF-8 rows of 40 glyphs (code page 437), one per row.
std::vector<std::string> screen_rows(const console::Screen& screen);
// One row's glyphs, columns first..last.
std::string row_text(const console::Screen& screen,
                     int row,
                     int first = 1,
                     int last = 40);

// Compares cell by cell and reports the first differing row with the whole
// actual screen (also written to build/failed/NAME.screen).
void expect_screen(const console::Screen& screen,
                   const console::CursorState& cursor,
                   const ExpectedScreen& expected);
void expect_screen(const console::Screen& screen,
                   const ExpectedScreen& expected);

// The screen in the ExpectedScreen format, ready to paste after review.
std::string print_expectation(const console::Screen& screen,
                              const std::map<char, std::uint8_t>& legend = {});

}  // namespace test
