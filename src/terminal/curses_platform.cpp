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
#include <cwchar>
#include <functional>
#include <memory>
#include <vector>

#include "console/clock.hpp"
#include "terminal/key_decode.hpp"
#include "terminal/signals.hpp"
#include "terminal/terminal_codes.hpp"
#include "terminal/terminfo.hpp"

namespace terminal {
namespace {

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
    // The session's first process (a terminal's or ssh's own program, or
    // a shell without job control and everything it starts) has no one to
    // continue it, and the system discards its stops: there Ctrl-Z stays
    // a key.
    can_suspend_ = getpgrp() != getsid(0);
  }
  if (options.term.empty()) {
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') {
      signals_.reset();
      throw std::runtime_error("TERM is not set");
    }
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
  // Bytes keep their eighth bit: curses assumes so on a terminal whose line
  // carries eight bits, but must be told elsewhere (a pipe). Telling it on
  // a terminal would also switch the keyboard's Meta mode.
  if (isatty(in_fd_) == 0) {
    meta(stdscr, TRUE);
  }
  nodelay(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  set_escdelay(25);
  curs_set(0);
  // The colours are set with the terminal's own strings, never through
  // curses' pairs, and curses itself draws only blanks in the terminal's
  // defaults: its colour tables (start_color) would go unused.
  if (has_colors()) {
    const int colours = terminfo_colours();
    depth_ = colours >= 256  ? ColourDepth::FULL
             : colours >= 16 ? ColourDepth::SIXTEEN
             : colours >= 8  ? ColourDepth::EIGHT
                             : ColourDepth::NONE;
  }
  chars_ = CharDecoder(locale_is_utf8());
  bind_common_keys();
  if (signals_) {
    signals_->set_emergency_reset(
        terminfo_string("sgr0") + terminfo_string("op") +
        terminfo_string("cnorm") + terminfo_string("rmkx") +
        terminfo_string("rmcup") + terminfo_string("Se"));
  }
  TerminalCodes codes = terminal_codes(depth_);
  if (!codes.cursor_address) {
    restore();
    throw std::runtime_error("the terminal cannot place its cursor");
  }
  renderer_ = std::make_unique<FrameRenderer>(
      out_fd_, std::move(codes), depth_,
      glyph_table(locale_is_utf8(), column_width), LINES, COLS);
  drawn_lines_ = LINES;
  drawn_columns_ = COLS;
  // curses is left as its first refresh would leave it, without one: that
  // refresh would compare and clear a blank screen, which the first frame
  // clears anyway. Untouched, stdscr then gives curses nothing to send, and
  // its key reading no reason to refresh.
  leaveok(stdscr, TRUE);
  clearok(stdscr, FALSE);
  clearok(newscr, FALSE);
  clearok(curscr, FALSE);
  untouchwin(stdscr);
  untouchwin(newscr);
}

CursesPlatform::~CursesPlatform() {
  restore();
}

void CursesPlatform::restore() {
  if (!active_) {
    return;
  }
  active_ = false;
  if (renderer_) {
    renderer_->give_back();
  }
  endwin();
  delscreen(as_screen(screen_));
  screen_ = nullptr;
  signals_.reset();
}

void CursesPlatform::bind_common_keys() {
  // Past the codes of the terminal's own extended keys (one for each of its
  // extended strings, a few hundred at most): looking for a free code from
  // KEY_MAX on took a quarter of the start-up.
  // curses numbers those without gaps, so a free first code means a free
  // block: each look costs as much as a walk through all the keys.
  constexpr int OWN_CODES_FROM = KEY_MAX + 1 + 1024;
  int next_code = OWN_CODES_FROM;
  while (code_in_use(next_code)) {
    next_code += 64;
  }
  std::map<std::string, int> codes;
  for (const auto& [sequence, name] : common_key_sequences()) {
    const std::string bytes(sequence);
    if (key_defined(bytes.c_str()) != 0) {
      continue;  // the terminal's description has it (or a clash)
    }
    auto found = codes.find(std::string(name));
    if (found == codes.end()) {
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
  constexpr std::uint8_t SUSPEND = 26;  // Ctrl-Z
  // Bytes one by one, assembled here: curses' own wide-character reading
  // drops whatever follows a malformed sequence, Enter included.
  while (decoded_.empty() ||
         (can_suspend_ && decoded_.front() == console::char_key(SUSPEND))) {
    if (!decoded_.empty()) {
      // The terminal's own suspend key is off in raw mode: Ctrl-Z does
      // its work here, and the keys typed after it wait.
      decoded_.pop_front();
      suspend_asked_ = true;
      service_signals();
      continue;
    }
    const int ch = wgetch(stdscr);
    if (ch == ERR) {
      return std::nullopt;
    }
    if (ch <= 0xff) {
      chars_.push(static_cast<std::uint8_t>(ch),
                  [this](console::Key key) { decoded_.push_back(key); });
      continue;
    }
    if (chars_.cut()) {
      decoded_.push_back(console::Key::OTHER);
    }
    if (ch == KEY_RESIZE) {
      // After a resize of our own curses reports it again: one redraw
      // is enough.
      if (LINES != drawn_lines_ || COLS != drawn_columns_) {
        on_resized();
      }
      continue;
    }
    if (const auto key = decode_key_name(key_name(ch))) {
      decoded_.push_back(*key);
    }
  }
  const console::Key key = decoded_.front();
  decoded_.pop_front();
  return key;
}

bool CursesPlatform::wait_readable(int timeout_ms, bool for_keys, int other) {
  // Asked for no event, the input still reports a hang-up (or the end of a
  // pipe), but not the keys typed meanwhile: those wait for their turn.
  // A negative fd is left out by poll.
  pollfd fds[3] = {{in_fd_, static_cast<short>(for_keys ? POLLIN : 0), 0},
                   {signals_ ? signals_->wake_fd() : -1, POLLIN, 0},
                   {other, POLLIN, 0}};
  if (poll(fds, 3, timeout_ms) <= 0) {
    return false;
  }
  if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    input_gone_ = true;
  }
  return fds[2].revents != 0;
}

void CursesPlatform::service_signals() {
  if (!signals_) {
    return;
  }
  auto pending = signals_->take();
  if (pending.stop_asked || suspend_asked_) {
    stop_and_continue(suspend_asked_);
    suspend_asked_ = false;
    // The stop's own SIGCONT comes after it, and so may a resize.
    const auto after = signals_->take();
    pending.resized = pending.resized || after.resized;
    pending.ending_signal = after.ending_signal;
  } else if (pending.continued && active_) {
    // Stopped by a signal that cannot be caught: who had the terminal
    // meanwhile may have changed its modes and what it shows.
    reset_prog_mode();
    keypad(stdscr, TRUE);
    renderer_->repaint();
  }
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

void CursesPlatform::stop_and_continue(bool whole_group) {
  if (!active_) {
    signals_->stop(whole_group);
    return;
  }
  // The terminal as it was before the game: modes, attributes, cursor,
  // keypad mode, the alternate screen left.
  renderer_->give_back();
  endwin();
  signals_->stop(whole_group);
  // Continued, or never stopped: curses takes the terminal back at its next
  // refresh (modes, alternate screen) and clears it; the screen is then
  // drawn again whole, the line being typed with it.
  wrefresh(stdscr);
  keypad(stdscr, TRUE);
  renderer_->take_back();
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
    wait_readable(-1, true);
  }
}

std::optional<console::Key> CursesPlatform::wait_key_or(int fd) {
  for (;;) {
    service_signals();
    if (const auto key = read_key()) {
      if (!blocked_by_size() || *key == console::char_key(3)) {
        return key;
      }
      continue;
    }
    if (input_gone_) {
      throw Interrupted(SIGHUP);
    }
    if (wait_readable(-1, true, fd)) {
      return std::nullopt;
    }
  }
}

void CursesPlatform::set_title(std::string_view title) {
  // Only printable bytes: a control byte would end the sequence early, and
  // what follows it would reach the terminal as its own command.
  std::string sequence = "\033]2;";
  for (const char c : title) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f) {
      sequence += c;
    }
  }
  sequence += "\033\\";
  std::size_t done = 0;
  while (done < sequence.size()) {
    const ssize_t count =
        write(out_fd_, sequence.data() + done, sequence.size() - done);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      return;  // a title is a nicety
    }
    done += static_cast<std::size_t>(count);
  }
}

