#include "terminal/curses_platform.hpp"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <functional>
#include <memory>
#include <vector>

#include "terminal/key_decode.hpp"
#include "terminal/signals.hpp"
#include "terminal/terminfo.hpp"

namespace terminal {
namespace {

// DECSCUSR shapes: the PC cursor blinks.
constexpr int BLINKING_BLOCK = 1;
constexpr int BLINKING_UNDERLINE = 3;

int column_width(char32_t ch) {
  return wcwidth(static_cast<wchar_t>(ch));
}

bool locale_is_utf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

// Whether curses already knows a key code, from the terminal's description
// or an earlier binding.
bool code_in_use(int code) {
  char* bound = keybound(code, 0);
  const bool used = bound != nullptr || keyname(code) != nullptr;
  std::free(bound);
  return used;
}

SCREEN* as_screen(void* screen) {
  return static_cast<SCREEN*>(screen);
}

// The terminal's control strings, looked up once.
TerminalCodes terminal_codes(ColourDepth depth) {
  TerminalCodes codes;
  const auto with_one = [](const char* name) {
    const std::string capability = terminfo_string(name);
    return capability.empty() ? std::function<std::string(int)>()
                              : [capability](int value) {
                                  return terminfo_with(capability, value);
                                };
  };
  const std::string cup = terminfo_string("cup");
  if (!cup.empty()) {
    codes.cursor_address = [cup](int line, int column) {
      return terminfo_with(cup, line, column);
    };
  }
  codes.cursor_right = with_one("cuf");
  codes.cursor_left = with_one("cub");
  codes.column_address = with_one("hpa");
  if (depth != ColourDepth::NONE) {
    // Looked up ahead: a colour changes at almost every frame.
    std::string setaf = terminfo_string("setaf");
    std::string setab = terminfo_string("setab");
    // The older forms number the colours blue first.
    const bool swapped = setaf.empty() || setab.empty();
    if (swapped) {
      setaf = terminfo_string("setf");
      setab = terminfo_string("setb");
    }
    const int count = std::min(COLORS, 256);
    auto foregrounds = std::make_shared<std::vector<std::string>>();
    auto backgrounds = std::make_shared<std::vector<std::string>>();
    for (int colour = 0; colour < count; ++colour) {
      const int number = swapped && colour < 16
                             ? (colour & 8) | (colour & 2) | (colour & 1) << 2 |
                                   (colour & 4) >> 2
                             : colour;
      foregrounds->push_back(terminfo_with(setaf, number));
      backgrounds->push_back(terminfo_with(setab, number));
    }
    // A colour the terminal does not have selects nothing.
    const auto from_table =
        [](std::shared_ptr<const std::vector<std::string>> table) {
          return [table](int colour) {
            return colour < static_cast<int>(table->size())
                       ? (*table)[static_cast<std::size_t>(colour)]
                       : std::string();
          };
        };
    codes.foreground = from_table(foregrounds);
    codes.background = from_table(backgrounds);
    codes.original_colours = terminfo_string("op");
  }
  codes.carriage_return = terminfo_string("cr");
  codes.cursor_down = terminfo_string("cud1");
  codes.cursor_left_one = terminfo_string("cub1");
  codes.clear_screen = terminfo_string("clear");
  codes.clear_line = terminfo_string("el");
  codes.attributes_off = terminfo_string("sgr0");
  codes.bold = terminfo_string("bold");
  codes.blink = terminfo_string("blink");
  codes.reverse = terminfo_string("rev");
  codes.cursor_invisible = terminfo_string("civis");
  codes.cursor_normal = terminfo_string("cnorm");
  codes.insert_character = terminfo_string("ich1");
  if (codes.insert_character.empty()) {
    codes.insert_character = terminfo_with(terminfo_string("ich"), 1);
  }
  codes.enter_insert = terminfo_string("smir");
  codes.exit_insert = terminfo_string("rmir");
  codes.auto_margins = terminfo_flag("am");
  codes.wrap_deferred = terminfo_flag("xenl");
  codes.move_in_attributes = terminfo_flag("msgr");
  return codes;
}

}  // namespace

Interrupted::Interrupted(int signal)
    : std::runtime_error("ended by signal " + std::to_string(signal)),
      signal_(signal) {}

CursesPlatform::CursesPlatform(const CursesOptions& options)
    : in_fd_(fileno(options.input)), out_fd_(fileno(options.output)) {
  // Our SIGWINCH handler must be in place first: curses then leaves resizes
  // to us instead of installing its own.
  if (options.catch_signals) {
    signals_ = std::make_unique<SignalCatcher>(out_fd_);
  }
  SCREEN* screen =
      newterm(options.term.empty() ? nullptr : options.term.c_str(),
              options.output, options.input);
  if (screen == nullptr) {
    signals_.reset();
    const char* term = std::getenv("TERM");
    throw std::runtime_error(
        "cannot use the terminal type \"" +
        (options.term.empty() ? std::string(term ? term : "") : options.term) +
        "\"");
  }
  screen_ = screen;
  set_term(screen);
  active_ = true;
  if (options.lines > 0 && options.columns > 0) {
    resize_term(options.lines, options.columns);
  }
  raw();  // Ctrl-C is a key (code 3), not a signal
  noecho();
  nonl();  // Enter stays 13; Ctrl-J stays 10
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  set_escdelay(25);
  curs_set(0);
  if (has_colors() && start_color() == OK) {
    // The colours are set with the terminal's own strings, not through
    // curses' pairs; curses only has to know the terminal's defaults are
    // in use.
    use_default_colors();
    depth_ = COLORS >= 256  ? ColourDepth::FULL
             : COLORS >= 16 ? ColourDepth::SIXTEEN
             : COLORS >= 8  ? ColourDepth::EIGHT
                            : ColourDepth::NONE;
  }
  glyphs_ = glyph_table(locale_is_utf8(), column_width);
  cursor_shape_sequence_ = terminfo_string("Ss");
  cursor_shape_reset_ = terminfo_string("Se");
  bind_common_keys();
  if (signals_) {
    signals_->set_emergency_reset(
        terminfo_string("sgr0") + terminfo_string("op") +
        terminfo_string("cnorm") + terminfo_string("rmkx") +
        terminfo_string("rmcup") + cursor_shape_reset_);
  }
  TerminalCodes codes = terminal_codes(depth_);
  if (!codes.cursor_address) {
    restore();
    throw std::runtime_error("the terminal cannot place its cursor");
  }
  painter_ = std::make_unique<Painter>(std::move(codes));
  painter_->resize(LINES, COLS);
  drawn_lines_ = LINES;
  drawn_columns_ = COLS;
  // curses clears the screen at its first refresh; after this one it has
  // nothing more to send, as stdscr stays untouched.
  leaveok(stdscr, TRUE);
  wrefresh(stdscr);
  placement_ = place_screen(LINES, COLS, last_screen_.width);
}

CursesPlatform::~CursesPlatform() {
  restore();
}

void CursesPlatform::restore() {
  if (!active_) {
    return;
  }
  active_ = false;
  if (painter_) {
    painter_->give_back();
    if (shown_shape_ != Shape::NONE) {
      painter_->append(cursor_shape_reset_);
    }
    // A terminal without an alternate screen keeps the game's screen: the
    // shell's next line comes at the bottom, on a blank line.
    painter_->clear_line(LINES - 1);
    // Where curses last left the cursor: should it move from there by a
    // relative motion on its way out, that motion is then right.
    painter_->show_cursor(0, 0);
    write_raw(painter_->take());
  }
  endwin();
  delscreen(as_screen(screen_));
  screen_ = nullptr;
  signals_.reset();
}

void CursesPlatform::bind_common_keys() {
  int next_code = KEY_MAX + 1;
  std::map<std::string, int> codes;
  for (const auto& [sequence, name] : common_key_sequences()) {
    const std::string bytes(sequence);
    if (key_defined(bytes.c_str()) != 0) {
      continue;  // the terminal's description has it (or a clash)
    }
    auto found = codes.find(std::string(name));
    if (found == codes.end()) {
      while (code_in_use(next_code)) {
        ++next_code;
      }
      found = codes.emplace(std::string(name), next_code++).first;
      own_key_names_[found->second] = name;
    }
    define_key(bytes.c_str(), found->second);
  }
}

std::string CursesPlatform::key_name(int code) const {
  if (const auto own = own_key_names_.find(code); own != own_key_names_.end()) {
    return own->second;
  }
  const char* name = keyname(code);
  return name ? name : "";
}

std::optional<console::Key> CursesPlatform::read_key() {
  for (;;) {
    wint_t ch = 0;
    const int result = wget_wch(stdscr, &ch);
    if (result == ERR) {
      return std::nullopt;
    }
    if (result == KEY_CODE_YES) {
      if (ch == KEY_RESIZE) {
        // After a resize of our own curses reports it again: one redraw
        // is enough.
        if (LINES != drawn_lines_ || COLS != drawn_columns_) {
          on_resized();
        }
        continue;
      }
      if (const auto key = decode_key_name(key_name(static_cast<int>(ch)))) {
        return key;
      }
      continue;
    }
    return decode_char(static_cast<char32_t>(ch));
  }
}

void CursesPlatform::wait_readable(int timeout_ms) {
  pollfd fds[2] = {{in_fd_, POLLIN, 0}, {-1, POLLIN, 0}};
  nfds_t count = 1;
  if (signals_) {
    fds[1].fd = signals_->wake_fd();
    count = 2;
  }
  if (poll(fds, count, timeout_ms) > 0 &&
      (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    input_gone_ = true;
  }
}

void CursesPlatform::service_signals() {
  if (!signals_) {
    return;
  }
  const auto pending = signals_->take();
  if (pending.resized) {
    winsize size{};
    if (ioctl(out_fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 &&
        size.ws_col > 0) {
      resizeterm(size.ws_row, size.ws_col);
    }
    on_resized();
  }
  if (pending.ending_signal != 0) {
    throw Interrupted(pending.ending_signal);
  }
}

console::Key CursesPlatform::wait_key() {
  for (;;) {
    service_signals();
    if (const auto key = read_key()) {
      // While the game cannot be seen only Ctrl-C counts.
      if (!blocked_by_size() || *key == console::char_key(3)) {
        return *key;
      }
      continue;
    }
    if (input_gone_) {
      throw Interrupted(SIGHUP);
    }
    wait_readable(-1);
  }
}

std::optional<console::Key> CursesPlatform::poll_key() {
  service_signals();
  while (const auto key = read_key()) {
    if (!blocked_by_size() || *key == console::char_key(3)) {
      return key;
    }
  }
  return std::nullopt;
}

console::TimeOfDay CursesPlatform::time_of_day() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return {local.tm_hour, local.tm_min, local.tm_sec,
          static_cast<int>(now.tv_nsec / 10'000'000)};
}

void CursesPlatform::sleep_ms(int milliseconds) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    service_signals();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - Clock::now())
                          .count();
    if (left <= 0) {
      return;
    }
    pollfd wake = {signals_ ? signals_->wake_fd() : -1, POLLIN, 0};
    poll(&wake, 1, static_cast<int>(left));
  }
}

