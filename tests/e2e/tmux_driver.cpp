/*
 * Runs a program in the single pane of a private tmux server and reads its screen back as cells
 * with glyphs, colours and cursor. The constructor makes a temporary folder, writes the server's
 * configuration there and starts the session; the destructor stops the server before deleting the
 * folder. Requests to tmux are separate short client processes started by run(), so nothing is
 * pushed back and the waiting methods poll until a deadline. capture() turns tmux's escape
 * sequences into a PaneScreen, and wait_for() and wait_for_exit() keep such a screen in last_ for
 * the caller to examine. Rows and columns count from 1 throughout, while tmux counts from 0.
 */
#include "tmux_driver.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace e2e {
namespace {

namespace fs = std::filesystem;

// The sanitizers' builds run several times slower, more so on a busy
// machine: they wait longer for the same screens.
std::chrono::milliseconds scaled(std::chrono::milliseconds timeout) {
  // Applied only where a deadline is computed. A method that hands its timeout on to another wait
  // passes it unscaled, or the factor would count twice.
  return timeout * NOVAROUTE_E2E_TIME_SCALE;
}

struct RunResult {
  // Stays -1 when the program could not be started, and is -1 again when a signal ended it, so 0
  // means a normal, successful exit.
  int status = -1;
  std::string output;
};

// Runs a program without a shell and collects its standard output.
RunResult run(const std::vector<std::string>& argv,
              const std::string& input = {}) {
  int out_pipe[2];
  int in_pipe[2];
  // Close-on-exec, so that a tmux server forked from the client does not
  // hold the pipes open.
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(in_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copies made by dup2 lose the close-on-exec flag: the child keeps descriptors 0 and 1, and
  // the four pipe ends close when it starts.
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  std::vector<char*> args;
  for (const auto& arg : argv) {
    // posix_spawnp wants writable pointers but leaves the strings alone. They point into argv,
    // which outlives the call.
    args.push_back(const_cast<char*>(arg.c_str()));
  }
  args.push_back(nullptr);
  pid_t pid = 0;
  // The error comes back as the return value. A name without a slash, such as "stty", is looked up
  // in PATH.
  const int error =
      posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent has to give up the child's ends: while it held the output pipe's write end itself,
  // the read loop below would never see the end.
  close(in_pipe[0]);
  close(out_pipe[1]);
  RunResult result;
  if (error != 0) {
    close(in_pipe[1]);
    close(out_pipe[0]);
    return result;
  }
  if (!input.empty()) {
    [[maybe_unused]] const auto written =
        write(in_pipe[1], input.data(), input.size());
  }
  // Closed even when there was no input, so that a child reading its standard input meets the end
  // instead of waiting.
  close(in_pipe[1]);
  std::array<char, 4096> buffer{};
  ssize_t count = 0;
  // Read to the end before waitpid: a child with more output than the pipe holds would block in
  // write and never exit.
  while ((count = read(out_pipe[0], buffer.data(), buffer.size())) > 0) {
    result.output.append(buffer.data(), static_cast<std::size_t>(count));
  }
  close(out_pipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string trim_newline(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
    text.pop_back();
  }
  return text;
}

// Keeps empty fields, the last one included, since callers count on positions: "1,,9" gives "1",
// "" and "9", and "a," gives "a" and "". An empty text gives no parts at all.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream stream(text);
  while (std::getline(stream, part, separator)) {
    parts.push_back(part);
  }
  // getline reports nothing after a final separator, so that empty field is added here.
  if (!text.empty() && text.back() == separator) {
    parts.emplace_back();
  }
  return parts;
}

// The whole text must be a number: an empty tmux field or "12x" gives nothing, which callers can
// tell from a real 0.
std::optional<int> to_int(const std::string& text) {
  if (text.empty()) {
    return std::nullopt;
  }
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0') {
    return std::nullopt;
  }
  return static_cast<int>(value);
}

// The SGR parameters of one escape sequence applied to a cell's attributes.
void apply_sgr(const std::string& parameters, PaneCell& pen) {
  std::vector<int> values;
  for (const auto& part : split(parameters, ';')) {
    // Colon sub-parameters (38:5:n) are read like semicolons.
    for (const auto& piece : split(part, ':')) {
      // An omitted parameter counts as 0, so ";1" is a reset followed by bold.
      values.push_back(piece.empty() ? 0 : std::atoi(piece.c_str()));
    }
  }
  // A bare "ESC [ m" has no parameters and means reset.
  if (values.empty()) {
    values.push_back(0);
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    const int v = values[i];
    if (v == 0) {
      pen = PaneCell{};
    } else if (v == 1) {
      pen.bold = true;
    } else if (v == 4) {
      pen.underline = true;
    } else if (v == 5 || v == 6) {
      pen.blink = true;
    } else if (v == 7) {
      pen.reverse = true;
    } else if (v == 22) {
      pen.bold = false;
    } else if (v == 24) {
      pen.underline = false;
    } else if (v == 25) {
      pen.blink = false;
    } else if (v == 27) {
      pen.reverse = false;
    } else if (v >= 30 && v <= 37) {
      pen.foreground = v - 30;
    } else if (v == 39) {
      pen.foreground = -1;
    } else if (v >= 40 && v <= 47) {
      pen.background = v - 40;
    } else if (v == 49) {
      pen.background = -1;
    } else if (v >= 90 && v <= 97) {
      // The bright colours follow the eight normal ones in the palette: 91 becomes 9, as 31
      // becomes 1.
      pen.foreground = v - 90 + 8;
    } else if (v >= 100 && v <= 107) {
      pen.background = v - 100 + 8;
    } else if ((v == 38 || v == 48) && i + 1 < values.size()) {
      int colour = -1;
      // In 38;5;208 the colour is 208. Stepping over both values keeps the 5 from being read as
      // blink.
      if (values[i + 1] == 5 && i + 2 < values.size()) {
        colour = values[i + 2];
        i += 2;
      } else if (values[i + 1] == 2 && i + 4 < values.size()) {
        // The components must be stepped over too, or a red of 1 would switch bold on. The colour
        // itself becomes -1, as after 39 or 49.
        i += 4;  // direct colour: not used by the game
      }
      (v == 38 ? pen.foreground : pen.background) = colour;
    }
  }
}

// Parses `capture-pane -p -e -N` output. The attributes carry over from one
// line to the next, as tmux writes only the changes.
std::vector<std::vector<PaneCell>> parse_capture(const std::string& text,
                                                 int width,
                                                 int height) {
  std::vector<std::vector<PaneCell>> cells;
  // The pen lives outside the loop and is not reset at a newline; each character copies it as it
  // stands at that point.
  PaneCell pen;
  std::vector<PaneCell> line;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n') {
      cells.push_back(line);
      line.clear();
      ++i;
    } else if (byte == 0x1b && i + 1 < text.size() && text[i + 1] == '[') {
      // A control sequence runs up to its first byte from 0x40 to 0x7e. Only those ending in "m"
      // change the pen; others are dropped without making a cell.
      std::size_t end = i + 2;
      while (end < text.size() && !(text[end] >= 0x40 && text[end] <= 0x7e)) {
        ++end;
      }
      if (end < text.size() && text[end] == 'm') {
        apply_sgr(text.substr(i + 2, end - i - 2), pen);
      }
      i = end + 1;
    } else if (byte == 0x1b && i + 1 < text.size() && text[i + 1] == ']') {
      // An operating system command ends with BEL, one byte, or with ESC and a backslash, two
      // bytes. Without an end, the rest of the text is skipped.
      std::size_t end = text.find_first_of("\a\x1b", i + 2);
      i = end == std::string::npos ? text.size()
                                   : end + (text[end] == '\a' ? 1 : 2);
    } else if (byte == 0x1b) {
      i += 2;
    } else {
      // The first byte of a UTF-8 character gives its length: 0xe2, which starts the block
      // characters, means three bytes. One character makes one cell, however wide it is drawn.
      std::size_t length = byte < 0x80   ? 1
                           : byte < 0xe0 ? 2
                           : byte < 0xf0 ? 3
                                         : 4;
      PaneCell cell = pen;
      cell.glyph = text.substr(i, length);
      line.push_back(cell);
      i += length;
    }
  }
  if (!line.empty()) {
    cells.push_back(line);
  }
  // Forces the grid to the size tmux reported, so every position inside the pane can be read even
  // if the capture came back short or empty.
  cells.resize(static_cast<std::size_t>(height));
  for (auto& row : cells) {
    row.resize(static_cast<std::size_t>(width));
  }
  return cells;
}

}  // namespace

