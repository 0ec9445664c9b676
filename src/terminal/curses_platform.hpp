#pragma once

#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "console/platform.hpp"
#include "console/screen.hpp"
#include "terminal/beeps.hpp"
#include "terminal/colours.hpp"
#include "terminal/frame_renderer.hpp"
#include "terminal/key_decode.hpp"

namespace terminal {

// An ending signal (SIGTERM, SIGHUP, SIGINT) or a terminal that went away,
// seen by the front end at its next call. The terminal is restored by the
// time main has unwound to it.
class Interrupted : public std::runtime_error {
 public:
  explicit Interrupted(int signal);
  int signal() const { return signal_; }

 private:
  int signal_;
};

class SignalCatcher;

struct CursesOptions {
  std::FILE* input = stdin;
  std::FILE* output = stdout;
  // The terminal type; TERM when empty.
  std::string term;
  // Catch SIGTERM, SIGHUP, SIGINT and SIGWINCH (the program does; tests and
  // benchmarks that draw into a pipe do not).
  bool catch_signals = true;
  // A fixed size instead of the one the terminal reports (0: as reported).
  int lines = 0;
  int columns = 0;
};

// The console's screen, keyboard and clock on a real terminal. ncursesw sets
// the terminal's modes, decodes the keys and looks up the control strings;
// the screen itself is written by a FrameRenderer, never through curses'
// windows.
// Constructing it takes over the terminal (raw keys, no echo, the alternate
// screen); restore() or the destructor gives it back as it was.
// curses has one terminal per process, so there is one of these at a time.
class CursesPlatform : public console::Platform {
 public:
  explicit CursesPlatform(const CursesOptions& options = {});
  ~CursesPlatform() override;
  CursesPlatform(const CursesPlatform&) = delete;
  CursesPlatform& operator=(const CursesPlatform&) = delete;

  void present(const console::Frame& frame) override;
  console::Key wait_key() override;
  std::optional<console::Key> poll_key() override;
  console::TimeOfDay time_of_day() override;
  void sleep_ms(int milliseconds) override;
  std::optional<double> steady_ms() override;
  void beep() override;

  // The next key, or nullopt as soon as `fd` is readable: for a program
  // that waits on the keyboard and on one other source, never waking while
  // neither has anything.
  std::optional<console::Key> wait_key_or(int fd);
  // The terminal window's title (OSC 2), outside the game's screen.
  void set_title(std::string_view title);
  // A panel beside or below the game's screen where the terminal has room
  // (FrameRenderer::set_panel), and its text changed.
  void set_panel(FrameRenderer::PanelText text);
  void refresh_panel();
  bool panel_shown() const { return renderer_->panel_shown(); }

  // Leave curses: cooked mode and echo, the cursor visible in its usual
  // shape, normal colours, the alternate screen left. Safe to call twice.
  void restore();

  ColourDepth colour_depth() const { return depth_; }

 private:
  void bind_common_keys();
  std::string key_name(int code) const;
  std::optional<console::Key> read_key();
  // Until a signal, the time-out, with for_keys a key, or `other` is
  // readable (then true); notes a terminal that went away.
  bool wait_readable(int timeout_ms, bool for_keys, int other = -1);
  void service_signals();
  void stop_and_continue(bool whole_group);
  void on_resized();
  bool blocked_by_size() const { return !renderer_->fits(); }

  int in_fd_ = -1;
  int out_fd_ = -1;
  void* screen_ = nullptr;  // curses' SCREEN
  bool active_ = false;
  bool input_gone_ = false;
  // Ctrl-Z stops the game where a shell's job control can continue it.
  bool can_suspend_ = false;
  bool suspend_asked_ = false;
  std::unique_ptr<SignalCatcher> signals_;
  ColourDepth depth_ = ColourDepth::NONE;
  // Writes the screen itself: curses would reset the attributes after every
  // refresh, so that each echo had to select its colours again.
  std::unique_ptr<FrameRenderer> renderer_;
  std::map<int, std::string> own_key_names_;
  CharDecoder chars_{false};
  BeepLimiter beeps_;
  std::deque<console::Key> decoded_;  // read but not yet handed out
  int drawn_lines_ = 0;               // the terminal's size the renderer knows
  int drawn_columns_ = 0;
};

}  // namespace terminal