void CursesPlatform::beep() {
  if (active_) {
    ::beep();
  }
}

void CursesPlatform::present(const console::Frame& frame) {
  if (!active_) {
    return;
  }
  const console::Screen& screen = frame.screen;
  if (!have_frame_ || screen.width != last_screen_.width) {
    placement_ = place_screen(LINES, COLS, screen.width);
    full_redraw_ = true;
  }
  if (frame.border != last_border_) {
    full_redraw_ = true;
  }
  if (full_redraw_ || blocked_by_size()) {
    last_screen_ = screen;
  } else {
    if (!frame.cursor.visible) {
      painter_->hide_cursor();  // before the cells: it must not wander
    }
    for (int row = 0; row < console::SCREEN_ROWS; ++row) {
      for (int column = 0; column < screen.width; ++column) {
        if (screen.cells[row][column] != last_screen_.cells[row][column]) {
          last_screen_.cells[row][column] = screen.cells[row][column];
          draw_screen_cell(row, column);
        }
      }
    }
  }
  last_cursor_ = frame.cursor;
  last_border_ = frame.border;
  have_frame_ = true;
  show();
}

void CursesPlatform::on_resized() {
  // curses resized its windows and would clear the screen at its next
  // refresh, perhaps in the middle of a key wait: it does so now, and sends
  // nothing as its screen stays blank.
  clearok(curscr, FALSE);
  wrefresh(stdscr);
  painter_->resize(LINES, COLS);
  drawn_lines_ = LINES;
  drawn_columns_ = COLS;
  placement_ = place_screen(LINES, COLS, last_screen_.width);
  full_redraw_ = true;
  message_shown_ = false;
  show();
}

