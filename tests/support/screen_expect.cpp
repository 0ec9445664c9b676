/*
 * Compares a console screen with a picture of it written as text rows, and prints a screen in that
 * same notation. expect_screen unfolds the expected rows, checks the chosen rows and the cursor,
 * and gathers the differences into one failure. That failure also carries the real screen as
 * print_expectation renders it, with the expectation's own legend letters, so that the two can be
 * compared by eye. Screen rows and columns count from 1, the unfolded rows from 0.
 */
#include "support/screen_expect.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "console/cp437.hpp"
#include "console/utf8.hpp"

namespace test {
namespace {

// The lead byte tells how many bytes follow, and 0x3F >> extra masks out its length bits. For C3
// A9, extra is 1: 0xC3 & 0x1F = 3, then 3 << 6 | 0x29 = 0xE9. The input must be well-formed UTF-8.
std::u32string decode_utf8(const std::string& s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    char32_t cp = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra && i + k < s.size(); ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    out += cp;
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

// Expands "...|*N" rows into 25 rows of 40 code points each.
std::vector<std::u32string> expand(const std::vector<std::string>& rows,
                                   const char* what) {
  std::vector<std::u32string> out;
  for (const std::string& row : rows) {
    const std::u32string cps = decode_utf8(row);
    // Cells are counted after decoding, so a glyph of three bytes still fills one cell.
    if (cps.size() < 41 || cps[40] != U'|') {
      ADD_FAILURE() << what << " row must be 40 cells then '|': \"" << row
                    << "\"";
      // A filler row keeps the following rows at their own numbers; among attr rows its '?'
      // accepts any attribute.
      out.emplace_back(40, U'?');
      continue;
    }
    int repeat = 1;
    if (cps.size() > 41) {
      std::string tail;
      for (std::size_t i = 41; i < cps.size(); ++i) {
        tail += static_cast<char>(cps[i]);
      }
      if (tail.size() < 2 || tail[0] != '*') {
        ADD_FAILURE() << what << " row has a bad ending: \"" << row << "\"";
      } else {
        // "|*3" leaves the tail "*3" and gives three rows. The count must start with a number, or
        // std::stoi throws.
        repeat = std::stoi(tail.substr(1));
      }
    }
    for (int k = 0; k < repeat; ++k) {
      out.push_back(cps.substr(0, 40));
    }
  }
  return out;
}

std::string current_test_name() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // GoogleTest has no current test outside a running one, for example in a global set-up.
  if (info == nullptr) {
    return "screen";
  }
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name) {
    // Parameterised tests have slashes in their names, which would be taken for directories in the
    // file name.
    if (c == '/') {
      c = '_';
    }
  }
  return name;
}

}  // namespace

std::vector<std::string> labelled_rows(int first,
                                       int last,
                                       std::vector<std::string> after) {
  std::vector<std::string> rows;
  for (int r = first; r <= last; ++r) {
    std::string row = "ROW " + std::to_string(r);
    // "ROW 7" is padded from 5 to 40 characters, because expand wants the '|' at index 40.
    row.resize(40, ' ');
    rows.push_back(row + "|");
  }
  rows.insert(rows.end(), after.begin(), after.end());
  return rows;
}

// Both column bounds are inclusive. The result can hold more bytes than cells, since glyphs beyond
// ASCII take several bytes in UTF-8.
std::string row_text(const console::Screen& screen,
                     int row,
                     int first,
                     int last) {
  std::string out;
  for (int c = first; c <= last; ++c) {
    console::append_utf8(out,
                         console::CP437_TO_UNICODE[screen.at(row, c).code]);
  }
  return out;
}

std::vector<std::string> screen_rows(const console::Screen& screen) {
  std::vector<std::string> rows;
  for (int r = 1; r <= console::SCREEN_ROWS; ++r) {
    rows.push_back(row_text(screen, r));
  }
  return rows;
}

