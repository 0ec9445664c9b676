#include "terminal/curses_platform.hpp"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>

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
    if (COLORS < 16 && COLOR_PAIRS <= 64) {
      // Eight colours on eight grounds need all 64 pairs, pair 0 included:
      // it becomes the usual 7 on 0.
      assume_default_colors(COLOR_WHITE, COLOR_BLACK);
      pairs_.emplace(Pair{COLOR_WHITE, COLOR_BLACK}, 0);
    } else {
      // Pair 0 keeps the terminal's own colours: the too-small request shows
      // in them, and curses can clear without painting every cell.
      use_default_colors();
    }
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
  curs_set(1);
  endwin();
  if (shown_shape_ != Shape::NONE && !cursor_shape_reset_.empty()) {
    write_raw(cursor_shape_reset_);
  }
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
        on_resized();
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
    for (int line = 0; line < LINES; ++line) {
      for (int column = 0; column < COLS; ++column) {
        const int row = line - placement_.top;
        const int cell = column - placement_.left;
        if (row >= 0 && row < console::SCREEN_ROWS && cell >= 0 &&
            cell < last_screen_.width) {
          draw_screen_cell(row, cell);
        } else {
          draw_cell(line, column, U' ', border_style(last_border_, depth_));
        }
      }
    }
    full_redraw_ = false;
  }
  place_cursor();
}

void CursesPlatform::draw_too_small() {
  curs_set(0);
  leaveok(stdscr, TRUE);
  wattrset(stdscr, A_NORMAL);
  werase(stdscr);
  const auto lines = too_small_message(COLS, last_screen_.width);
  for (int i = 0; i < static_cast<int>(lines.size()) && i < LINES; ++i) {
    mvwaddnstr(stdscr, i, 0, lines[i].c_str(), COLS);
  }
  wrefresh(stdscr);
}

void CursesPlatform::draw_cell(int line,
                               int column,
                               char32_t glyph,
                               const CellStyle& style) {
  const wchar_t text[2] = {style.hidden ? L' ' : static_cast<wchar_t>(glyph),
                           L'\0'};
  attr_t attributes = A_NORMAL;
  if (style.bold) {
    attributes |= A_BOLD;
  }
  if (style.blink) {
    attributes |= A_BLINK;
  }
  if (style.reverse) {
    attributes |= A_REVERSE;
  }
  cchar_t cell{};
  setcchar(&cell, text, attributes, pair_for(style), nullptr);
  // The bottom-right cell reports an error (the cursor cannot move on) but
  // is drawn all the same.
  mvwadd_wch(stdscr, line, column, &cell);
}

void CursesPlatform::draw_screen_cell(int row, int column) {
  const console::Cell& cell = last_screen_.cells[row][column];
  draw_cell(placement_.top + row, placement_.left + column, glyphs_[cell.code],
            cell_style(cell.attr, depth_));
}

short CursesPlatform::pair_for(const CellStyle& style) {
  if (depth_ == ColourDepth::NONE || style.foreground < 0) {
    return 0;
  }
  const Pair key{style.foreground, style.background};
  if (const auto found = pairs_.find(key); found != pairs_.end()) {
    return found->second;
  }
  const int number = next_pair_++;
  if (number >= COLOR_PAIRS || number > SHRT_MAX) {
    return 0;  // out of pairs: the terminal's own colours
  }
  const auto pair = static_cast<short>(number);
  init_pair(pair, static_cast<short>(style.foreground),
            static_cast<short>(style.background));
  pairs_.emplace(key, pair);
  return pair;
}

void CursesPlatform::place_cursor() {
  const console::CursorState& cursor = last_cursor_;
  // The cursor appears only once it stands where it belongs.
  if (cursor.visible) {
    leaveok(stdscr, FALSE);
    wmove(stdscr, placement_.top + cursor.row - 1,
          placement_.left + cursor.column - 1);
    wrefresh(stdscr);
    curs_set(1);
  } else {
    // No cursor motion for a hidden cursor.
    curs_set(0);
    leaveok(stdscr, TRUE);
    wrefresh(stdscr);
  }
  const Shape wanted = !cursor.visible         ? Shape::NONE
                       : cursor.first_line < 6 ? Shape::BLOCK
                                               : Shape::UNDERLINE;
  if (wanted != Shape::NONE && wanted != shown_shape_ &&
      !cursor_shape_sequence_.empty()) {
    const int shape =
        wanted == Shape::BLOCK ? BLINKING_BLOCK : BLINKING_UNDERLINE;
    write_raw(terminfo_with(cursor_shape_sequence_, shape));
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
