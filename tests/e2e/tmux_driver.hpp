#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;

// One character cell of a tmux pane, as capture-pane reports it.
struct PaneCell {
  std::string glyph = " ";  // the character as UTF-8
  int foreground = -1;      // palette index 0-255, -1 the terminal's default
  int background = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool underline = false;
};

struct PaneScreen {
  int width = 0;
  int height = 0;
  std::vector<std::vector<PaneCell>> cells;  // [line][column], from 0
  int cursor_row = 0;  // counted from 1, as the game counts
  int cursor_column = 0;
  bool cursor_visible = false;

  // Rows and columns count from 1.
  const PaneCell& at(int row, int column) const;
  std::string row_text(int row) const;
  // The row without its trailing blanks.
  std::string row_trimmed(int row) const;
  bool contains(std::string_view text) const;
  // The whole screen as text with the cursor, for failure messages.
  std::string dump() const;
  // The part from (top, left) on, counted from 1 and cut to the pane, with
  // the cursor counted from there.
  PaneScreen area(int top, int left, int area_width, int area_height) const;
};

// The PC colour (0-15) that a palette index shows: ANSI entries 0-15 by
// their meaning (ANSI yellow stands for brown), others by the nearest RGB.
// -1 for the terminal's default colour.
int pc_colour(int palette_index);
// A cell's foreground as a PC colour; on 8-colour terminals bold makes a
// colour bright.
int pc_foreground(const PaneCell& cell);

struct SessionOptions {
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> env;
  int width = 40;
  int height = 25;
  // The TERM the program sees. Its description is copied without "bce":
  // tmux's capture-pane drops backgrounds that were erased with it.
  std::string term = "tmux-256color";
  std::string locale = "C.UTF-8";
  // A fixed time of day (so a fixed galaxy), such as "@2026-12-20 12:34:56",
  // through libfaketime preloaded into the program itself.
  std::optional<std::string> faketime;
  // Run the program under a shell that records its exit status and then
  // `stty -a` of the pane's terminal once it has ended; the pane stays open
  // afterwards, so its cursor and screen show what the program left.
  bool check_terminal_after_exit = false;
  // Keep every byte the program writes, for output().
  bool keep_output = false;
};

// Whether tmux can be used here; tests skip when it cannot.
bool tmux_available();
// Whether libfaketime was found.
bool faketime_available();

// A program running in a detached 40 x 25 pane of its own tmux server.
class TmuxSession {
 public:
  explicit TmuxSession(const std::string& program, SessionOptions options = {});
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Keys by tmux name: "Enter", "BSpace", "Escape", "C-c", "F1", "Home",
  // "C-End", "IC", "DC", "Left", "Tab" ... or plain characters.
  void send_keys(const std::vector<std::string>& keys);
  // Text sent literally, UTF-8 included.
  void send_text(std::string_view text);
  // Bytes sent as they are, whether they make sense or not.
  void send_bytes(std::string_view bytes);
  void resize(int width, int height);
  // Waits until the program has read every byte sent to its terminal, so
  // that what comes next (a resize, say) reaches it after them.
  bool wait_until_input_read(std::chrono::milliseconds timeout = 5s);
  // Sends a signal to the program itself.
  void signal(int signal_number);
  // Closes the pane as a closed terminal window does: its terminal hangs
  // up under the program.
  void kill_pane();

  PaneScreen capture();
  // The bytes the program wrote so far (with keep_output).
  std::string output() const;
  // Polls the pane until the predicate holds or the time runs out; the last
  // capture stays available through last().
  bool wait_for(const std::function<bool(const PaneScreen&)>& predicate,
                std::chrono::milliseconds timeout = 10s);
  bool wait_for_text(std::string_view text,
                     std::chrono::milliseconds timeout = 10s);
  const PaneScreen& last() const { return last_; }

  // The program's exit status once it has ended (128 + n after signal n).
  std::optional<int> wait_for_exit(std::chrono::milliseconds timeout = 10s);
  // `stty -a` of the pane's terminal after the program ended (with
  // check_terminal_after_exit).
  std::string terminal_settings_after_exit(
      std::chrono::milliseconds timeout = 10s);

  pid_t program_pid();
  // Whether the pane shows its alternate screen.
  bool alternate_screen_on();
  // `stty -a` of the pane's terminal as it is now.
  std::string terminal_settings_now();

 private:
  std::string tmux(const std::vector<std::string>& args, bool check = true);
  std::string display(const std::string& format);
  std::string prepare_terminfo(const std::string& term);
  std::optional<int> exit_status_now();

  std::string dir_;
  std::string socket_;
  SessionOptions options_;
  PaneScreen last_;
};

}  // namespace e2e