std::string print_expectation(const console::Screen& screen,
                              const std::map<char, std::uint8_t>& legend) {
  // The legend turned round, from attribute to letter. When two letters share an attribute, the
  // later one in map order stays.
  std::map<std::uint8_t, char> letter_of;
  for (const auto& [letter, attr] : legend) {
    letter_of[attr] = letter;
  }
  const std::string spare =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::size_t next = 0;
  std::ostringstream text;
  std::ostringstream attr;
  for (int r = 1; r <= console::SCREEN_ROWS; ++r) {
    text << "    \"" << row_text(screen, r) << "|\",\n";
    attr << "    \"";
    for (int c = 1; c <= 40; ++c) {
      const std::uint8_t a = screen.at(r, c).attr;
      if (!letter_of.contains(a)) {
        char letter = '.';
        // An unnamed 0x07 becomes '.'; other unnamed attributes take the next spare letter that is
        // not in use. With 'a' already standing for 0x17, a new 0x1F becomes 'b'.
        if (a != 0x07 || letter_of.contains(0x07)) {
          while (next < spare.size()) {
            letter = spare[next++];
            bool used = false;
            for (const auto& [k, v] : letter_of) {
              used = used || v == letter;
            }
            if (!used) {
              break;
            }
          }
        }
        letter_of[a] = letter;
      }
      attr << letter_of[a];
    }
    attr << "|\",\n";
  }
  std::ostringstream out;
  out << ".text = {\n"
      << text.str() << "},\n.attr = {\n"
      << attr.str() << "},\n.legend = {";
  // The cast to int prints a number where a std::uint8_t would come out as a character. Legend
  // letters that the screen does not use are listed too.
  for (const auto& [a, letter] : letter_of) {
    out << "{'" << letter << "', 0x" << std::hex << static_cast<int>(a)
        << std::dec << "}, ";
  }
  out << "}\n";
  return out.str();
}

void expect_screen(const console::Screen& screen,
                   const console::CursorState& cursor,
                   const ExpectedScreen& expected) {
  const auto text = expand(expected.text, "text");
  const auto attr = expand(expected.attr, "attr");
  // The loop below indexes by screen row, so a wrong count has to end the check here. All 25 rows
  // are needed even when only some are compared.
  if (text.size() != 25) {
    ADD_FAILURE() << "expected text has " << text.size() << " rows, not 25";
    return;
  }
  if (!attr.empty() && attr.size() != 25) {
    ADD_FAILURE() << "expected attr has " << attr.size() << " rows, not 25";
    return;
  }
  std::ostringstream problems;
  for (int r = expected.first_row; r <= expected.last_row; ++r) {
    bool text_ok = true;
    bool attr_ok = true;
    std::string want_attr;
    std::string got_attr;
    for (int c = 1; c <= 40; ++c) {
      const console::Cell& cell = screen.at(r, c);
      if (console::CP437_TO_UNICODE[cell.code] != text[r - 1][c - 1]) {
        text_ok = false;
      }
      if (!attr.empty()) {
        const auto letter = static_cast<char>(attr[r - 1][c - 1]);
        want_attr += letter;
        // The letter found here only serves the report; the verdict comes from the legend lookup
        // below.
        char got = '!';
        for (const auto& [k, v] : expected.legend) {
          if (v == cell.attr) {
            got = k;
          }
        }
        got_attr += got;
        // This skip comes after both letters are appended, so the reported rows stay 40 cells
        // wide.
        if (letter == '?') {
          continue;
        }
        // A letter that the legend does not define counts as a mismatch, whatever the cell holds.
        const auto it = expected.legend.find(letter);
        if (it == expected.legend.end() || it->second != cell.attr) {
          attr_ok = false;
        }
      }
    }
    if (!text_ok) {
      std::string want;
      for (char32_t cp : text[r - 1]) {
        console::append_utf8(want, cp);
      }
      problems << "row " << r << " text\n  want \"" << want << "|\"\n  got  \""
               << row_text(screen, r) << "|\"\n";
    }
    if (!attr_ok) {
      problems << "row " << r << " attributes ('!' = not in legend)\n  want \""
               << want_attr << "|\"\n  got  \"" << got_attr << "|\"\n";
    }
  }
  if (expected.cursor) {
    const std::pair<int, int> got{cursor.row, cursor.column};
    if (got != *expected.cursor) {
      problems << "cursor: want (" << expected.cursor->first << ", "
               << expected.cursor->second << ") got (" << got.first << ", "
               << got.second << ")\n";
    }
  }
  const std::string report = problems.str();
  if (!report.empty()) {
    const std::string actual = print_expectation(screen, expected.legend);
    // With an error code, create_directories does not throw when the directory cannot be made, and
    // the failure below is still reported. A later mismatch in the same test overwrites the file.
    std::error_code ignored;
    std::filesystem::create_directories(NOVAROUTE_FAILED_DIR, ignored);
    std::ofstream(std::string(NOVAROUTE_FAILED_DIR) + "/" +
                  current_test_name() + ".screen")
        << actual;
    ADD_FAILURE() << report << "actual screen:\n" << actual;
  }
}

void expect_screen(const console::Screen& screen,
                   const ExpectedScreen& expected) {
  expect_screen(screen, console::CursorState{}, expected);
  // The call above compared against a default cursor, which says nothing about the real one, so
  // this fails even if the positions happened to agree.
  if (expected.cursor) {
    ADD_FAILURE() << "a cursor expectation needs the cursor: pass it too";
  }
}

}  // namespace test
