#include "terminal/painter.hpp"

#include <algorithm>
#include <memory>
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

// Whether a part of a control string is one of the character-set selections
// that sgr0 may carry along with its SGR.
std::size_t charset_length(const std::string& text, std::size_t at) {
  if (text[at] == '\x0e' || text[at] == '\x0f') {
    return 1;
  }
  if (text[at] == '\x1b' && at + 2 < text.size() &&
      (text[at + 1] == '(' || text[at + 1] == ')')) {
    return 3;
  }
  return 0;
}

// Attribute strings sent one after the other, in one SGR sequence where
// each of them is made of SGRs (and character-set selections, which follow
// it): "\e[m" "\e[38;5;124m" "\e[5m" becomes "\e[0;38;5;124;5m".
std::string joined_attributes(const std::vector<std::string>& parts) {
  std::string plain;
  std::string charsets;
  std::string parameters;
  int sequences = 0;
  bool joinable = true;
  for (const std::string& part : parts) {
    plain += part;
    for (std::size_t at = 0; joinable && at < part.size();) {
      if (const std::size_t length = charset_length(part, at); length > 0) {
        charsets += part.substr(at, length);
        at += length;
        continue;
      }
      if (part.compare(at, 2, "\x1b[") != 0) {
        joinable = false;
        break;
      }
      const std::size_t end = part.find_first_not_of("0123456789;", at + 2);
      if (end == std::string::npos || part[end] != 'm') {
        joinable = false;
        break;
      }
      const std::string these = part.substr(at + 2, end - at - 2);
      parameters +=
          (sequences++ > 0 ? ";" : "") + (these.empty() ? "0" : these);
      at = end + 1;
    }
  }
  if (!joinable || sequences < 2) {
    return plain;
  }
  return "\x1b[" + parameters + "m" + charsets;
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

Painter::Painter(TerminalCodes codes)
    : codes_(std::make_shared<const TerminalCodes>(std::move(codes))) {}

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
  // Where the terminal erases in the ground set, the cells are known.
  const bool known = !codes_->clear_screen.empty() && erases_to(style);
  for (Shown& cell : shown_) {
    cell = {U' ', style, known};
  }
  if (codes_->clear_screen.empty()) {
    cursor_line_ = -1;
    cursor_column_ = -1;
    return;
  }
  out_ += codes_->clear_screen;
  cursor_line_ = 0;
  cursor_column_ = 0;
}

