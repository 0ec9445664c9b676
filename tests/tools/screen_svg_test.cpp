/*
 * Renders text screens as SVG and reads the markup back to check it against the cells it came
 * from. One test recovers row, column, code, colour and blinking from each text element; the other
 * paints the background rectangles onto a grid of colour strings and compares that with the
 * attributes. Both move a Reader forward through the string, so markup is checked in the order it
 * was written. Structural mismatches use ASSERT, because later reads would start from the wrong
 * place.
 */
#include "tools/screen_svg.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "console/cp437.hpp"
#include "console/screen.hpp"

namespace {

using console::Cell;
using console::Screen;
using screenshot::CELL_HEIGHT;
using screenshot::CELL_WIDTH;

// The PC text palette.
const std::array<const char*, 16> PALETTE = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA",
    "#AA5500", "#AAAAAA", "#555555", "#5555FF", "#55FF55", "#55FFFF",
    "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};

// Every code page 437 byte at least three times, on a mix of attributes
// with and without the blink bit.
Screen every_code() {
  Screen screen;
  for (int row = 1; row <= console::SCREEN_ROWS; ++row) {
    for (int column = 1; column <= 40; ++column) {
      // The 1000 cells run through the 256 codes almost four times. Code and attribute both follow
      // from n: n = 65 is row 2, column 26, with code 65 and attribute 65 * 37 % 256 = 101 (0x65),
      // which is foreground 5 on background 6 without blinking.
      const int n = (row - 1) * 40 + column - 1;
      screen.at(row, column) = {static_cast<std::uint8_t>(n % 256),
                                static_cast<std::uint8_t>((n * 37) % 256)};
    }
  }
  return screen;
}

// The cell code of a UTF-8 glyph as the picture writes it, after undoing
// the XML escapes.
int code_of(std::string glyph) {
  const std::map<std::string, std::string> entities = {
      {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}};
  // Escapes are undone before the length is looked at, since "&lt;" would otherwise count as a
  // four-byte character and be refused.
  if (const auto entity = entities.find(glyph); entity != entities.end()) {
    glyph = entity->second;
  }
  char32_t ch = 0;
  const auto byte = [&glyph](std::size_t k) {
    return static_cast<std::uint8_t>(glyph[k]);
  };
  switch (glyph.size()) {
    case 1:
      ch = byte(0);
      break;
    case 2:
      ch = (byte(0) & 0x1Fu) << 6 | (byte(1) & 0x3Fu);
      break;
    case 3:
      // The heart, E2 99 A5, gives 0x2000 | 0x640 | 0x25 = 0x2665, which the table holds at code
      // 3.
      ch = (byte(0) & 0x0Fu) << 12 | (byte(1) & 0x3Fu) << 6 | (byte(2) & 0x3Fu);
      break;
    default:
      return -1;
  }
  for (int code = 1; code < 256; ++code) {
    if (console::CP437_TO_UNICODE[code] == ch) {
      return code;
    }
  }
  // No cell code is negative, so an unknown glyph fails the caller's comparison.
  return -1;
}

// Walks through the picture's markup.
struct Reader {
  const std::string& svg;
  std::size_t pos = 0;

