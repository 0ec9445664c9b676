#include "terminal/frame_renderer.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace terminal {
namespace {

// DECSCUSR shapes: the PC cursor blinks.
constexpr int BLINKING_BLOCK = 1;
constexpr int BLINKING_UNDERLINE = 3;

}  // namespace

FrameRenderer::FrameRenderer(int fd,
                             TerminalCodes codes,
                             ColourDepth depth,
                             const GlyphTable& glyphs,
                             int lines,
                             int columns)
    : fd_(fd),
      painter_(codes),
      depth_(depth),
      glyphs_(glyphs),
      cursor_shape_(std::move(codes.cursor_shape)),
      cursor_shape_reset_(std::move(codes.cursor_shape_reset)) {
  painter_.resize(lines, columns);
  lines_ = lines;
  columns_ = columns;
  place(last_screen_.width);
  for (std::size_t attribute = 0; attribute < styles_.size(); ++attribute) {
    styles_[attribute] =
        cell_style(static_cast<std::uint8_t>(attribute), depth_);
  }
}

void FrameRenderer::present(const console::Frame& frame) {
  if (!active_) {
    return;
  }
  const console::Screen& screen = frame.screen;
  const bool fitted = fits();
  if (!have_frame_ || screen.width != last_screen_.width) {
    place(screen.width);
    full_redraw_ = true;
  }
  last_row_in_use_ = last_row_in_use(screen, frame.cursor);
  if (fits() != fitted) {
    full_redraw_ = true;
  }
  if (frame.border != last_border_) {
    full_redraw_ = true;
  }
  if (full_redraw_ || !fits()) {
    last_screen_ = screen;
  } else {
    if (!frame.cursor.visible) {
      painter_.hide_cursor();  // before the cells: it must not wander
    }
    changes_.clear();
    for (int row = 0; row < console::SCREEN_ROWS; ++row) {
      for (int column = 0; column < screen.width; ++column) {
        if (screen.cells[row][column] != last_screen_.cells[row][column]) {
          last_screen_.cells[row][column] = screen.cells[row][column];
          // A row the terminal has no line for is kept for a larger one.
          if (row < placement_.rows) {
            add_screen_cell(row, column);
          }
        }
      }
    }
    painter_.paint_all(changes_, style_at_cursor(frame.cursor));
  }
  last_cursor_ = frame.cursor;
  last_border_ = frame.border;
  have_frame_ = true;
  show();
}

void FrameRenderer::resize(int lines, int columns) {
  painter_.resize(lines, columns);
  lines_ = lines;
  columns_ = columns;
  place(last_screen_.width);
  full_redraw_ = true;
  message_rows_ = 0;
  show();
}

void FrameRenderer::repaint() {
  painter_.forget();
  full_redraw_ = true;
  message_rows_ = 0;
  shown_shape_ = Shape::NONE;
  show();
}

void FrameRenderer::place(int width) {
  if (panel_) {
    const PanelPlacement placed = place_with_panel(lines_, columns_, width);
    placement_ = placed.screen;
    panel_area_ = placed.panel;
  } else {
    placement_ = place_screen(lines_, columns_, width);
    panel_area_ = {};
  }
}

void FrameRenderer::set_panel(PanelText text) {
  panel_ = std::move(text);
  place(last_screen_.width);
  full_redraw_ = true;
  message_rows_ = 0;
  show();
}

void FrameRenderer::refresh_panel() {
  if (!active_ || !fits() || !have_frame_ || panel_area_.lines == 0) {
    return;
  }
  if (full_redraw_) {
    show();
    return;
  }
  changes_.clear();
  add_panel_cells();
  painter_.hide_cursor();
  painter_.paint_all(changes_, style_at_cursor(last_cursor_));
  place_cursor();
  write_out();
}

void FrameRenderer::add_panel_cells() {
  // Asked for again each time: the terminal's size may have changed.
  const std::vector<std::u32string> panel_lines =
      panel_(panel_area_.lines, panel_area_.columns);
  const CellStyle plain;
  for (int line = 0; line < panel_area_.lines; ++line) {
    const auto row = static_cast<std::size_t>(line);
    for (int column = 0; column < panel_area_.columns; ++column) {
      const auto at = static_cast<std::size_t>(column);
      const char32_t glyph =
          row < panel_lines.size() && at < panel_lines[row].size()
              ? panel_lines[row][at]
              : U' ';
      changes_.push_back(
          {panel_area_.top + line, panel_area_.left + column, glyph, plain});
    }
  }
}

void FrameRenderer::give_back() {
  if (!active_) {
    return;
  }
  // Set first, and the bytes go out through write_out directly, because show does nothing from
  // here on.
  active_ = false;
  painter_.give_back();
  if (shown_shape_ != Shape::NONE) {
    painter_.append(cursor_shape_reset_);
  }
  // A terminal without an alternate screen keeps the game's screen: the
  // shell's next line comes at the bottom, on a blank line.
  painter_.clear_line(lines_ - 1);
  // Where curses last left the cursor: should it move from there by a
  // relative motion on its way out, that motion is then right.
  painter_.show_cursor(0, 0);
  write_out();
}

void FrameRenderer::take_back() {
  active_ = true;
  repaint();
}

