// The front end's output as a terminal shows it: random sequences of frames
// go through the renderer into an emulated terminal of each type the game
// meets, and after every frame each cell and the cursor must show what the
// frame says.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "support/emulated_terminal.hpp"
#include "support/frame_check.hpp"
#include "support/pipe_terminal.hpp"
#include "support/utf8_locale.hpp"
#include "terminal/colours.hpp"
#include "terminal/glyphs.hpp"
#include "terminal/layout.hpp"
#include "terminal/terminfo.hpp"

namespace {

int column_width(char32_t ch) {
  return wcwidth(static_cast<wchar_t>(ch));
}

// Frames of the kinds the game shows, and worse: whole screens of text in a
// few colours, runs of blanks, single echoes, screens cleared to one
// colour, the cursor moving, hiding and changing shape, the border
// changing.
class FrameMaker {
 public:
  explicit FrameMaker(unsigned seed) : random_(seed) {}

  void next(console::Screen& screen,
            console::CursorState& cursor,
            int& border) {
    switch (pick(10)) {
      case 0:
        clear(screen, attribute());
        break;
      case 1:
      case 2:
        text_run(screen);
        break;
      case 3:
        blank_run(screen);
        break;
      case 4:
        for (int i = pick(6); i >= 0; --i) {
          screen.at(row(), column(screen)) = {code(), attribute()};
        }
        break;
      case 5:
        if (pick(4) == 0) {
          border = pick(16);
        }
        break;
      case 6:
        screen.at(console::SCREEN_ROWS, screen.width) = {code(), attribute()};
        break;
      case 7: {
        // An echo at the cursor.
        if (cursor.visible && cursor.column < screen.width) {
          screen.at(cursor.row, cursor.column).code = code();
          ++cursor.column;
        }
        break;
      }
      default:
        for (int i = pick(3); i >= 0; --i) {
          text_run(screen);
        }
        break;
    }
    if (pick(3) == 0) {
      cursor.visible = pick(4) != 0;
      cursor.row = row();
      cursor.column = column(screen);
      cursor.first_line = pick(2) == 0 ? 0 : 6;
    }
  }

 private:
  int pick(int count) {
    return std::uniform_int_distribution<int>(0, count - 1)(random_);
  }
  int row() { return 1 + pick(console::SCREEN_ROWS); }
  int column(const console::Screen& screen) { return 1 + pick(screen.width); }
  std::uint8_t code() {
    // Mostly what the game writes: letters, digits, blanks, map glyphs.
    static const char common[] = "ABCDE 0123456789 .:=-\xf9\x0f\xe8*";
    return pick(4) == 0
               ? static_cast<std::uint8_t>(pick(256))
               : static_cast<std::uint8_t>(common[pick(sizeof common - 1)]);
  }
  std::uint8_t attribute() {
    // The game's own colours, blinking, and now and then any byte.
    static const std::uint8_t common[] = {0x07, 0x17, 0x1E, 0x0E, 0x94, 0x9C,
                                          0x0A, 0x1F, 0x70, 0x00, 0x77, 0x60,
                                          0x0C, 0x4F, 0x8E, 0x11};
    return pick(5) == 0 ? static_cast<std::uint8_t>(pick(256))
                        : common[pick(sizeof common)];
  }
  void clear(console::Screen& screen, std::uint8_t attr) {
    for (auto& line : screen.cells) {
      for (auto& cell : line) {
        cell = {32, attr};
      }
    }
  }
  void text_run(console::Screen& screen) {
    const int r = row();
    const std::uint8_t attr = attribute();
    const int start = column(screen);
    const int length = 1 + pick(screen.width - start + 1);
    for (int c = start; c < start + length; ++c) {
      screen.at(r, c) = {pick(3) == 0 ? std::uint8_t{32} : code(), attr};
    }
  }
  void blank_run(console::Screen& screen) {
    const int r = row();
    const std::uint8_t attr = attribute();
    const int start = pick(2) == 0 ? 1 : column(screen);
    const int end = pick(2) == 0 ? screen.width : column(screen);
    for (int c = start; c <= end; ++c) {
      screen.at(r, c) = {32, attr};
    }
  }

