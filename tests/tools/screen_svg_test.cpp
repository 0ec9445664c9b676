#include "tools/screen_svg.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <regex>
#include <string>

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
  return -1;
}

TEST(ScreenSvg, EveryGlyphStandsInItsOwnCellInItsColours) {
  const Screen screen = every_code();
  const std::string svg = screenshot::screen_svg(screen, {});

  // A raw '<', '>', '&' or '"' in a glyph would break the XML; each glyph
  // element holds exactly one character or one escape.
  const std::regex group(
      R"re(<g class="f(\d+)( b)?">((?:<text [^>]*>[^<]*</text>)*)</g>)re");
  const std::regex text(R"re(<text x="(\d+)" y="(\d+)">([^<]*)</text>)re");
  std::map<std::pair<int, int>, int> seen;  // (row, column) -> count
  int glyphs = 0;
  for (auto g = std::sregex_iterator(svg.begin(), svg.end(), group);
       g != std::sregex_iterator(); ++g) {
    const int foreground = std::stoi((*g)[1]);
    const bool blinking = (*g)[2].matched;
    const std::string body = (*g)[3];
    for (auto t = std::sregex_iterator(body.begin(), body.end(), text);
         t != std::sregex_iterator(); ++t) {
      const int x = std::stoi((*t)[1]);
      const int y = std::stoi((*t)[2]);
      const int column = x / screenshot::TEXT_CELL_WIDTH + 1;
      const int row = (y - screenshot::BASELINE) / CELL_HEIGHT + 1;
      ASSERT_EQ(x % screenshot::TEXT_CELL_WIDTH,
                screenshot::TEXT_CELL_WIDTH / 2);
      ASSERT_EQ((y - screenshot::BASELINE) % CELL_HEIGHT, 0);
      ASSERT_TRUE(row >= 1 && row <= 25 && column >= 1 && column <= 40)
          << x << "," << y;
      const Cell cell = screen.at(row, column);
      SCOPED_TRACE("row " + std::to_string(row) + " column " +
                   std::to_string(column));
      EXPECT_EQ(code_of((*t)[3]), cell.code);
      EXPECT_EQ(foreground, cell.attr & 0x0F);
      EXPECT_EQ(blinking, (cell.attr & 0x80) != 0);
      ++seen[{row, column}];
      ++glyphs;
    }
  }
  // Codes 0, 32 and 255 are blanks and leave nothing to draw.
  int expected = 0;
  for (const auto& row : screen.cells) {
    for (int column = 0; column < 40; ++column) {
      const int code = row[column].code;
      expected += code == 0 || code == 32 || code == 255 ? 0 : 1;
    }
  }
  EXPECT_EQ(glyphs, expected);
  for (const auto& [cell, count] : seen) {
    EXPECT_EQ(count, 1) << "row " << cell.first << " column " << cell.second;
  }
  EXPECT_NE(svg.find("&lt;"), std::string::npos);
  EXPECT_NE(svg.find("&amp;"), std::string::npos);
}

TEST(ScreenSvg, BackgroundRectsCoverEveryCellOnceInItsColour) {
  // Runs of every length, blocks that repeat over several rows and end at
  // different rows, and the blink and foreground bits set beside them.
  Screen screen;
  for (int row = 1; row <= console::SCREEN_ROWS; ++row) {
    for (int column = 1; column <= 40; ++column) {
      const int background = (column / (1 + row % 3) + row / 4) % 8;
      screen.at(row, column).attr = static_cast<std::uint8_t>(
          (row * column % 2) << 7 | background << 4 | (row + column) % 16);
    }
  }
  const std::string svg = screenshot::screen_svg(screen, {});

  std::array<std::array<std::string, 40>, 25> painted{};
  const std::regex rect(
      R"re(<rect x="(\d+)" y="(\d+)" width="(\d+)" height="(\d+)" fill="(#[0-9A-F]{6})"/>)re");
  for (auto r = std::sregex_iterator(svg.begin(), svg.end(), rect);
       r != std::sregex_iterator(); ++r) {
    const int x = std::stoi((*r)[1]);
    const int y = std::stoi((*r)[2]);
    const int width = std::stoi((*r)[3]);
    const int height = std::stoi((*r)[4]);
    ASSERT_TRUE(x % CELL_WIDTH == 0 && y % CELL_HEIGHT == 0 &&
                width % CELL_WIDTH == 0 && height % CELL_HEIGHT == 0 &&
                x + width <= 40 * CELL_WIDTH && y + height <= 25 * CELL_HEIGHT)
        << (*r)[0];
    for (int row = y / CELL_HEIGHT; row < (y + height) / CELL_HEIGHT; ++row) {
      for (int column = x / CELL_WIDTH; column < (x + width) / CELL_WIDTH;
           ++column) {
        EXPECT_EQ(painted[row][column], "")
            << "row " << row + 1 << " column " << column + 1 << " twice";
        painted[row][column] = (*r)[5];
      }
    }
  }
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 40; ++column) {
      EXPECT_EQ(painted[row - 1][column - 1],
                PALETTE[(screen.at(row, column).attr >> 4) & 7])
          << "row " << row << " column " << column;
    }
  }
}

}  // namespace