void FrameRenderer::show() {
  if (!active_) {
    return;
  }
  if (!fits()) {
    // The game plays in 24 rows while its last row is blank.
    const int rows =
        last_row_in_use_ ? console::SCREEN_ROWS : console::SCREEN_ROWS - 1;
    if (message_rows_ != rows) {
      draw_too_small(rows);
      message_rows_ = rows;
    }
    return;
  }
  message_rows_ = 0;
  if (!have_frame_) {
    return;
  }
  if (full_redraw_) {
    painter_.hide_cursor();
    const CellStyle border = border_style(last_border_, depth_);
    changes_.clear();
    // Room for every cell at once: grown step by step, the first frame
    // touched twice the memory.
    changes_.reserve(static_cast<std::size_t>(lines_) *
                     static_cast<std::size_t>(columns_));
    const PanelArea& panel = panel_area_;
    for (int line = 0; line < lines_; ++line) {
      for (int column = 0; column < columns_; ++column) {
        const int row = line - placement_.top;
        const int cell = column - placement_.left;
        const bool in_panel =
            line >= panel.top && line < panel.top + panel.lines &&
            column >= panel.left && column < panel.left + panel.columns;
        if (row >= 0 && row < placement_.rows && cell >= 0 &&
            cell < last_screen_.width) {
          add_screen_cell(row, cell);
        } else if (!in_panel) {
          changes_.push_back({line, column, U' ', border});
        }
      }
    }
    if (panel.lines > 0) {
      add_panel_cells();
    }
    // Cleared in the style of most blanks: where the terminal erases in
    // the colours set, those need not be written again.
    painter_.clear(commonest_blank(changes_).value_or(border));
    painter_.paint_all(changes_, style_at_cursor(last_cursor_));
    full_redraw_ = false;
  }
  place_cursor();
  write_out();
}

std::optional<CellStyle> FrameRenderer::commonest_blank(
    const std::vector<CellChange>& cells) {
  std::vector<std::pair<CellStyle, int>> counts;
  // Blanks come in long stretches of one style: the last one counted is
  // tried first.
  std::size_t last = 0;
  for (const CellChange& cell : cells) {
    if (cell.glyph != U' ') {
      continue;
    }
    if (last < counts.size() && counts[last].first == cell.style) {
      ++counts[last].second;
      continue;
    }
    auto found = std::find_if(counts.begin(), counts.end(), [&](const auto& c) {
      return c.first == cell.style;
    });
    if (found == counts.end()) {
      found = counts.emplace(counts.end(), cell.style, 0);
    }
    ++found->second;
    last = static_cast<std::size_t>(found - counts.begin());
  }
  const auto most = std::max_element(
      counts.begin(), counts.end(),
      [](const auto& a, const auto& b) { return a.second < b.second; });
  if (most == counts.end()) {
    return std::nullopt;
  }
  return most->first;
}

void FrameRenderer::draw_too_small(int rows) {
  painter_.hide_cursor();
  painter_.reset_attributes();
  const CellStyle plain;
  painter_.clear(plain);
  const auto lines = too_small_message(columns_, last_screen_.width, rows);
  for (int i = 0; i < static_cast<int>(lines.size()) && i < lines_; ++i) {
    const std::string& text = lines[static_cast<std::size_t>(i)];
    for (int column = 0;
         column < static_cast<int>(text.size()) && column < columns_;
         ++column) {
      painter_.paint(
          i, column,
          static_cast<unsigned char>(text[static_cast<std::size_t>(column)]),
          plain);
    }
  }
  write_out();
}

std::optional<CellStyle> FrameRenderer::style_at_cursor(
    const console::CursorState& cursor) const {
  // The cursor counts from 1. One that is hidden or outside the screen has no cell under it, and
  // this test keeps it from being used as an index.
  if (!cursor.visible || cursor.row < 1 || cursor.row > console::SCREEN_ROWS ||
      cursor.column < 1 || cursor.column > last_screen_.width) {
    return std::nullopt;
  }
  return styles_[last_screen_.at(cursor.row, cursor.column).attr];
}

void FrameRenderer::add_screen_cell(int row, int column) {
  const console::Cell& cell = last_screen_.cells[row][column];
  const CellStyle& style = styles_[cell.attr];
  // A hidden style is written as a blank, so the text cannot be read even where the terminal has
  // no concealed attribute.
  changes_.push_back({placement_.top + row, placement_.left + column,
                      style.hidden ? U' ' : glyphs_[cell.code], style});
}

void FrameRenderer::place_cursor() {
  const console::CursorState& cursor = last_cursor_;
  // Showing the cursor gives it the terminal's normal look, which may
  // take the shape's blink away (xterm's cnorm does).
  if (cursor.visible && !painter_.cursor_shown()) {
    shown_shape_ = Shape::NONE;
  }
  // The cursor appears only once it stands where it belongs; a hidden one
  // is not moved.
  if (cursor.visible) {
    painter_.show_cursor(placement_.top + cursor.row - 1,
                         placement_.left + cursor.column - 1);
  } else {
    painter_.hide_cursor();
  }
  // The cursor's first scan line decides: starting at 0 to 5 it covers enough of the cell to be a
  // block, from 6 on it is an underline.
  const Shape wanted = !cursor.visible         ? Shape::NONE
                       : cursor.first_line < 6 ? Shape::BLOCK
                                               : Shape::UNDERLINE;
  // Sent after the cursor is shown, since showing it may undo the shape, and left out while the
  // same shape still holds.
  if (wanted != Shape::NONE && wanted != shown_shape_ && cursor_shape_) {
    painter_.append(cursor_shape_(wanted == Shape::BLOCK ? BLINKING_BLOCK
                                                         : BLINKING_UNDERLINE));
  }
  if (wanted != Shape::NONE) {
    shown_shape_ = wanted;
  }
}

// Empties the painter and writes until all bytes are gone. A short write goes on from where it
// stopped and an interrupted one is repeated; on any other failure the rest is dropped and the
// caller is not told.
void FrameRenderer::write_out() {
  const std::string bytes = painter_.take();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t count = write(fd_, bytes.data() + done, bytes.size() - done);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      return;
    }
    done += static_cast<std::size_t>(count);
  }
}

}  // namespace terminal