// Positions start at 1, and one outside the grid throws std::out_of_range instead of reading past
// the row.
const PaneCell& PaneScreen::at(int row, int column) const {
  return cells.at(static_cast<std::size_t>(row - 1))
      .at(static_cast<std::size_t>(column - 1));
}

// The result is bytes, not columns: an offset found in it equals a column only while the glyphs
// before it are ASCII.
std::string PaneScreen::row_text(int row) const {
  std::string text;
  for (const auto& cell : cells.at(static_cast<std::size_t>(row - 1))) {
    text += cell.glyph;
  }
  return text;
}

std::string PaneScreen::row_trimmed(int row) const {
  std::string text = row_text(row);
  while (!text.empty() && text.back() == ' ') {
    text.pop_back();
  }
  return text;
}

// Looks within single rows, so a text that the pane wrapped onto the next row is not found.
bool PaneScreen::contains(std::string_view text) const {
  for (int row = 1; row <= height; ++row) {
    if (row_text(row).find(text) != std::string::npos) {
      return true;
    }
  }
  return false;
}

std::string PaneScreen::dump() const {
  std::ostringstream out;
  out << width << " x " << height << ", cursor at row " << cursor_row
      << ", column " << cursor_column
      << (cursor_visible ? " (visible)" : " (hidden)") << "\n";
  for (int row = 1; row <= height; ++row) {
    // The bar marks the right edge, which makes trailing blanks visible in a failure message.
    out << row_text(row) << "|\n";
  }
  return out.str();
}

