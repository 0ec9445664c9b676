// The front end's output as a terminal shows it: an input is a terminal
// type and a sequence of changes to the screen, the cursor and the border;
// after every frame the emulated terminal must show exactly the frame.

#include <unistd.h>

#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <memory>
#include <string>

#include "support/emulated_terminal.hpp"
#include "support/frame_check.hpp"
#include "support/pipe_terminal.hpp"
#include "terminal/glyphs.hpp"
#include "terminal/terminfo.hpp"

namespace {

// The answer depends on the process locale: in the plain C locale wcwidth gives -1 for characters
// outside ASCII, so the locale must be set before glyph_table calls this.
int column_width(char32_t ch) {
  return wcwidth(static_cast<wchar_t>(ch));
}

struct Terminal {
  const char* term;
  bool without_bce;
};
// An input picks its entry by index, so reordering or adding entries changes what saved inputs
// mean. Two entries share a name and differ only in the flag.
constexpr Terminal TERMINALS[] = {
    {"tmux-256color", false},   {"xterm-256color", false},
    {"screen-256color", false}, {"linux", false},
    {"xterm", false},           {"vt100", false},
    {"xterm-256color", true},
};

// A copy of xterm-256color without bce, made once.
const std::string& terminfo_without_bce() {
  // The process id in the path keeps fuzzers running side by side from writing into each other's
  // directory.
  static const std::string dir = [] {
    const std::string path =
        (std::filesystem::temp_directory_path() /
         ("novaroute-fuzz-nobce-" + std::to_string(getpid())))
            .string();
    std::filesystem::create_directories(path);
    // The -1 puts each capability on its own line, so that grep can drop bce and leave the others
    // alone.
    const std::string command =
        "infocmp -x -1 xterm-256color | grep -v '^[[:space:]]*bce,$' | "
        "tic -x -o " +
        path + " - 2>/dev/null";
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "infocmp and tic failed\n");
      std::abort();
    }
    return path;
  }();
  return dir;
}

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size)
      : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  // Gives 0 to count - 1, and count must be positive: byte 200 with count 7 gives 4, the plain
  // xterm entry. Once the bytes run out it gives 0, so a change cut short is still completed with
  // values in range.
  int next(int count) { return at_ < size_ ? data_[at_++] % count : 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  static const bool utf8 = std::setlocale(LC_ALL, "C.UTF-8") != nullptr;
  (void)utf8;
  Input input(data, size);
  const Terminal& t = TERMINALS[input.next(std::size(TERMINALS))];
  const bool centred = input.next(2) == 1;
  const int lines = centred ? 27 : 25;
  const int columns = centred ? 43 : 40;
  // The size a real terminal would report, for curses' scrolling region.
  setenv("LINES", std::to_string(lines).c_str(), 1);
  setenv("COLUMNS", std::to_string(columns).c_str(), 1);
  if (t.without_bce) {
    // Set only while the terminal starts and unset right after, or later inputs would look up
    // their types in this directory too.
    setenv("TERMINFO", terminfo_without_bce().c_str(), 1);
  }
  test::PipeTerminal pipe(t.term, lines, columns);
  unsetenv("TERMINFO");
  test::EmulatedTerminal shown(lines, columns);
  // What the front end writes at its start is fed first, so the first frame is drawn on the state
  // that output leaves.
  shown.feed(pipe.take_output());
  // The check is told what this terminal type can do, such as hiding the cursor, so that it can
  // judge each frame by that.
  const test::Drawing drawing{lines,
                              columns,
                              pipe.platform().colour_depth(),
                              terminal::glyph_table(true, column_width),
                              !terminal::terminfo_string("civis").empty(),
                              !terminal::terminfo_string("Ss").empty()};

  console::Screen screen;
  console::CursorState cursor;
  int border = 0;
  const auto show = [&] {
    // The emulated terminal is never reset between frames, so whatever one update leaves wrong
    // stays there for the comparison.
    shown.feed(pipe.present(screen, cursor, border));
    const std::string mismatch =
        test::frame_mismatch(shown, {screen, cursor, border}, drawing);
    if (!mismatch.empty()) {
      std::fprintf(stderr, "%s%s: %s\n", t.term,
                   t.without_bce ? " without bce" : "", mismatch.c_str());
      std::abort();
    }
  };
  // Each round takes at least one byte, so the loop ends. Changes pile up until a 5 shows them
  // together as one frame.
  while (!input.empty()) {
    switch (input.next(6)) {
      case 0: {  // one cell
        const int row = 1 + input.next(console::SCREEN_ROWS);
        const int column = 1 + input.next(screen.width);
        const auto code = static_cast<std::uint8_t>(input.next(256));
        const auto attr = static_cast<std::uint8_t>(input.next(256));
        screen.at(row, column) = {code, attr};
        break;
      }
      case 1: {  // a run of one glyph
        const int row = 1 + input.next(console::SCREEN_ROWS);
        const int column = 1 + input.next(screen.width);
        // The run stops at the right edge at the latest: with width 40 and column 38, the length
        // is 1 to 3.
        const int length = 1 + input.next(screen.width - column + 1);
        const auto code = static_cast<std::uint8_t>(input.next(256));
        const auto attr = static_cast<std::uint8_t>(input.next(256));
        for (int c = column; c < column + length; ++c) {
          screen.at(row, c) = {code, attr};
        }
        break;
      }
      case 2:
        cursor.row = 1 + input.next(console::SCREEN_ROWS);
        cursor.column = 1 + input.next(screen.width);
        cursor.visible = input.next(2) == 1;
        cursor.first_line = input.next(2) == 1 ? 6 : 0;
        break;
      case 3:
        border = input.next(16);
        break;
      case 4: {  // the whole screen in one attribute
        const auto attr = static_cast<std::uint8_t>(input.next(256));
        for (auto& row : screen.cells) {
          for (auto& cell : row) {
            cell = {32, attr};
          }
        }
        break;
      }
      default:
        show();
        break;
    }
  }
  // Checks the changes made since the last frame shown, and gives even an empty input one frame.
  show();
  return 0;
}