void CursesPlatform::show() {
  if (blocked_by_size()) {
    if (!message_shown_) {
      draw_too_small();
      message_shown_ = true;
    }
    return;
  }
  message_shown_ = false;
  if (!have_frame_) {
    return;
  }
  if (full_redraw_) {
    painter_->hide_cursor();
    const CellStyle border = border_style(last_border_, depth_);
    painter_->clear(border);
    for (int line = 0; line < LINES; ++line) {
      for (int column = 0; column < COLS; ++column) {
        const int row = line - placement_.top;
        const int cell = column - placement_.left;
        if (row >= 0 && row < console::SCREEN_ROWS && cell >= 0 &&
            cell < last_screen_.width) {
          draw_screen_cell(row, cell);
        } else {
          painter_->paint(line, column, U' ', border);
        }
      }
    }
    full_redraw_ = false;
  }
  place_cursor();
  write_raw(painter_->take());
}

void CursesPlatform::draw_too_small() {
  painter_->hide_cursor();
  painter_->reset_attributes();
  const CellStyle plain;
  painter_->clear(plain);
  const auto lines = too_small_message(COLS, last_screen_.width);
  for (int i = 0; i < static_cast<int>(lines.size()) && i < LINES; ++i) {
    const std::string& text = lines[static_cast<std::size_t>(i)];
    for (int column = 0;
         column < static_cast<int>(text.size()) && column < COLS; ++column) {
      painter_->paint(
          i, column,
          static_cast<unsigned char>(text[static_cast<std::size_t>(column)]),
          plain);
    }
  }
  write_raw(painter_->take());
}