PaneScreen PaneScreen::area(int top,
                            int left,
                            int area_width,
                            int area_height) const {
  PaneScreen part;
  // Clipped to the screen: 40 columns asked from column 61 of an 80-column screen give 20, and a
  // start beyond the edge gives none. The start itself must be at least 1.
  part.width = std::max(0, std::min(area_width, width - left + 1));
  part.height = std::max(0, std::min(area_height, height - top + 1));
  for (int row = top; row < top + part.height; ++row) {
    const auto& line = cells.at(static_cast<std::size_t>(row - 1));
    part.cells.emplace_back(line.begin() + (left - 1),
                            line.begin() + (left - 1 + part.width));
  }
  // The cursor is counted from the area's corner and may lie outside it, even at zero or below.
  part.cursor_row = cursor_row - top + 1;
  part.cursor_column = cursor_column - left + 1;
  part.cursor_visible = cursor_visible;
  return part;
}

// Maps a terminal palette index to one of the PC's 16 colours, so that screens from terminals with
// different palettes can be compared. The default colour, -1, stays -1; the first 16 use a table
// (red, 1, becomes 4), and the rest go to the nearest PC colour.
int pc_colour(int palette_index) {
  if (palette_index < 0) {
    return -1;
  }
  // ANSI order puts red before blue; ANSI yellow is the PC's brown.
  constexpr std::array<int, 16> ANSI_TO_PC = {0, 4,  2,  6,  1, 5,  3,  7,
                                              8, 12, 10, 14, 9, 13, 11, 15};
  if (palette_index < 16) {
    return ANSI_TO_PC[static_cast<std::size_t>(palette_index)];
  }
  int red = 0;
  int green = 0;
  int blue = 0;
  if (palette_index < 232) {
    constexpr std::array<int, 6> LEVELS = {0, 95, 135, 175, 215, 255};
    // The 6 x 6 x 6 cube holds 36 x red + 6 x green + blue. Index 130 is 114 in the cube, so
    // levels 3, 1 and 0: (175, 95, 0), nearest to brown, 6.
    const int cube = palette_index - 16;
    red = LEVELS[static_cast<std::size_t>(cube / 36)];
    green = LEVELS[static_cast<std::size_t>(cube / 6 % 6)];
    blue = LEVELS[static_cast<std::size_t>(cube % 6)];
  } else {
    // The last 24 entries are a grey ramp: 248 gives 168 for each component, nearest to light
    // grey, 7.
    red = green = blue = 8 + 10 * (palette_index - 232);
  }
  constexpr std::array<std::array<int, 3>, 16> PC = {{
      {0, 0, 0},
      {0, 0, 170},
      {0, 170, 0},
      {0, 170, 170},
      {170, 0, 0},
      {170, 0, 170},
      {170, 85, 0},
      {170, 170, 170},
      {85, 85, 85},
      {85, 85, 255},
      {85, 255, 85},
      {85, 255, 255},
      {255, 85, 85},
      {255, 85, 255},
      {255, 255, 85},
      {255, 255, 255},
  }};
  int best = 0;
  int best_distance = 1 << 30;
  for (int colour = 0; colour < 16; ++colour) {
    const auto& rgb = PC[static_cast<std::size_t>(colour)];
    const int distance = (rgb[0] - red) * (rgb[0] - red) +
                         (rgb[1] - green) * (rgb[1] - green) +
                         (rgb[2] - blue) * (rgb[2] - blue);
    // Strictly less, so of two equally near colours the lower number wins.
    if (distance < best_distance) {
      best = colour;
      best_distance = distance;
    }
  }
  return best;
}

