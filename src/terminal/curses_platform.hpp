#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "console/platform.hpp"
#include "console/screen.hpp"
#include "terminal/colours.hpp"
#include "terminal/glyphs.hpp"
#include "terminal/layout.hpp"
#include "terminal/painter.hpp"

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
// the screen itself is written by a Painter, never through curses' windows.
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
  void beep() override;

  // Leave curses: cooked mode and echo, the cursor visible in its usual
  // shape, normal colours, the alternate screen left. Safe to call twice.
  void restore();

  ColourDepth colour_depth() const { return depth_; }

 private:
  enum class Shape { NONE, UNDERLINE, BLOCK };

  void bind_common_keys();
  std::string key_name(int code) const;
  std::optional<console::Key> read_key();
  void wait_readable(int timeout_ms);
  void service_signals();
  void on_resized();
  void show();
  void draw_screen_cell(int row, int column);
  void draw_too_small();
  void place_cursor();
  void write_raw(const std::string& bytes);
  bool blocked_by_size() const { return !placement_.fits; }

  int in_fd_ = -1;
  int out_fd_ = -1;
  void* screen_ = nullptr;  // curses' SCREEN
  bool active_ = false;
  bool input_gone_ = false;
  std::unique_ptr<SignalCatcher> signals_;
  ColourDepth depth_ = ColourDepth::NONE;
  GlyphTable glyphs_{};
  // Writes the screen itself: curses would reset the attributes after every
  // refresh, so that each echo had to select its colours again.
  std::unique_ptr<Painter> painter_;
  std::map<int, std::string> own_key_names_;
  std::string
      cursor_shape_sequence_;  // DECSCUSR with a %d, if the terminal has it
  std::string cursor_shape_reset_;

  bool have_frame_ = false;
  console::Screen last_screen_;
  console::CursorState last_cursor_;
  int last_border_ = 0;
  Placement placement_;
  int drawn_lines_ = 0;  // the terminal's size the painter knows
  int drawn_columns_ = 0;
  bool full_redraw_ = true;
  bool message_shown_ = false;
  Shape shown_shape_ = Shape::NONE;
};

}  // namespace terminal
