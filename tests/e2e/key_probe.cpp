// A small program for the end-to-end tests: the front end without the game.
// It shows the name of every key it receives on row 3, all 256 glyphs on rows
// 9-16 and "X" in all 128 colour combinations on rows 18-25, and runs until a
// signal ends it. Options: "border N" sets the border colour, "cursor" shows
// the cursor at row 3, column 1 (Insert toggles its insert shape).
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/keys.hpp"
#include "console/screen.hpp"
#include "terminal/curses_platform.hpp"

namespace {

std::string key_label(console::Key key) {
  if (console::is_char(key)) {
    return "#" + std::to_string(console::char_code(key));
  }
  if (console::is_typed_glyph(key)) {
    return "glyph " + std::to_string(console::typed_glyph_code(key));
  }
  static constexpr const char* NAMES[] = {
      "F1",      "F2",        "F3",   "F4",    "F5",        "F6",
      "F7",      "F8",        "F9",   "F10",   "F11",       "F12",
      "INSERT",  "DELETE",    "HOME", "END",   "CTRL_HOME", "CTRL_END",
      "UP",      "DOWN",      "LEFT", "RIGHT", "CTRL_LEFT", "CTRL_RIGHT",
      "PAGE_UP", "PAGE_DOWN", "OTHER"};
  return NAMES[static_cast<int>(key) - static_cast<int>(console::Key::F1)];
}

void write_text(console::Screen& screen, int row, const std::string& text) {
  for (int column = 1; column <= 40; ++column) {
    const std::size_t i = static_cast<std::size_t>(column - 1);
    screen.at(row, column) = {
        static_cast<std::uint8_t>(i < text.size() ? text[i] : ' '), 0x07};
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  int border = 0;
  bool insert = false;
  console::CursorState cursor{3, 1, false, 6, 7};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "border") == 0 && i + 1 < argc) {
      border = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "cursor") == 0) {
      cursor.visible = true;
    }
  }
  console::Screen screen;
  write_text(screen, 1, "KEY PROBE");
  for (int code = 0; code < 256; ++code) {
    screen.at(9 + code / 32, 1 + code % 32) = {static_cast<std::uint8_t>(code),
                                               0x07};
  }
  for (int background = 0; background < 8; ++background) {
    for (int foreground = 0; foreground < 16; ++foreground) {
      const int blink = background == 7 ? 0x80 : 0;
      screen.at(18 + background, 1 + foreground) = {
          'X', static_cast<std::uint8_t>(blink | background << 4 | foreground)};
    }
  }
  try {
    terminal::CursesPlatform platform;
    int count = 0;
    for (;;) {
      cursor.first_line = insert ? 4 : 6;
      platform.present({screen, cursor, border});
      const console::Key key = platform.wait_key();
      if (key == console::Key::INSERT) {
        insert = !insert;
      }
      write_text(screen, 3, std::to_string(++count) + " " + key_label(key));
    }
  } catch (const terminal::Interrupted& interrupted) {
    return 128 + interrupted.signal();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "novaroute_key_probe: %s\n", error.what());
    return 1;
  }
}
