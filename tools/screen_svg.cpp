/*
 * Turns a text screen into SVG markup in three layers: background rectangles, then glyphs, then
 * the cursor bar. Cells are addressed from row 1 and column 1, and each helper converts them to
 * pixels itself. The glyph and cursor steps also collect the foreground colours they use in a
 * shared set, from which the style rules are written, so both must run before the style sheet is
 * put together.
 */
#include "tools/screen_svg.hpp"

#include <cstdint>
#include <cstdio>
#include <set>
#include <vector>

#include "console/cp437.hpp"
#include "console/utf8.hpp"
#include "terminal/colours.hpp"

namespace screenshot {

namespace {

constexpr int FONT_SIZE = 24;
// The adapter blinks characters once every 32 frames at 60 Hz.
constexpr const char* BLINK_PERIOD = "0.53s";

// An attribute holds the foreground in bits 0-3, the background in bits 4-6 and the blink flag in
// bit 7: 0x9E is colour 14 on colour 1, blinking.
int foreground_of(std::uint8_t attr) {
  return attr & 0x0F;
}
int background_of(std::uint8_t attr) {
  return (attr >> 4) & 0x07;
}
bool blinks(std::uint8_t attr) {
  return (attr & 0x80) != 0;
}

std::string hex_colour(int pc_colour) {
  const terminal::Rgb rgb = terminal::pc_rgb(pc_colour);
  // Room for "#", six hex digits and the closing zero.
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", rgb.red, rgb.green,
                rgb.blue);
  return text;
}

char32_t glyph_of(const console::Cell& cell) {
  return console::CP437_TO_UNICODE[cell.code];
}

// A blank needs no text element, since its background is already painted as a rectangle.
bool is_blank(char32_t glyph) {
  return glyph == U' ' || glyph == U'\u00A0';
}

// These characters have a meaning in markup and would break the picture if written as they are.
void append_escaped(std::string& out, char32_t glyph) {
  switch (glyph) {
    case U'&':
      out += "&amp;";
      break;
    case U'<':
      out += "&lt;";
      break;
    case U'>':
      out += "&gt;";
      break;
    case U'"':
      out += "&quot;";
      break;
    default:
      console::append_utf8(out, glyph);
  }
}

// A background rectangle in cells; runs of one colour on a row, grown
// downwards while the rows below have the same run.
struct Block {
  // Columns and rows count from 1, and the last column is part of the block.
  int first_column;
  int last_column;
  int first_row;
  int rows;
  int colour;
};

// Columns 3 to 5 of row 2, one row high, become x 40, y 24, width 60 and height 24.
void append_rect(std::string& out, const Block& block) {
  out += "<rect x=\"" + std::to_string((block.first_column - 1) * CELL_WIDTH) +
         "\" y=\"" + std::to_string((block.first_row - 1) * CELL_HEIGHT) +
         "\" width=\"" +
         std::to_string((block.last_column - block.first_column + 1) *
                        CELL_WIDTH) +
         "\" height=\"" + std::to_string(block.rows * CELL_HEIGHT) +
         "\" fill=\"" + hex_colour(block.colour) + "\"/>\n";
}

// Works down the screen with the blocks that reach the row above kept in open. Each row is cut
// into runs of one colour, which either extend an open block or start a new one, so a screen of a
// single colour ends up as one rectangle.
std::string backgrounds(const console::Screen& screen) {
  std::string out;
  std::vector<Block> open;
  for (int row = 1; row <= console::SCREEN_ROWS; ++row) {
    std::vector<Block> runs;
    for (int column = 1; column <= screen.width; ++column) {
      const int colour = background_of(screen.at(row, column).attr);
      if (!runs.empty() && runs.back().colour == colour) {
        runs.back().last_column = column;
      } else {
        runs.push_back({column, column, row, 1, colour});
      }
    }
    // Runs parallel to open: marks the blocks that the new row has taken over.
    std::vector<bool> continued(open.size(), false);
    for (Block& run : runs) {
      for (std::size_t k = 0; k < open.size(); ++k) {
        const Block& above = open[k];
        // Both edges and the colour have to match, or the grown block would no longer be a
        // rectangle. Runs on a row do not overlap, so at most one open block fits.
        if (above.first_column == run.first_column &&
            above.last_column == run.last_column &&
            above.colour == run.colour) {
          // The run takes over the older block's top and height, and so replaces it in open rather
          // than being drawn beside it.
          run.first_row = above.first_row;
          run.rows = above.rows + 1;
          continued[k] = true;
        }
      }
    }
    // What the new row did not continue is finished.
    for (std::size_t k = 0; k < open.size(); ++k) {
      if (!continued[k]) {
        append_rect(out, open[k]);
      }
    }
    open = runs;
  }
  // Blocks that reach the bottom row have no later row to finish them.
  for (const Block& block : open) {
    append_rect(out, block);
  }
  return out;
}

// A group per run of glyphs in one colour on a row, and a text element per
// glyph, centred in its cell, so that the columns line up whatever the
// font's advance (renderers differ on one text with a list of positions).
// Blanks are left out.
std::string glyphs(const console::Screen& screen, std::set<int>& colours) {
  std::string out;
  for (int row = 1; row <= console::SCREEN_ROWS; ++row) {
    const std::string y = std::to_string((row - 1) * CELL_HEIGHT + BASELINE);
    int column = 1;
    while (column <= screen.width) {
      const console::Cell& first = screen.at(row, column);
      // Blanks are skipped before a group is opened, so a group starts with a visible glyph and
      // the inner loop always moves on by at least one column.
      if (is_blank(glyph_of(first))) {
        ++column;
        continue;
      }
      const int colour = foreground_of(first.attr);
      const bool blinking = blinks(first.attr);
      colours.insert(colour);
      out += "<g class=\"f" + std::to_string(colour) + (blinking ? " b" : "") +
             "\">";
      for (; column <= screen.width; ++column) {
        const console::Cell& cell = screen.at(row, column);
        const char32_t glyph = glyph_of(cell);
        if (is_blank(glyph)) {
          // A blank does not end the group, even when its own colour differs, because nothing of
          // it is drawn.
          continue;
        }
        if (foreground_of(cell.attr) != colour ||
            blinks(cell.attr) != blinking) {
          // Leaves column at this glyph, which then opens the next group.
          break;
        }
        // These are positions before stretching. Column 3 gives 2 * 16 + 8 = 40, which the stretch
        // by 20 / 16 moves to 50, the middle of the cell's pixels 40 to 60.
        out += "<text x=\"" +
               std::to_string((column - 1) * TEXT_CELL_WIDTH +
                              TEXT_CELL_WIDTH / 2) +
               "\" y=\"" + y + "\">";
        append_escaped(out, glyph);
        out += "</text>";
      }
      out += "</g>\n";
    }
  }
  return out;
}

// The cursor's scan lines (0-7 of the character's eight) as a bar in the
// colour of the cell it stands on.
std::string cursor_bar(const console::Screen& screen,
                       const console::CursorState& cursor,
                       std::set<int>& colours) {
  const int first = cursor.first_line;
  const int last = cursor.last_line > 7 ? 7 : cursor.last_line;
  // A start line below the end line gives no bar, and the position is checked before the cell
  // under the cursor is read.
  if (!cursor.visible || first > last || cursor.row < 1 ||
      cursor.row > console::SCREEN_ROWS || cursor.column < 1 ||
      cursor.column > screen.width) {
    return "";
  }
  const int colour = foreground_of(screen.at(cursor.row, cursor.column).attr);
  colours.insert(colour);
  const int line = CELL_HEIGHT / 8;
  // The bar has the blink class whatever the attribute of the cell under it.
  return "<rect class=\"f" + std::to_string(colour) + " b\" x=\"" +
         std::to_string((cursor.column - 1) * CELL_WIDTH) + "\" y=\"" +
         std::to_string((cursor.row - 1) * CELL_HEIGHT + first * line) +
         "\" width=\"" + std::to_string(CELL_WIDTH) + "\" height=\"" +
         std::to_string((last - first + 1) * line) + "\"/>\n";
}

}  // namespace