  // Skips anything before the text and stops just after it. After a failure pos is npos, so take()
  // must not follow: compare() throws for a position past the end.
  bool find(std::string_view text) {
    pos = svg.find(text, pos);
    if (pos == std::string::npos) {
      return false;
    }
    pos += text.size();
    return true;
  }
  // Matches only at the current position and stays there on a mismatch, which lets callers probe
  // for optional or repeated markup.
  bool take(std::string_view text) {
    if (svg.compare(pos, text.size(), text) != 0) {
      return false;
    }
    pos += text.size();
    return true;
  }
  // Without a digit this returns 0 and does not move. A sign or a decimal point is left unread, so
  // the caller's next take() fails on it.
  int number() {
    int value = 0;
    while (pos < svg.size() && svg[pos] >= '0' && svg[pos] <= '9') {
      value = value * 10 + (svg[pos++] - '0');
    }
    return value;
  }
  // Stops in front of the end character, which the caller still has to take; if there is none, the
  // rest of the string is returned.
  std::string until(char end) {
    const std::size_t from = pos;
    pos = std::min(svg.find(end, pos), svg.size());
    return svg.substr(from, pos - from);
  }
};

TEST(ScreenSvg, EveryGlyphStandsInItsOwnCellInItsColours) {
  const Screen screen = every_code();
  const std::string svg = screenshot::screen_svg(screen, {});

  // A raw '<' in a glyph would break the XML; each glyph element holds
  // exactly one character or one escape.
  Reader read{svg};
  std::map<std::pair<int, int>, int> seen;  // (row, column) -> count
  int glyphs = 0;
  while (read.find("<g class=\"f")) {
    const int foreground = read.number();
    const bool blinking = read.take(" b");
    ASSERT_TRUE(read.take("\">"));
    while (read.take("<text x=\"")) {
      const int x = read.number();
      ASSERT_TRUE(read.take("\" y=\""));
      const int y = read.number();
      ASSERT_TRUE(read.take("\">"));
      const std::string glyph = read.until('<');
      ASSERT_TRUE(read.take("</text>")) << "after " << glyph;

      // x is the middle of a cell and y its baseline, so the division drops the half cell, and y =
      // BASELINE + 2 * CELL_HEIGHT is row 3. The remainders checked next rule out positions
      // between cells.
      const int column = x / screenshot::TEXT_CELL_WIDTH + 1;
      const int row = (y - screenshot::BASELINE) / CELL_HEIGHT + 1;
      ASSERT_EQ(x % screenshot::TEXT_CELL_WIDTH,
                screenshot::TEXT_CELL_WIDTH / 2);
      ASSERT_EQ((y - screenshot::BASELINE) % CELL_HEIGHT, 0);
      // Must hold before the screen is indexed with these values.
      ASSERT_TRUE(row >= 1 && row <= 25 && column >= 1 && column <= 40)
          << x << "," << y;
      const Cell cell = screen.at(row, column);
      SCOPED_TRACE("row " + std::to_string(row) + " column " +
                   std::to_string(column));
      EXPECT_EQ(code_of(glyph), cell.code);
      EXPECT_EQ(foreground, cell.attr & 0x0F);
      EXPECT_EQ(blinking, (cell.attr & 0x80) != 0);
      ++seen[{row, column}];
      ++glyphs;
    }
    ASSERT_TRUE(read.take("</g>"));
  }
  // Codes 0, 32 and 255 are blanks and leave nothing to draw.
  int expected = 0;
  for (const auto& row : screen.cells) {
    for (int column = 0; column < 40; ++column) {
      const int code = row[column].code;
      expected += code == 0 || code == 32 || code == 255 ? 0 : 1;
    }
  }
  // Each glyph matched the cell it stands in, so the right total with no cell counted twice means
  // that no cell was left out.
  EXPECT_EQ(glyphs, expected);
  for (const auto& [cell, count] : seen) {
    EXPECT_EQ(count, 1) << "row " << cell.first << " column " << cell.second;
  }
  // And no bare '&', which would start an entity that is not there.
  for (std::size_t amp = svg.find('&'); amp != std::string::npos;
       amp = svg.find('&', amp + 1)) {
    const std::string_view rest = std::string_view(svg).substr(amp);
    EXPECT_TRUE(rest.starts_with("&amp;") || rest.starts_with("&lt;") ||
                rest.starts_with("&gt;") || rest.starts_with("&quot;"))
        << rest.substr(0, 8);
  }
}

TEST(ScreenSvg, BackgroundRectsCoverEveryCellOnceInItsColour) {
  // Runs of every length, blocks that repeat over several rows and end at
  // different rows, and the blink and foreground bits set beside them.
  Screen screen;
  for (int row = 1; row <= console::SCREEN_ROWS; ++row) {
    for (int column = 1; column <= 40; ++column) {
      // The divisor changes with the row, giving runs of 1, 2 or 3 columns. Row 4, column 5 has 5
      // / 2 + 4 / 4 = 3, and its attribute becomes 0x39.
      const int background = (column / (1 + row % 3) + row / 4) % 8;
      screen.at(row, column).attr = static_cast<std::uint8_t>(
          (row * column % 2) << 7 | background << 4 | (row + column) % 16);
    }
  }
  const std::string svg = screenshot::screen_svg(screen, {});

  // Strings start empty; clang 14 crashes on a value-initialised array of them.
  std::array<std::array<std::string, 40>, 25> painted;
  Reader read{svg};
  while (read.find("<rect x=\"")) {
    const int x = read.number();
    ASSERT_TRUE(read.take("\" y=\""));
    const int y = read.number();
    ASSERT_TRUE(read.take("\" width=\""));
    const int width = read.number();
    ASSERT_TRUE(read.take("\" height=\""));
    const int height = read.number();
    ASSERT_TRUE(read.take("\" fill=\""));
    const std::string fill = read.until('"');
    // Whole cells inside the grid are required before the loops below: a partial cell would be
    // rounded away, and a rectangle past the edge would index outside painted.
    ASSERT_TRUE(x % CELL_WIDTH == 0 && y % CELL_HEIGHT == 0 &&
                width % CELL_WIDTH == 0 && height % CELL_HEIGHT == 0 &&
                x + width <= 40 * CELL_WIDTH && y + height <= 25 * CELL_HEIGHT)
        << x << "," << y << " " << width << "x" << height;
    for (int row = y / CELL_HEIGHT; row < (y + height) / CELL_HEIGHT; ++row) {
      for (int column = x / CELL_WIDTH; column < (x + width) / CELL_WIDTH;
           ++column) {
        // An empty string marks a cell not yet covered, so overlapping rectangles show up here
        // even when their colours agree.
        EXPECT_EQ(painted[row][column], "")
            << "row " << row + 1 << " column " << column + 1 << " twice";
        painted[row][column] = fill;
      }
    }
  }
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 40; ++column) {
      // The mask drops the blink bit: 0xB9 >> 4 is 11, and 11 & 7 is colour 3. A cell that no
      // rectangle covered is still empty and matches no colour.
      EXPECT_EQ(painted[row - 1][column - 1],
                PALETTE[(screen.at(row, column).attr >> 4) & 7])
          << "row " << row << " column " << column;
    }
  }
}

}  // namespace
