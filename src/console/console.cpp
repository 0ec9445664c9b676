#include "console/console.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "console/fatal.hpp"
#include "console/number_text.hpp"

namespace console {
namespace {

// The place reported is the console operation that was given the bad
// argument.
void check(bool ok,
           const char* file = __builtin_FILE(),
           int line = __builtin_LINE()) {
  if (!ok) {
    fatal_error("Illegal function call", file, line);
  }
}

bool in_range(const Opt& value, int low, int high) {
  return !value || (*value >= low && *value <= high);
}

}  // namespace

Console::Console(Platform& platform) : platform_(&platform) {
  recompute_attribute();
}

void Console::set_mode(Opt mode, Opt colour, Opt active_page, Opt shown_page) {
  check(in_range(mode, 0, 2) && in_range(colour, 0, 1));
  const int new_mode = mode.value_or(mode_);
  const int new_colour = colour.value_or(mode_colour_);
  const int new_width = new_mode == 1 ? 40 : new_mode == 2 ? 80 : width();
  const int pages = new_mode != 0 ? 1 : new_width == 40 ? 8 : 4;
  check(in_range(active_page, 0, pages - 1) &&
        in_range(shown_page, 0, pages - 1));
  // In text, colour 1 means colour; in the 320 x 200 mode 0 does; the
  // 640 x 200 mode has no colour, so its argument changes nothing.
  const auto colour_on = [](int m, int c) {
    return m == 1 ? c == 0 : m == 0 && c != 0;
  };
  const bool changed =
      new_mode != mode_ ||
      colour_on(new_mode, new_colour) != colour_on(mode_, mode_colour_) ||
      new_width != width();
  mode_ = new_mode;
  mode_colour_ = new_colour;
  active_page_ = active_page.value_or(active_page_);
  shown_page_ = shown_page.value_or(shown_page_);
  if (changed) {
    screen_.width = new_width;
    foreground_ = 7;
    background_ = 0;
    border_ = 0;
    recompute_attribute();
    clear_screen();
  }
}

void Console::set_width(int width) {
  check(width == 40 || width == 80);
  if (width == screen_.width) {
    return;
  }
  screen_.width = width;
  clear_screen();
}

void Console::show_key_line(bool on) {
  key_line_ = on;
  if (on) {
    row_ = std::min(row_, 24);
  }
}

void Console::set_colour(Opt foreground, Opt background, Opt border) {
  check(in_range(foreground, 0, 31) && in_range(background, 0, 15) &&
        in_range(border, 0, 15));
  foreground_ = foreground.value_or(foreground_);
  background_ = background.value_or(background_);
  border_ = border.value_or(border_);
  recompute_attribute();
}

void Console::recompute_attribute() {
  attribute_ =
      static_cast<std::uint8_t>((foreground_ >= 16 ? 0x80 : 0) |
                                ((background_ & 7) << 4) | (foreground_ & 15));
}

const std::array<Cell, MAX_COLUMNS>& Console::blank_row() {
  // Kept from the last call: the attribute seldom changes between clears.
  if (blank_row_[0].attr != attribute_) {
    blank_row_.fill(Cell{32, attribute_});
  }
  return blank_row_;
}

void Console::clear_screen() {
  // Row by row: one copy per row rather than a store per cell.
  screen_.cells.fill(blank_row());
  row_ = 1;
  column_ = 1;
}

void Console::move_cursor(int row, int column) {
  check(row >= 1 && row <= last_row() && column >= 1 && column <= width());
  row_ = row;
  column_ = column;
}

void Console::locate(Opt row,
                     Opt column,
                     Opt visible,
                     Opt first_line,
                     Opt last_line) {
  check(in_range(row, 1, last_row()) && in_range(column, 1, width()) &&
        in_range(visible, 0, 1) && in_range(first_line, 0, 31) &&
        in_range(last_line, 0, 31));
  if (first_line) {
    first_line_ = *first_line;
    last_line_ = last_line.value_or(*first_line);
  } else if (last_line) {
    last_line_ = *last_line;
  }
  if (visible) {
    cursor_visible_ = *visible == 1;
  }
  row_ = row.value_or(row_);
  column_ = column.value_or(column_);
}

int Console::char_at(int row, int column) const {
  check(row >= 1 && row <= last_row() && column >= 1 && column <= width());
  return screen_.at(row, column).code;
}

void Console::scroll_up() {
  // Row 25 never scrolls, whether the key line is on or off. Rows 2-24 go
  // up through a spare block in two plain copies: under the sanitizers an
  // overlapping move copies byte by byte, and a copy per row pays the range
  // checks 23 times. Row 24 is blanked in between, or the compiler makes
  // the two copies one move again.
  auto& rows = screen_.cells;
  alignas(Cell) unsigned char spare[23 * sizeof rows[0]];
  std::memcpy(spare, &rows[1], sizeof spare);
  rows[23] = blank_row();
  std::memcpy(&rows[0], spare, sizeof spare);
  ++scrolls_;
}

void Console::new_line() {
  if (row_ >= 24) {
    scroll_up();
    row_ = 24;
  } else {
    ++row_;
  }
  column_ = 1;
}

void Console::advance() {
  // The cursor never rests beyond the last column: a full row moves on at
  // once, so an end_line after 40 characters leaves an empty row.
  if (column_ >= width()) {
    new_line();
  } else {
    ++column_;
  }
}

void Console::write_cell(std::uint8_t code) {
  screen_.at(row_, column_) = Cell{code, attribute_};
  advance();
}

void Console::store_char(int row, int column, std::uint8_t code) {
  check(row >= 1 && row <= last_row() && column >= 1 && column <= width());
  screen_.at(row, column) = Cell{code, attribute_};
}

void Console::put_char(std::uint8_t code) {
  switch (code) {
    case 7:
      beep();
      break;
    case 9:
      do {
        write_cell(32);
      } while ((column_ - 1) % 8 != 0);
      break;
    case 10:
    case 13:
      new_line();
      break;
    case 12:
      clear_screen();
      break;
    case 28:
      advance();
      break;
    case 29:
      if (column_ > 1) {
        --column_;
      } else if (row_ > 1) {
        --row_;
        column_ = width();
      }
      break;
    default:
      write_cell(code);
      break;
  }
}

void Console::fit(int length) {
  const int room = width() - column_ + 1;
  if (length > room && column_ != 1) {
    end_line();
  }
}

void Console::print_text(std::string_view text) {
  if (text.empty()) {
    return;
  }
  fit(static_cast<int>(text.size()));
  put_text(text);
}

void Console::put_text(std::string_view text) {
  // The codes put_char acts on rather than stores.
  constexpr std::uint32_t CONTROLS =
      1U << 7 | 1U << 9 | 1U << 10 | 1U << 12 | 1U << 13 | 1U << 28 | 1U << 29;
  const auto acts = [](std::uint8_t code) {
    return code < 32 && (CONTROLS >> code & 1U) != 0;
  };
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size) {
    const auto code = static_cast<std::uint8_t>(text[i]);
    const int room = width() - column_ + 1;
    if (acts(code) || room < 1) {
      put_char(code);
      ++i;
      continue;
    }
    // A run of stored characters up to the end of the row goes in with one
    // loop: a cell at a time through put_char cost most of a screen's
    // drawing under the sanitizers.
    std::size_t end = i + 1;
    const std::size_t last = std::min(size, i + static_cast<std::size_t>(room));
    while (end < last && !acts(static_cast<std::uint8_t>(text[end]))) {
      ++end;
    }
    Cell* out = &screen_.cells[row_ - 1][column_ - 1];
    const std::uint8_t attribute = attribute_;
    for (std::size_t k = i; k < end; ++k) {
      *out++ = Cell{static_cast<std::uint8_t>(text[k]), attribute};
    }
    column_ += static_cast<int>(end - i);
    i = end;
    if (column_ > width()) {
      new_line();
    }
  }
}