std::string screen_svg(const console::Screen& screen,
                       const console::CursorState& cursor) {
  std::set<int> colours;
  const std::string rects = backgrounds(screen);
  const std::string texts = glyphs(screen, colours);
  const std::string bar = cursor_bar(screen, cursor, colours);

  const std::string width = std::to_string(screen.width * CELL_WIDTH);
  const std::string height = std::to_string(console::SCREEN_ROWS * CELL_HEIGHT);
  // With step-end the visibility jumps instead of fading: shown for the first half of the period,
  // hidden for the second.
  std::string out =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width +
      "\" height=\"" + height + "\" viewBox=\"0 0 " + width + " " + height +
      "\">\n<style>\ntext{font-family:\"DejaVu Sans Mono\",Menlo,Consolas,"
      "monospace;font-size:" +
      std::to_string(FONT_SIZE) +
      "px;font-weight:bold;text-anchor:middle}\n"
      "rect{shape-rendering:crispEdges}\n"
      ".b{animation:blink " +
      BLINK_PERIOD +
      " step-end infinite}\n"
      "@keyframes blink{50%{visibility:hidden}}\n";
  // The set holds each colour once and in rising order, so the same screen gives the same text.
  for (const int colour : colours) {
    out +=
        ".f" + std::to_string(colour) + "{fill:" + hex_colour(colour) + "}\n";
  }
  char stretch[32];
  std::snprintf(stretch, sizeof stretch, "scale(%g,1)",
                static_cast<double>(CELL_WIDTH) / TEXT_CELL_WIDTH);
  // Later elements paint over earlier ones, which fixes this order. The bar stays outside the
  // stretched group because its x is already in full-width cells.
  out += "</style>\n" + rects + "<g transform=\"" + stretch + "\">\n" + texts +
         "</g>\n" + bar + "</svg>\n";
  return out;
}

}  // namespace screenshot
