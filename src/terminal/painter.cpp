/*
 * Turns requests to show cells into terminal bytes by comparing them with a model of what the
 * terminal already shows. A cell that differs passes through a cursor motion, a style change and
 * its glyph, each adding to one output buffer and updating the model. Batches are split into runs,
 * and several orders are tried on copies of the whole painter before the cheapest is adopted. A
 * size must be set before anything can be painted. The model runs ahead of the terminal until the
 * bytes taken are sent, so they must all be sent, in order.
 */
#include "terminal/painter.hpp"

#include <algorithm>
#include <memory>
#include <utility>

#include "console/utf8.hpp"

namespace terminal {

void append_glyph(std::string& out, char32_t glyph) {
  // Besides the ASCII controls this catches 0x7f to 0x9f, the delete and C1 controls, and values
  // beyond the end of Unicode, which have no UTF-8 form.
  if (glyph < 0x20 || (glyph >= 0x7f && glyph < 0xa0) || glyph > 0x10ffff) {
    out += '?';
  } else {
    console::append_utf8(out, glyph);
  }
}

Painter::Painter(TerminalCodes codes)
    : codes_(std::make_shared<const TerminalCodes>(std::move(codes))) {}

void Painter::resize(int lines, int columns) {
  // A negative size counts as 0, which leaves the grid empty, and the bounds checks then turn
  // every cell away.
  lines_ = lines > 0 ? lines : 0;
  columns_ = columns > 0 ? columns : 0;
  shown_.assign(static_cast<std::size_t>(lines_ * columns_), Shown{});
  forget();
}

void Painter::forget() {
  // The old glyphs stay in the grid, but an unknown cell never matches a request, so the next
  // paint of each one is sent.
  for (Shown& cell : shown_) {
    cell.known = false;
  }
  cursor_ = {};
  cursor_visible_.reset();
  attributes_ = {};
}

void Painter::clear(const CellStyle& style) {
  // The style goes first because a terminal that erases in colour uses the ground set at that
  // moment.
  set_style(style);
  // Where the terminal erases in the ground set, the cells are known.
  const bool known = !codes_->clear_screen.empty() && erases_to(style);
  for (Shown& cell : shown_) {
    cell = {U' ', style, known};
  }
  // Without a clear sequence nothing is erased: the cells stay unknown and the cursor's place is
  // given up, so later paints send everything. Otherwise the sequence is taken to leave the cursor
  // in the top-left corner.
  if (codes_->clear_screen.empty()) {
    cursor_ = {};
    return;
  }
  out_ += codes_->clear_screen;
  cursor_ = {0, 0};
}

void Painter::clear_line(int line) {
  if (line < 0 || line >= lines_ || codes_->clear_line.empty()) {
    return;
  }
  move_to(line, 0);
  out_ += codes_->clear_line;
  for (int column = 0; column < columns_; ++column) {
    // The line was erased in whatever attributes were set, so no style can be recorded for its
    // cells and the next paint sends them again.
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
  // Only the bottom-right cell needs the detour: wrapping at the end of a higher line does not
  // scroll the terminal.
  if (last_column && line == lines_ - 1 && codes_->auto_margins &&
      !codes_->wrap_deferred) {
    paint_last_cell(glyph, style);
    return;
  }
  // The motion comes before the style, since move_to may switch the attributes off on its way.
  move_to(line, column);
  set_style(style);
  put_glyph(glyph);
  cell = {glyph, style, true};
  if (last_column) {
    // Wrapped, or waiting to wrap with the next glyph: either way a motion
    // must come before anything else.
    cursor_ = {};
  } else {
    cursor_.column = column + 1;
  }
}

void Painter::paint_all(const std::vector<CellChange>& cells,
                        const std::optional<CellStyle>& then) {
  // Each run is a half-open range of indexes into cells. A gap, a new line or a change of style
  // starts another, so cells must arrive in line and column order for runs to grow long.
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
  // With one run or one style there is no colour change to save, so the given order is used
  // without trials.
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
  // Starting with the style already set saves the first change. For runs in styles A B A C with B
  // set, by_style is 1 0 2 3, while nearby, which starts from the first run, is 0 2 1 3.
  for (const Run& run : runs) {
    if (attributes_.are(run.style)) {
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
    // This cannot run past the end: while nearby is shorter than runs, some run is still untaken.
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
    // On a tie the earlier order stays, so the given order wins unless another is strictly
    // shorter.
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
        // A run has a single style, so comparing glyphs is enough here.
        while (end < runs[r].end && cells[end].glyph == U' ') {
          ++end;
        }
        const std::size_t count = end - i;
        const bool to_end = cells[end - 1].column == columns_ - 1 &&
                            !codes_->clear_line.empty();
        const bool run_ends = end == runs[r].end;
        // Six blanks in the middle of a run are painted as spaces, but six at its end are erased;
        // at the right edge four are enough if the terminal can clear to the end of the line.
        if (count >= ERASE_FROM ||
            (run_ends && count >= ERASE_AT_RUN_END_FROM) ||
            (to_end && count >= CLEAR_TO_END_FROM)) {
          erase(cell.line, cell.column, static_cast<int>(count), cell.style);
          i = end;
          continue;
        }
        // Too few blanks to erase: only the first is painted now. The rest are measured again as a
        // shorter stretch, so they are painted singly too.
        end = i + 1;
      }
      paint(cell.line, cell.column, cell.glyph, cell.style);
      i = end;
    }
  }
}

// Whether the terminal erases cells to this style's ground.
bool Painter::erases_to(const CellStyle& style) const {
  // Without coloured erasing, blanks come out in the terminal's default ground, which fits only a
  // style with neither colour set.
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
  std::string by_count = with_parameter(codes_->erase_characters, count);
  // Short of the right edge, clearing the line would wipe cells beyond the count, so without a
  // counted erase the blanks are painted one by one.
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

std::size_t Painter::style_cost(const std::optional<CellStyle>& style) const {
  if (!style) {
    return 0;
  }
  // A copy, so that measuring the change does not alter the attributes being tracked.
  Attributes attributes = attributes_;
  return change_attributes(*codes_, attributes, *style).size();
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
  // The neighbour must be known because it is about to be overwritten and written again. When this
  // gives up, the grid is not updated, so a later paint of the cell tries again.
  if (before < 0 || !can_insert || !shown(line, before).known) {
    return;  // left as it is
  }
  const Shown neighbour = shown(line, before);
  move_to(line, before);
  set_style(style);
  put_glyph(glyph);
  // In 80 columns the glyph lands in column 78 and the cursor moves on to 79. Recording that makes
  // the next move_to really go back to 78, where inserting the neighbour pushes the glyph to 79.
  cursor_.column = before + 1;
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
  cursor_ = {};
}

void Painter::show_cursor(int line, int column) {
  if (line >= 0 && line < lines_ && column >= 0 && column < columns_) {
    move_to(line, column);
  }
  // An unknown state equals neither true nor false, so after forget() the first show or hide is
  // always sent.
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
  attributes_ = Attributes::plain();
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
  const CursorPlace to{line, column};
  if (cursor_ == to) {
    return;
  }
  // Some terminals cannot move the cursor properly while attributes are on, so they are switched
  // off first; the set_style that follows a motion turns them on again.
  if (!codes_->move_in_attributes && attributes_.known &&
      attributes_.any_on()) {
    out_ += codes_->attributes_off;
    attributes_ = Attributes::off();
  }
  // Writing cells again costs only their glyphs where the attributes set
  // are their very own, ink included, even on a blank.
  const auto rewrite = [this](int on, int from, int end,
                              std::size_t limit) -> std::optional<std::string> {
    std::string again;
    for (int at = from; at < end; ++at) {
      const Shown& cell = shown(on, at);
      if (!cell.known || !attributes_.are(cell.style)) {
        return std::nullopt;
      }
      append_glyph(again, cell.glyph);
      // Rewriting is offered only when it is shorter than the limit given; an unknown cell or one
      // in another style rules it out altogether.
      if (again.size() >= limit) {
        return std::nullopt;
      }
    }
    return again;
  };
  out_ += cursor_motion(*codes_, cursor_, to, rewrite);
  cursor_ = to;
}

void Painter::set_style(const CellStyle& style) {
  out_ += change_attributes(*codes_, attributes_, style);
}

void Painter::put_glyph(char32_t glyph) {
  append_glyph(out_, glyph);
}

}  // namespace terminal