  std::mt19937 random_;
};

// A terminal description compiled without "bce", from one that has it.
class WithoutBce {
 public:
  explicit WithoutBce(const std::string& term)
      : dir_(std::filesystem::temp_directory_path() /
             ("novaroute-nobce-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(dir_);
    const std::string command = "infocmp -x -1 " + term +
                                " | grep -v '^[[:space:]]*bce,$' | tic -x -o " +
                                dir_.string() + " - 2>/dev/null";
    ok_ = std::system(command.c_str()) == 0;
    const char* old = std::getenv("TERMINFO");
    old_ = old ? old : "";
    had_old_ = old != nullptr;
    setenv("TERMINFO", dir_.c_str(), 1);
  }
  ~WithoutBce() {
    if (had_old_) {
      setenv("TERMINFO", old_.c_str(), 1);
    } else {
      unsetenv("TERMINFO");
    }
    std::filesystem::remove_all(dir_);
  }
  bool ok() const { return ok_; }

 private:
  std::filesystem::path dir_;
  std::string old_;
  bool had_old_ = false;
  bool ok_ = false;
};

// LINES and COLUMNS for curses, which a pipe cannot tell its size.
class SizeInEnvironment {
 public:
  SizeInEnvironment(int lines, int columns) {
    setenv("LINES", std::to_string(lines).c_str(), 1);
    setenv("COLUMNS", std::to_string(columns).c_str(), 1);
  }
  ~SizeInEnvironment() {
    unsetenv("LINES");
    unsetenv("COLUMNS");
  }
  SizeInEnvironment(const SizeInEnvironment&) = delete;
  SizeInEnvironment& operator=(const SizeInEnvironment&) = delete;
};

struct Terminal {
  const char* term;
  bool without_bce;
  int lines;
  int columns;
};

// Plays frames into the front end and checks the emulated screen after each.
void check_frames(const Terminal& t, unsigned seed, int frames) {
  std::unique_ptr<WithoutBce> nobce;
  if (t.without_bce) {
    nobce = std::make_unique<WithoutBce>(t.term);
    ASSERT_TRUE(nobce->ok()) << "infocmp and tic for " << t.term;
  }
  // The size a terminal reports, so that curses starts with a scrolling
  // region of the whole terminal, as it does on a real one.
  const SizeInEnvironment size(t.lines, t.columns);
  test::PipeTerminal pipe(t.term, t.lines, t.columns);
  if (t.without_bce) {
    ASSERT_FALSE(terminal::terminfo_flag("bce")) << "the copy has bce";
  }
  test::EmulatedTerminal shown(t.lines, t.columns);
  shown.feed(pipe.take_output());
  const std::string name =
      std::string(t.term) + (t.without_bce ? " without bce" : "") + " " +
      std::to_string(t.lines) + "x" + std::to_string(t.columns) + " seed " +
      std::to_string(seed);

  test::Drawing drawing{t.lines,
                        t.columns,
                        pipe.platform().colour_depth(),
                        terminal::glyph_table(true, column_width),
                        !terminal::terminfo_string("civis").empty(),
                        !terminal::terminfo_string("Ss").empty()};
  FrameMaker maker(seed);
  console::Screen screen;
  console::CursorState cursor;
  int border = 0;
  for (int frame = 0; frame < frames; ++frame) {
    maker.next(screen, cursor, border);
    shown.feed(pipe.present(screen, cursor, border));
    ASSERT_EQ(test::frame_mismatch(shown, {screen, cursor, border}, drawing),
              "")
        << name << ", frame " << frame;
  }
}

using test::Utf8Locale;

TEST(EmulatedScreen, EveryFrameShowsAsItIsInEveryTerminal) {
  Utf8Locale utf8;
  const Terminal terminals[] = {
      {"tmux-256color", false, 25, 40},
      {"xterm-256color", false, 25, 40},
      {"screen-256color", false, 25, 40},
      {"linux", false, 25, 40},
      {"xterm", false, 25, 40},
      {"vt100", false, 25, 40},
      {"xterm-256color", true, 25, 40},
      // centred: the screen reaches no edge
      {"xterm-256color", false, 28, 45},
      {"tmux-256color", false, 27, 43},
      {"linux", false, 30, 80},
  };
  for (const Terminal& t : terminals) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
      check_frames(t, seed, 300);
      if (HasFatalFailure()) {
        return;
      }
    }
  }
}

}  // namespace