void CursesPlatform::draw_screen_cell(int row, int column) {
  const console::Cell& cell = last_screen_.cells[row][column];
  const CellStyle style = cell_style(cell.attr, depth_);
  painter_->paint(placement_.top + row, placement_.left + column,
                  style.hidden ? U' ' : glyphs_[cell.code], style);
}

void CursesPlatform::place_cursor() {
  const console::CursorState& cursor = last_cursor_;
  // The cursor appears only once it stands where it belongs; a hidden one
  // is not moved.
  if (cursor.visible) {
    painter_->show_cursor(placement_.top + cursor.row - 1,
                          placement_.left + cursor.column - 1);
  } else {
    painter_->hide_cursor();
  }
  const Shape wanted = !cursor.visible         ? Shape::NONE
                       : cursor.first_line < 6 ? Shape::BLOCK
                                               : Shape::UNDERLINE;
  if (wanted != Shape::NONE && wanted != shown_shape_ &&
      !cursor_shape_sequence_.empty()) {
    const int shape =
        wanted == Shape::BLOCK ? BLINKING_BLOCK : BLINKING_UNDERLINE;
    painter_->append(terminfo_with(cursor_shape_sequence_, shape));
  }
  if (wanted != Shape::NONE) {
    shown_shape_ = wanted;
  }
}

void CursesPlatform::write_raw(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t count =
        write(out_fd_, bytes.data() + done, bytes.size() - done);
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