void Console::print_number(float value) {
  print_text(number_text(value) + ' ');
}

void Console::print_number(std::int16_t value) {
  print_text(number_text(value) + ' ');
}

void Console::tab_to(int column) {
  const int target = (std::max(column, 1) - 1) % width() + 1;
  if (column_ > target) {
    end_line();
  }
  while (column_ < target) {
    put_char(32);
  }
}

void Console::end_line() {
  new_line();
}

CursorState Console::cursor() const {
  return CursorState{row_, column_, cursor_visible_,
                     insert_shape_ ? 4 : first_line_, last_line_};
}

Key Console::read_key() {
  poll_keyboard();
  if (typeahead_next_ < typeahead_.size()) {
    const Key key = typeahead_[typeahead_next_++];
    if (typeahead_next_ == typeahead_.size()) {
      typeahead_.clear();
      typeahead_next_ = 0;
    }
    return key;
  }
  present();
  for (;;) {
    const Key key = platform_->wait_key();
    if (key == Key::F1) {
      game_length_request_ = true;
      continue;
    }
    return key;
  }
}

void Console::poll_keyboard() {
  while (const auto key = platform_->poll_key()) {
    if (*key == Key::F1) {
      game_length_request_ = true;
    } else {
      typeahead_.push_back(*key);
    }
  }
}

void Console::drop_typeahead() {
  constexpr Key CTRL_C = char_key(3);
  const auto waiting =
      typeahead_.begin() + static_cast<std::ptrdiff_t>(typeahead_next_);
  const bool broke =
      std::find(waiting, typeahead_.end(), CTRL_C) != typeahead_.end();
  typeahead_.clear();
  typeahead_next_ = 0;
  if (broke) {
    typeahead_.push_back(CTRL_C);
  }
}

bool Console::take_game_length_request() {
  const bool pending = game_length_request_;
  game_length_request_ = false;
  return pending;
}

void Console::beep() {
  platform_->beep();
}

TimeOfDay Console::time_of_day() {
  return platform_->time_of_day();
}

void Console::present() {
  platform_->present(frame());
}

Frame Console::frame() const {
  return Frame{screen_, cursor(), border_};
}

void Console::answer_accepted(std::string_view prompt) {
  const std::uint32_t game = answer_digest_ ? answer_digest_(prompt) : 0;
  platform_->answer_accepted(Frame{screen_, cursor(), border_, game});
}

void Console::set_answer_digest(
    std::function<std::uint32_t(std::string_view)> digest) {
  answer_digest_ = std::move(digest);
}

void Console::pause_slice(int milliseconds) {
  present();
  platform_->sleep_ms(milliseconds);
  poll_keyboard();
}

void Console::set_boundary_handler(std::function<void()> handler) {
  boundary_handler_ = std::move(handler);
}

void Console::step_boundary() {
  poll_keyboard();
  if (in_boundary_ || !boundary_handler_) {
    return;
  }
  struct Guard {
    bool& flag;
    explicit Guard(bool& f) : flag(f) { flag = true; }
    ~Guard() { flag = false; }
  } guard(in_boundary_);
  boundary_handler_();
}

void end_program(Console& con) {
  con.end_line();
  con.present();
}

}  // namespace console
