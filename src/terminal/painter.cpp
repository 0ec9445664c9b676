#include "terminal/painter.hpp"

#include <utility>

namespace terminal {
namespace {

std::string call(const std::function<std::string(int)>& code, int value) {
  return code ? code(value) : std::string();
}

// The shorter of two motions; an empty one is a capability the terminal
// lacks.
void keep_shorter(std::optional<std::string>& best, std::string candidate) {
  if (candidate.empty()) {
    return;
  }
  if (!best || candidate.size() < best->size()) {
    best = std::move(candidate);
  }
}

}  // namespace

std::string glyph_bytes(char32_t glyph) {
  std::string bytes;
  if (glyph < 0x20 || (glyph >= 0x7f && glyph < 0xa0) || glyph > 0x10ffff) {
    bytes += '?';
  } else if (glyph < 0x80) {
    bytes += static_cast<char>(glyph);
  } else if (glyph < 0x800) {
    bytes += static_cast<char>(0xc0 | (glyph >> 6));
    bytes += static_cast<char>(0x80 | (glyph & 0x3f));
  } else if (glyph < 0x10000) {
    bytes += static_cast<char>(0xe0 | (glyph >> 12));
    bytes += static_cast<char>(0x80 | ((glyph >> 6) & 0x3f));
    bytes += static_cast<char>(0x80 | (glyph & 0x3f));
  } else {
    bytes += static_cast<char>(0xf0 | (glyph >> 18));
    bytes += static_cast<char>(0x80 | ((glyph >> 12) & 0x3f));
    bytes += static_cast<char>(0x80 | ((glyph >> 6) & 0x3f));
    bytes += static_cast<char>(0x80 | (glyph & 0x3f));
  }
  return bytes;
}

Painter::Painter(TerminalCodes codes) : codes_(std::move(codes)) {}

void Painter::resize(int lines, int columns) {
  lines_ = lines > 0 ? lines : 0;
  columns_ = columns > 0 ? columns : 0;
  shown_.assign(static_cast<std::size_t>(lines_ * columns_), Shown{});
  forget();
}

void Painter::forget() {
  for (Shown& cell : shown_) {
    cell.known = false;
  }
  cursor_line_ = -1;
  cursor_column_ = -1;
  cursor_visible_.reset();
  attributes_ = {};
}

void Painter::clear(const CellStyle& style) {
  set_style(style);
  for (Shown& cell : shown_) {
    cell.known = false;
  }
  if (codes_.clear_screen.empty()) {
    cursor_line_ = -1;
    cursor_column_ = -1;
    return;
  }
  out_ += codes_.clear_screen;
  cursor_line_ = 0;
  cursor_column_ = 0;
}

void Painter::clear_line(int line) {
  if (line < 0 || line >= lines_ || codes_.clear_line.empty()) {
    return;
  }
  move_to(line, 0);
  out_ += codes_.clear_line;
  for (int column = 0; column < columns_; ++column) {
    shown(line, column).known = false;
  }
}

void Painter::paint(int line,
                    int column,
                    char32_t glyph,
                    const CellStyle& style) {
  if (line < 0 || line >= lines_ || column < 0 || column >= columns_) {
    return;
  }
  Shown& cell = shown(line, column);
  if (cell.known && cell.glyph == glyph && cell.style == style) {
    return;
  }
  const bool last_column = column == columns_ - 1;
  if (last_column && line == lines_ - 1 && codes_.auto_margins &&
      !codes_.wrap_deferred) {
    paint_last_cell(glyph, style);
    return;
  }
  move_to(line, column);
  set_style(style);
  put_glyph(glyph);
  cell = {glyph, style, true};
  if (last_column) {
    // Wrapped, or waiting to wrap with the next glyph: either way a motion
    // must come before anything else.
    cursor_line_ = -1;
    cursor_column_ = -1;
  } else {
    cursor_column_ = column + 1;
  }
}

// With automatic margins and no deferred wrap, writing the bottom-right cell
// scrolls the terminal. Its glyph goes one cell to the left instead and is
// pushed into place by inserting the glyph that belongs there.
void Painter::paint_last_cell(char32_t glyph, const CellStyle& style) {
  const int line = lines_ - 1;
  const int before = columns_ - 2;
  const bool can_insert =
      !codes_.insert_character.empty() ||
      (!codes_.enter_insert.empty() && !codes_.exit_insert.empty());
  if (before < 0 || !can_insert || !shown(line, before).known) {
    return;  // left as it is
  }
  const Shown neighbour = shown(line, before);
  move_to(line, before);
  set_style(style);
  put_glyph(glyph);
  cursor_column_ = before + 1;
  move_to(line, before);
  if (!codes_.enter_insert.empty() && !codes_.exit_insert.empty()) {
    set_style(neighbour.style);
    out_ += codes_.enter_insert;
    put_glyph(neighbour.glyph);
    out_ += codes_.exit_insert;
  } else {
    out_ += codes_.insert_character;
    set_style(neighbour.style);
    put_glyph(neighbour.glyph);
  }
  shown(line, before + 1) = {glyph, style, true};
  cursor_line_ = -1;
  cursor_column_ = -1;
}

void Painter::show_cursor(int line, int column) {
  if (line >= 0 && line < lines_ && column >= 0 && column < columns_) {
    move_to(line, column);
  }
  if (cursor_visible_ != true) {
    out_ += codes_.cursor_normal;
    cursor_visible_ = true;
  }
}

void Painter::hide_cursor() {
  if (cursor_visible_ != false) {
    out_ += codes_.cursor_invisible;
    cursor_visible_ = false;
  }
}

void Painter::reset_attributes() {
  out_ += codes_.attributes_off;
  out_ += codes_.original_colours;
  attributes_ = {true, -1, -1, false, false, false};
}

void Painter::give_back() {
  reset_attributes();
  out_ += codes_.cursor_normal;
  cursor_visible_ = true;
}

std::string Painter::take() {
  return std::exchange(out_, std::string());
}

void Painter::move_to(int line, int column) {
  if (line == cursor_line_ && column == cursor_column_) {
    return;
  }
  if (!codes_.move_in_attributes && attributes_.known &&
      (attributes_.bold || attributes_.blink || attributes_.reverse)) {
    out_ += codes_.attributes_off;
    attributes_ = {true, UNKNOWN, UNKNOWN, false, false, false};
  }
  std::optional<std::string> best;
  if (codes_.cursor_address) {
    best = codes_.cursor_address(line, column);
  }
  if (cursor_line_ >= 0 && cursor_column_ >= 0) {
    if (line == cursor_line_) {
      if (auto along = motion_on_line(column)) {
        keep_shorter(best, std::move(*along));
      }
    } else if (line == cursor_line_ + 1 && !codes_.carriage_return.empty() &&
               !codes_.cursor_down.empty()) {
      // Down from the start of the line: whether or not the terminal adds a
      // carriage return to the line feed, the column is then 0.
      const int saved_line = cursor_line_;
      cursor_line_ = line;
      cursor_column_ = 0;
      std::string down = codes_.carriage_return + codes_.cursor_down;
      if (column > 0) {
        if (auto along = motion_on_line(column)) {
          down += *along;
        } else {
          down.clear();
        }
      }
      cursor_line_ = saved_line;
      if (!down.empty()) {
        keep_shorter(best, std::move(down));
      }
    }
  }
  if (best) {
    out_ += *best;
  }
  cursor_line_ = line;
  cursor_column_ = column;
}

// A motion from the cursor's column to another on its own line.
std::optional<std::string> Painter::motion_on_line(int column) const {
  std::optional<std::string> best;
  const int from = cursor_column_;
  if (codes_.column_address) {
    keep_shorter(best, codes_.column_address(column));
  }
  if (column > from) {
    keep_shorter(best, call(codes_.cursor_right, column - from));
    // Writing the cells in between again costs only their glyphs when the
    // attributes already set are theirs.
    std::string again;
    bool possible = attributes_.known;
    for (int at = from; possible && at < column; ++at) {
      const Shown& cell =
          shown_[static_cast<std::size_t>(cursor_line_ * columns_ + at)];
      possible = cell.known &&
                 cell.style.foreground == attributes_.foreground &&
                 cell.style.background == attributes_.background &&
                 cell.style.bold == attributes_.bold &&
                 cell.style.blink == attributes_.blink &&
                 cell.style.reverse == attributes_.reverse;
      again += glyph_bytes(cell.glyph);
      possible = possible && (!best || again.size() < best->size());
    }
    if (possible) {
      keep_shorter(best, std::move(again));
    }
  } else if (column < from) {
    if (!codes_.cursor_left_one.empty()) {
      std::string back;
      for (int at = column; at < from; ++at) {
        back += codes_.cursor_left_one;
      }
      keep_shorter(best, std::move(back));
    }
    keep_shorter(best, call(codes_.cursor_left, from - column));
    if (column == 0 && !codes_.carriage_return.empty()) {
      keep_shorter(best, codes_.carriage_return);
    }
  }
  return best;
}

void Painter::set_style(const CellStyle& style) {
  Attributes& now = attributes_;
  if (now.known && now.foreground == style.foreground &&
      now.background == style.background && now.bold == style.bold &&
      now.blink == style.blink && now.reverse == style.reverse) {
    return;
  }
  if (!now.known || (now.bold && !style.bold) || (now.blink && !style.blink) ||
      (now.reverse && !style.reverse)) {
    out_ += codes_.attributes_off;
    now = {true, UNKNOWN, UNKNOWN, false, false, false};
  }
  if ((style.foreground < 0 && now.foreground != -1) ||
      (style.background < 0 && now.background != -1)) {
    out_ += codes_.original_colours;
    now.foreground = -1;
    now.background = -1;
  }
  if (style.foreground >= 0 && style.foreground != now.foreground) {
    out_ += call(codes_.foreground, style.foreground);
    now.foreground = style.foreground;
  }
  if (style.background >= 0 && style.background != now.background) {
    out_ += call(codes_.background, style.background);
    now.background = style.background;
  }
  if (style.bold && !now.bold) {
    out_ += codes_.bold;
    now.bold = true;
  }
  if (style.blink && !now.blink) {
    out_ += codes_.blink;
    now.blink = true;
  }
  if (style.reverse && !now.reverse) {
    out_ += codes_.reverse;
    now.reverse = true;
  }
}

void Painter::put_glyph(char32_t glyph) {
  out_ += glyph_bytes(glyph);
}

}  // namespace terminal
