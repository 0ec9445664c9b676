#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "console/keys.hpp"
#include "console/platform.hpp"
#include "console/screen.hpp"

namespace scenario {

// A recorded game: the time of day that seeds it, its keys and the waits
// whose screens are kept.
struct Script {
  console::TimeOfDay time{};
  std::vector<console::Key> keys;
  std::vector<int> screens;  // waits, by the number of keys handed out
};

// Reads a script file; throws std::runtime_error naming the file and line.
Script read_script(const std::filesystem::path& file);

// One kept screen in the readable file form: 25 rows of 40 glyphs (UTF-8),
// 25 rows of 40 legend letters, the legend and the cursor.
struct ScreenFile {
  std::string scenario;
  int wait = 0;
  std::string where;  // "turn 7, purchase of ..." as the game stood
  std::vector<std::string> text;
  std::vector<std::string> attr;
  std::map<char, std::uint8_t> legend;
  int cursor_row = 1;
  int cursor_column = 1;
  bool cursor_visible = false;
};

// The screen in file form. Letters of `legend` are reused for the same
// attributes, so an actual screen lines up with its expectation.
ScreenFile capture(const console::Screen& screen,
                   const console::CursorState& cursor,
                   const std::map<char, std::uint8_t>& legend = {});

std::string format_screen(const ScreenFile& screen);
// Throws std::runtime_error naming the file and what is wrong with it.
ScreenFile parse_screen(const std::string& content, const std::string& name);

// Cell by cell: an empty result when they agree, otherwise one line per
// differing row (text and attributes) and for the cursor.
std::string compare(const ScreenFile& expected, const ScreenFile& actual);

// "wait_0042.screen"
std::string screen_file_name(int wait);

}  // namespace scenario