void Painter::clear_line(int line) {
  if (line < 0 || line >= lines_ || codes_->clear_line.empty()) {
    return;
  }
  move_to(line, 0);
  out_ += codes_->clear_line;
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
  if (last_column && line == lines_ - 1 && codes_->auto_margins &&
      !codes_->wrap_deferred) {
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

void Painter::paint_all(const std::vector<CellChange>& cells,
                        const std::optional<CellStyle>& then) {
  std::vector<Run> runs;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const CellChange& cell = cells[i];
    if (!runs.empty()) {
      Run& run = runs.back();
      const CellChange& last = cells[run.end - 1];
      const bool next_to =
          last.line == cell.line && last.column + 1 == cell.column;
      if (next_to && cell.style == run.style) {
        run.end = i + 1;
        continue;
      }
    }
    runs.push_back({i, i + 1, cell.style});
  }
  bool one_style = true;
  for (const Run& run : runs) {
    one_style = one_style && run.style == runs.front().style;
  }
  std::vector<std::size_t> in_turn(runs.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    in_turn[i] = i;
  }
  if (runs.size() < 2 || one_style) {
    paint_runs(cells, runs, in_turn);
    return;
  }
  // Colour by colour, from the one set now: a jump costs less than a
  // colour change.
  std::vector<std::size_t> by_style;
  std::vector<bool> taken(runs.size(), false);
  const auto take_style = [&](const CellStyle& style) {
    for (std::size_t i = 0; i < runs.size(); ++i) {
      if (!taken[i] && runs[i].style == style) {
        taken[i] = true;
        by_style.push_back(i);
      }
    }
  };
  for (const Run& run : runs) {
    if (set_now(run.style)) {
      take_style(run.style);
      break;
    }
  }
  for (const Run& run : runs) {
    take_style(run.style);
  }
  // Row by row, but every run in the colours just set before the next.
  std::vector<std::size_t> nearby;
  std::fill(taken.begin(), taken.end(), false);
  std::size_t next = 0;
  while (nearby.size() < runs.size()) {
    while (taken[next]) {
      ++next;
    }
    const CellStyle style = runs[next].style;
    for (std::size_t i = next; i < runs.size(); ++i) {
      if (!taken[i] && runs[i].style == style) {
        taken[i] = true;
        nearby.push_back(i);
      }
    }
  }

  // Each order is tried on a copy; the shortest is kept.
  std::string before = std::exchange(out_, std::string());
  std::optional<Painter> best;
  std::size_t best_cost = 0;
  for (const auto* order : {&in_turn, &by_style, &nearby}) {
    Painter trial = *this;
    trial.paint_runs(cells, runs, *order);
    const std::size_t cost = trial.out_.size() + trial.style_cost(then);
    if (!best || cost < best_cost) {
      best = std::move(trial);
      best_cost = cost;
    }
  }
  *this = std::move(*best);
  out_ = before + out_;
}

void Painter::paint_runs(const std::vector<CellChange>& cells,
                         const std::vector<Run>& runs,
                         const std::vector<std::size_t>& order) {
  // Erasing leaves the cursor where the blanks begin: the motion on from
  // there makes it worth it only for longer blanks, unless the run ends
  // with them and a motion follows anyway.
  constexpr std::size_t ERASE_FROM = 8;
  constexpr std::size_t ERASE_AT_RUN_END_FROM = 5;
  constexpr std::size_t CLEAR_TO_END_FROM = 4;
  for (const std::size_t r : order) {
    for (std::size_t i = runs[r].first; i < runs[r].end;) {
      const CellChange& cell = cells[i];
      std::size_t end = i + 1;
      if (cell.glyph == U' ' && erases_to(cell.style)) {
        while (end < runs[r].end && cells[end].glyph == U' ') {
          ++end;
        }
        const std::size_t count = end - i;
        const bool to_end = cells[end - 1].column == columns_ - 1 &&
                            !codes_->clear_line.empty();
        const bool run_ends = end == runs[r].end;
        if (count >= ERASE_FROM ||
            (run_ends && count >= ERASE_AT_RUN_END_FROM) ||
            (to_end && count >= CLEAR_TO_END_FROM)) {
          erase(cell.line, cell.column, static_cast<int>(count), cell.style);
          i = end;
          continue;
        }
        end = i + 1;
      }
      paint(cell.line, cell.column, cell.glyph, cell.style);
      i = end;
    }
  }
}

// Whether the terminal erases cells to this style's ground.
bool Painter::erases_to(const CellStyle& style) const {
  const bool own_colours = style.foreground < 0 && style.background < 0;
  return !style.reverse && !style.blink &&
         (codes_->background_erase || own_colours);
}

// Blanks `count` cells from (line, column) on; the cursor stays.
void Painter::erase(int line, int column, int count, const CellStyle& style) {
  bool needed = false;
  for (int at = column; at < column + count; ++at) {
    const Shown& cell = shown(line, at);
    needed = needed || !cell.known || cell.glyph != U' ' || cell.style != style;
  }
  if (!needed) {
    return;
  }
  const bool to_end = column + count == columns_;
  std::string by_count = call(codes_->erase_characters, count);
  if (!to_end && by_count.empty()) {
    for (int at = column; at < column + count; ++at) {
      paint(line, at, U' ', style);
    }
    return;
  }
  move_to(line, column);
  set_style(style);
  out_ += to_end && (by_count.empty() ||
                     codes_->clear_line.size() <= by_count.size())
              ? codes_->clear_line
              : by_count;
  for (int at = column; at < column + count; ++at) {
    shown(line, at) = {U' ', style, true};
  }
}

std::size_t Painter::style_cost(const std::optional<CellStyle>& style) {
  if (!style) {
    return 0;
  }
  const Attributes attributes = attributes_;
  const std::size_t size = out_.size();
  set_style(*style);
  const std::size_t cost = out_.size() - size;
  attributes_ = attributes;
  out_.resize(size);
  return cost;
}

bool Painter::set_now(const CellStyle& style) const {
  return attributes_.known && attributes_.foreground == style.foreground &&
         attributes_.background == style.background &&
         attributes_.bold == style.bold && attributes_.blink == style.blink &&
         attributes_.reverse == style.reverse;
}

// With automatic margins and no deferred wrap, writing the bottom-right cell
// scrolls the terminal. Its glyph goes one cell to the left instead and is
// pushed into place by inserting the glyph that belongs there.
void Painter::paint_last_cell(char32_t glyph, const CellStyle& style) {
  const int line = lines_ - 1;
  const int before = columns_ - 2;
  const bool can_insert =
      !codes_->insert_character.empty() ||
      (!codes_->enter_insert.empty() && !codes_->exit_insert.empty());
  if (before < 0 || !can_insert || !shown(line, before).known) {
    return;  // left as it is
  }
  const Shown neighbour = shown(line, before);
  move_to(line, before);
  set_style(style);
  put_glyph(glyph);
  cursor_column_ = before + 1;
  move_to(line, before);
  if (!codes_->enter_insert.empty() && !codes_->exit_insert.empty()) {
    set_style(neighbour.style);
    out_ += codes_->enter_insert;
    put_glyph(neighbour.glyph);
    out_ += codes_->exit_insert;
  } else {
    out_ += codes_->insert_character;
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
    out_ += codes_->cursor_normal;
    cursor_visible_ = true;
  }
}

void Painter::hide_cursor() {
  if (cursor_visible_ != false) {
    out_ += codes_->cursor_invisible;
    cursor_visible_ = false;
  }
}

void Painter::reset_attributes() {
  out_ += codes_->attributes_off;
  out_ += codes_->original_colours;
  attributes_ = {true, -1, -1, false, false, false};
}

void Painter::give_back() {
  reset_attributes();
  out_ += codes_->cursor_normal;
  cursor_visible_ = true;
}

std::string Painter::take() {
  return std::exchange(out_, std::string());
}

void Painter::move_to(int line, int column) {
  if (line == cursor_line_ && column == cursor_column_) {
    return;
  }
  if (!codes_->move_in_attributes && attributes_.known &&
      (attributes_.bold || attributes_.blink || attributes_.reverse)) {
    out_ += codes_->attributes_off;
    attributes_ = {true, UNKNOWN, UNKNOWN, false, false, false};
  }
  std::optional<std::string> best;
  if (codes_->cursor_address) {
    best = codes_->cursor_address(line, column);
  }
  if (cursor_line_ >= 0 && cursor_column_ >= 0 && line != cursor_line_) {
    // Up or down in the column, then along the new line.
    std::optional<std::string> vertical;
    keep_shorter(vertical, call(codes_->row_address, line));
    if (line > cursor_line_) {
      keep_shorter(vertical, call(codes_->cursor_down_by, line - cursor_line_));
    } else {
      keep_shorter(vertical, call(codes_->cursor_up_by, cursor_line_ - line));
      if (!codes_->cursor_up_one.empty()) {
        std::string up;
        for (int at = line; at < cursor_line_; ++at) {
          up += codes_->cursor_up_one;
        }
        keep_shorter(vertical, std::move(up));
      }
    }
    if (vertical && column != cursor_column_) {
      const int saved_line = cursor_line_;
      cursor_line_ = line;
      const auto along = motion_on_line(column);
      cursor_line_ = saved_line;
      if (along) {
        *vertical += *along;
      } else {
        vertical.reset();
      }
    }
    if (vertical) {
      keep_shorter(best, std::move(*vertical));
    }
  }
  if (cursor_line_ >= 0 && cursor_column_ >= 0) {
    if (line == cursor_line_) {
      if (auto along = motion_on_line(column)) {
        keep_shorter(best, std::move(*along));
      }
    } else if (line == cursor_line_ + 1 && !codes_->carriage_return.empty() &&
               !codes_->cursor_down.empty()) {
      // Down from the start of the line: whether or not the terminal adds a
      // carriage return to the line feed, the column is then 0.
      const int saved_line = cursor_line_;
      cursor_line_ = line;
      cursor_column_ = 0;
      std::string down = codes_->carriage_return + codes_->cursor_down;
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
  if (codes_->column_address) {
    keep_shorter(best, codes_->column_address(column));
  }
  if (column > from) {
    keep_shorter(best, call(codes_->cursor_right, column - from));
    // Writing the cells in between again costs only their glyphs when the
    // attributes already set are theirs.
    std::string again;
    bool possible = attributes_.known;
    CellStyle set;
    set.foreground = attributes_.foreground;
    set.background = attributes_.background;
    set.bold = attributes_.bold;
    set.blink = attributes_.blink;
    set.reverse = attributes_.reverse;
    for (int at = from; possible && at < column; ++at) {
      const Shown& cell =
          shown_[static_cast<std::size_t>(cursor_line_ * columns_ + at)];
      // The very attributes, ink included, even on a blank: the cell is
      // written again as it was.
      possible = cell.known && cell.style.foreground == set.foreground &&
                 cell.style.background == set.background &&
                 cell.style.bold == set.bold && cell.style.blink == set.blink &&
                 cell.style.reverse == set.reverse;
      again += glyph_bytes(cell.glyph);
      possible = possible && (!best || again.size() < best->size());
    }
    if (possible) {
      keep_shorter(best, std::move(again));
    }
  } else if (column < from) {
    if (!codes_->cursor_left_one.empty()) {
      std::string back;
      for (int at = column; at < from; ++at) {
        back += codes_->cursor_left_one;
      }
      keep_shorter(best, std::move(back));
    }
    keep_shorter(best, call(codes_->cursor_left, from - column));
    if (column == 0 && !codes_->carriage_return.empty()) {
      keep_shorter(best, codes_->carriage_return);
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
  std::vector<std::string> parts;
  if (!now.known || (now.bold && !style.bold) || (now.blink && !style.blink) ||
      (now.reverse && !style.reverse)) {
    parts.push_back(codes_->attributes_off);
    now = {true, UNKNOWN, UNKNOWN, false, false, false};
  }
  if ((style.foreground < 0 && now.foreground != -1) ||
      (style.background < 0 && now.background != -1)) {
    parts.push_back(codes_->original_colours);
    now.foreground = -1;
    now.background = -1;
  }
  if (style.foreground >= 0 && style.foreground != now.foreground) {
    parts.push_back(call(codes_->foreground, style.foreground));
    now.foreground = style.foreground;
  }
  if (style.background >= 0 && style.background != now.background) {
    parts.push_back(call(codes_->background, style.background));
    now.background = style.background;
  }
  if (style.bold && !now.bold) {
    parts.push_back(codes_->bold);
    now.bold = true;
  }
  if (style.blink && !now.blink) {
    parts.push_back(codes_->blink);
    now.blink = true;
  }
  if (style.reverse && !now.reverse) {
    parts.push_back(codes_->reverse);
    now.reverse = true;
  }
  out_ += joined_attributes(parts);
}

void Painter::put_glyph(char32_t glyph) {
  out_ += glyph_bytes(glyph);
}

}  // namespace terminal