// Bold brightens the eight basic colours, as on a PC: bold ANSI yellow, 3, is brown, 6, and
// becomes 14. An extended index that merely maps to a dark colour, such as 130, is not brightened.
int pc_foreground(const PaneCell& cell) {
  const int colour = pc_colour(cell.foreground);
  if (colour >= 0 && colour < 8 && cell.bold && cell.foreground < 8) {
    return colour + 8;
  }
  return colour;
}

bool tmux_available() {
  // The length is tested first, so that no program is started when no path was configured.
  return std::strlen(NOVAROUTE_TMUX) > 0 &&
         run({NOVAROUTE_TMUX, "-V"}).status == 0;
}

bool faketime_available() {
  return std::strlen(NOVAROUTE_FAKETIME_LIB) > 0 &&
         fs::exists(NOVAROUTE_FAKETIME_LIB);
}

TmuxSession::TmuxSession(const std::string& program, SessionOptions options)
    : options_(std::move(options)) {
  std::string pattern =
      (fs::temp_directory_path() / "novaroute-e2e-XXXXXX").string();
  // mkdtemp writes the final name over the X's in the string itself.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a temporary directory");
  }
  dir_ = pattern;
  // A socket of its own gives each session a separate server, apart from other sessions and from a
  // tmux the user is running.
  socket_ = dir_ + "/tmux.socket";
  {
    std::ofstream config(dir_ + "/tmux.conf");
    // Without a status line the pane has the window's full height. remain-on-exit keeps the last
    // screen and the exit status readable, and with no history a resize cannot pull old lines back
    // into view.
    config << "set -g status off\n"
              "set -sg escape-time 0\n"
              "set -g remain-on-exit on\n"
              "set -g history-limit 0\n";
  }
  // The variables are set through env because tmux puts its own TERM and TMUX into the pane's
  // environment.
  std::vector<std::string> command = {"/usr/bin/env", "-u", "TMUX",
                                      "TERM=" + options_.term};
  const std::string terminfo = prepare_terminfo(options_.term);
  if (!terminfo.empty()) {
    command.push_back("TERMINFO=" + terminfo);
  }
  command.push_back("LC_ALL=" + options_.locale);
  if (options_.faketime) {
    command.push_back(std::string("LD_PRELOAD=") + NOVAROUTE_FAKETIME_LIB);
    command.push_back("FAKETIME=" + *options_.faketime);
    // Each process's clock starts at that time as the process starts. One
    // clock for the shell and the game (FAKETIME_DONT_RESET) ran on while
    // a busy machine was slow to start the game, whose galaxy then came
    // from the next second.
    // A sanitizer build must accept a library preloaded before its runtime.
    command.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
  }
  // Each session keeps its games apart, unless a test names the folder.
  command.push_back("XDG_STATE_HOME=" + dir_ + "/state");
  // Placed last because env lets a later assignment win: a test can replace TERM, even with an
  // empty value, or XDG_STATE_HOME.
  for (const auto& [name, value] : options_.env) {
    command.push_back(name + "=" + value);
  }
  command.push_back(program);
  command.insert(command.end(), options_.args.begin(), options_.args.end());
  if (options_.check_terminal_after_exit) {
    // "$@" is the whole env command. The status is renamed into place only after stty has written
    // its file, so once "status" exists both are complete. The sleep keeps the pane's terminal
    // open.
    const std::string script = "\"$@\"; echo $? > '" + dir_ +
                               "/status.tmp'; stty -a > '" + dir_ +
                               "/stty' 2>&1; mv '" + dir_ + "/status.tmp' '" +
                               dir_ + "/status'; exec sleep infinity";
    // The word after the script becomes $0, which leaves the env command as "$@".
    command.insert(command.begin(), {"/bin/sh", "-c", script, "sh"});
  }
  std::vector<std::string> args = {
      "new-session", "-d",
      "-s",          "main",
      "-x",          std::to_string(options_.width),
      "-y",          std::to_string(options_.height),
      "--"};
  args.insert(args.end(), command.begin(), command.end());
  tmux(args);
  // Without an open pipe the last output before an exit can be lost.
  tmux({"pipe-pane", "-t", "main",
        options_.keep_output ? "cat > '" + dir_ + "/output'"
                             : "cat > /dev/null"},
       false);
}