std::optional<console::Key> CursesPlatform::poll_key() {
  service_signals();
  while (const auto key = read_key()) {
    if (!blocked_by_size() || *key == console::char_key(3)) {
      return key;
    }
  }
  // The game polls while nobody needs to type (a computer's turn): a
  // terminal gone meanwhile must end it now, not at the next key wait.
  wait_readable(0, false);
  if (input_gone_) {
    throw Interrupted(SIGHUP);
  }
  return std::nullopt;
}

std::optional<double> CursesPlatform::steady_ms() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

console::TimeOfDay CursesPlatform::time_of_day() {
  return console::local_time_of_day();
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
    wait_readable(static_cast<int>(left), false);
    if (input_gone_) {
      throw Interrupted(SIGHUP);
    }
  }
}

void CursesPlatform::beep() {
  if (active_ && beeps_.allow(BeepLimiter::Clock::now())) {
    ::beep();
  }
}

void CursesPlatform::present(const console::Frame& frame) {
  if (active_) {
    renderer_->present(frame);
  }
}

void CursesPlatform::set_panel(FrameRenderer::PanelText text) {
  renderer_->set_panel(std::move(text));
}

void CursesPlatform::refresh_panel() {
  if (active_) {
    renderer_->refresh_panel();
  }
}

void CursesPlatform::on_resized() {
  // curses resized its windows and would clear the screen at its next
  // refresh, perhaps in the middle of a key wait: it does so now, and sends
  // nothing as its screen stays blank.
  clearok(curscr, FALSE);
  wrefresh(stdscr);
  drawn_lines_ = LINES;
  drawn_columns_ = COLS;
  renderer_->resize(LINES, COLS);
}

}  // namespace terminal