std::string TmuxSession::output() const {
  // The raw bytes the program wrote, escape sequences included. The file exists only with
  // keep_output; otherwise the result is empty.
  std::ifstream in(dir_ + "/output", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TmuxSession::~TmuxSession() {
  // Unchecked, as the server may already have gone. The removal below reports through an error
  // code because a destructor must not throw.
  tmux({"kill-server"}, false);
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

std::string TmuxSession::tmux(const std::vector<std::string>& args,
                              bool check) {
  std::vector<std::string> argv = {NOVAROUTE_TMUX, "-S", socket_, "-f",
                                   dir_ + "/tmux.conf"};
  argv.insert(argv.end(), args.begin(), args.end());
  const RunResult result = run(argv);
  if (check && result.status != 0) {
    throw std::runtime_error("tmux " + args.front() + " failed");
  }
  return result.output;
}

std::string TmuxSession::display(const std::string& format) {
  return trim_newline(tmux({"display-message", "-p", "-t", "main", format}));
}

// Makes a copy of the terminal's description without "bce", the promise that erased cells take the
// current background. An empty result means the installed description serves: the terminal is
// unknown or has no such entry.
std::string TmuxSession::prepare_terminfo(const std::string& term) {
  const RunResult description =
      run({NOVAROUTE_INFOCMP, "-x", "-1", term.c_str()});
  if (description.status != 0) {
    return {};
  }
  std::string filtered;
  bool had_bce = false;
  // With -1 infocmp prints one capability per line, so a whole line can be dropped without
  // touching its neighbours.
  for (const auto& line : split(description.output, '\n')) {
    if (line.find_first_not_of(" \t") != std::string::npos &&
        line.substr(line.find_first_not_of(" \t")) == "bce,") {
      had_bce = true;
      continue;
    }
    filtered += line + "\n";
  }
  if (!had_bce) {
    return {};
  }
  const std::string source = dir_ + "/terminfo.src";
  // The temporary stream closes at the end of this statement, so the source is completely written
  // before tic reads it.
  std::ofstream(source) << filtered;
  const std::string target = dir_ + "/terminfo";
  run({NOVAROUTE_TIC, "-x", "-o", target, source});
  return target;
}

// Takes tmux's key names, such as "C-c" or "Enter"; use send_text() for text that must not be read
// as a name.
void TmuxSession::send_keys(const std::vector<std::string>& keys) {
  std::vector<std::string> args = {"send-keys", "-t", "main"};
  args.insert(args.end(), keys.begin(), keys.end());
  tmux(args);
}

void TmuxSession::send_text(std::string_view text) {
  // With -l the word "Enter" types five letters, and "--" allows a text that starts with a dash.
  tmux({"send-keys", "-t", "main", "-l", "--", std::string(text)});
}

void TmuxSession::send_bytes(std::string_view bytes) {
  std::vector<std::string> args = {"send-keys", "-t", "main", "-H"};
  for (const char byte : bytes) {
    char hex[3];
    // The cast keeps a byte from 0x80 up from being sign-extended: 0xe9 must print as "e9" to fit
    // the two digits and the terminating zero.
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(byte));
    args.emplace_back(hex);
  }
  tmux(args);
}

void TmuxSession::resize(int width, int height) {
  tmux({"resize-window", "-t", "main", "-x", std::to_string(width), "-y",
        std::to_string(height)});
}

bool TmuxSession::wait_until_input_read(std::chrono::milliseconds timeout) {
  const std::string tty = display("#{pane_tty}");
  // O_NOCTTY keeps the pane's terminal from becoming the test's controlling terminal.
  const int fd = open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    return false;
  }
  // tmux writes what send-keys gave it from its own loop: an empty queue
  // counts once it has stayed empty for a few polls.
  const auto deadline = std::chrono::steady_clock::now() + scaled(timeout);
  int empty_polls = 0;
  while (empty_polls < 5 && std::chrono::steady_clock::now() < deadline) {
    int waiting = 0;
    if (ioctl(fd, FIONREAD, &waiting) != 0) {
      break;
    }
    // Any waiting byte starts the count again; five empty polls take about 50 ms.
    empty_polls = waiting == 0 ? empty_polls + 1 : 0;
    std::this_thread::sleep_for(10ms);
  }
  close(fd);
  return empty_polls >= 5;
}

// env replaces itself with the program and keeps its process id, so the pane's process is the
// program unless the status-keeping shell stands in between.
pid_t TmuxSession::program_pid() {
  const auto pane = to_int(display("#{pane_pid}"));
  if (!pane) {
    return -1;
  }
  if (!options_.check_terminal_after_exit) {
    return *pane;
  }
  // The program is the shell's only child.
  std::ifstream children("/proc/" + std::to_string(*pane) + "/task/" +
                         std::to_string(*pane) + "/children");
  // Remains -1 if the list is empty or cannot be read.
  pid_t child = -1;
  children >> child;
  return child;
}

bool TmuxSession::alternate_screen_on() {
  return display("#{alternate_on}") == "1";
}

std::string TmuxSession::terminal_settings_now() {
  const std::string tty = display("#{pane_tty}");
  // stty asks the pane's terminal from outside, so the modes can be read while the program runs or
  // is stopped.
  return run({"stty", "-a", "-F", tty}).output;
}

void TmuxSession::signal(int signal_number) {
  const pid_t pid = program_pid();
  // The test matters: kill() with -1 would signal every process the user may signal.
  if (pid > 0) {
    kill(pid, signal_number);
  }
}

void TmuxSession::kill_pane() {
  tmux({"kill-pane", "-t", "main"});
}

PaneScreen TmuxSession::capture() {
  // The cursor and the cells come from two calls: a cursor that moved in
  // between would stand beside cells it never saw (at a prompt whose answer
  // is already echoed, say). Taken again until the cursor held still.
  const std::string format =
      "#{pane_width},#{pane_height},#{cursor_x},#{cursor_y},#{cursor_flag}";
  std::string before = display(format);
  std::string text;
  for (int attempt = 0; attempt < 20; ++attempt) {
    // -e keeps colours and attributes as escape sequences, and -N keeps trailing spaces, whose
    // background matters.
    text = tmux({"capture-pane", "-p", "-e", "-N", "-t", "main"}, false);
    std::string after = display(format);
    if (after == before) {
      break;
    }
    // The newer reading becomes the one to match. After 20 rounds the latest pair is used even if
    // the cursor is still moving.
    before = std::move(after);
  }
  PaneScreen screen;
  const auto geometry = split(before, ',');
  // Anything but five fields means that tmux gave no usable answer, and the screen keeps its
  // initial values.
  if (geometry.size() == 5) {
    screen.width = to_int(geometry[0]).value_or(0);
    screen.height = to_int(geometry[1]).value_or(0);
    screen.cursor_column = to_int(geometry[2]).value_or(0) + 1;
    screen.cursor_row = to_int(geometry[3]).value_or(0) + 1;
    screen.cursor_visible = geometry[4] == "1";
  }
  screen.cells = parse_capture(text, screen.width, screen.height);
  return screen;
}

bool TmuxSession::wait_for(
    const std::function<bool(const PaneScreen&)>& predicate,
    std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + scaled(timeout);
  for (;;) {
    // Stored before the test, so last() is the very screen that passed or, after a timeout, the
    // last one that failed.
    last_ = capture();
    if (predicate(last_)) {
      return true;
    }
    // Checked after the predicate, so even a zero timeout looks at the screen once.
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(10ms);  // a polling interval
  }
}

bool TmuxSession::wait_for_text(std::string_view text,
                                std::chrono::milliseconds timeout) {
  return wait_for(
      [text](const PaneScreen& screen) { return screen.contains(text); },
      timeout);
}

std::optional<int> TmuxSession::exit_status_now() {
  // Here the pane's own process is the shell, which goes on sleeping, so the program's end shows
  // only in the status file.
  if (options_.check_terminal_after_exit) {
    std::ifstream status(dir_ + "/status");
    int value = 0;
    if (status >> value) {
      return value;
    }
    return std::nullopt;
  }
  const auto fields = split(
      display("#{pane_dead},#{pane_dead_status},#{pane_dead_signal}"), ',');
  if (fields.empty() || fields[0] != "1") {
    return std::nullopt;
  }
  if (fields.size() > 1) {
    if (const auto status = to_int(fields[1])) {
      return *status;
    }
  }
  if (fields.size() > 2) {
    if (const auto signal_number = to_int(fields[2])) {
      // A death by signal is reported as a shell would: "1,,9" has no exit status and gives 137.
      return 128 + *signal_number;
    }
  }
  // tmux now and then misses the end of its child: remind it.
  if (const auto server = to_int(display("#{pid}"))) {
    kill(*server, SIGCHLD);
  }
  return std::nullopt;
}

std::optional<int> TmuxSession::wait_for_exit(
    std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + scaled(timeout);
  for (;;) {
    if (const auto status = exit_status_now()) {
      // Taken after the end was seen, so last() includes the program's final output. After a
      // timeout it is left as it was.
      last_ = capture();
      return status;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      return std::nullopt;
    }
    std::this_thread::sleep_for(10ms);  // a polling interval
  }
}

std::string TmuxSession::terminal_settings_after_exit(
    std::chrono::milliseconds timeout) {
  // Tests whether there is a status, not its value: an exit with 0 passes. The settings file is
  // written only with check_terminal_after_exit; without it the text is empty.
  if (!wait_for_exit(timeout)) {
    return {};
  }
  std::ifstream settings(dir_ + "/stty");
  std::ostringstream text;
  text << settings.rdbuf();
  return text.str();
}

}  // namespace e2e
