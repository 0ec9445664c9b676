/*
 * Tests the script reader and the screen file form through real files and small hand-made screens.
 * The script tests write text to the temporary directory and read it back with read_script, for
 * good input and for mistakes. The screen tests pass a console screen through capture,
 * format_screen and parse_screen, then use compare to show which differences count.
 */
#include "scenario_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "support/key_script.hpp"

namespace {

namespace fs = std::filesystem;

// The unnamed stream is destroyed at the end of its statement, so the content is flushed and
// closed before a test opens the file. A file of the same name is overwritten.
fs::path write_script(const std::string& name, const std::string& content) {
  const fs::path file = fs::temp_directory_path() / ("novaroute_" + name);
  std::ofstream(file) << content;
  return file;
}

TEST(ScenarioScript, KeysSpanLinesWithEscapesAndComments) {
  const scenario::Script script = scenario::read_script(
      write_script("script_ok",
                   "# a game\ntime 09:05:07.42\nscreens 0 3\nscreens 7\n"
                   "keys\n2\\r\n# the names\nA<Left>\\\\ <F1>\\r\n"));
  EXPECT_EQ(script.time.hours, 9);
  EXPECT_EQ(script.time.minutes, 5);
  EXPECT_EQ(script.time.seconds, 7);
  EXPECT_EQ(script.time.hundredths, 42);
  EXPECT_EQ(script.screens, (std::vector<int>{0, 3, 7}));
  // Line breaks are no keys; a blank is one.
  EXPECT_EQ(script.keys, test::keys("2\rA<Left><#92> <F1>\r"));
}

TEST(ScenarioScript, MistakesNameTheFile) {
  const char* const kBad[] = {
      "keys\n2\\r\n",                           // no time
      "time 12:00:00.00\n",                     // no keys
      "time 12:00:00\nkeys\n",                  // no hundredths
      "time 24:00:00.00\nkeys\n",               // no such hour
      "time 12:00:00.00\nscreens 1 x\nkeys\n",  // not a wait
      "time 12:00:00.00\nkeys\n2\\n\n",         // unknown escape
      "time 12:00:00.00\nkeys\n<Nope>\n",       // unknown key
      "time 12:00:00.00\nmaximum 3\nkeys\n",    // unknown line
  };
  int n = 0;
  for (const char* content : kBad) {
    SCOPED_TRACE(content);
    const fs::path file =
        write_script("script_bad" + std::to_string(n++), content);
    // A plain EXPECT_THROW would not look at the message, which must contain the path. An
    // exception of another type escapes the handler and fails the test as well.
    try {
      scenario::read_script(file);
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos)
          << e.what();
    }
  }
}

TEST(ScenarioScreen, WrittenFileReadsBackAndComparesEqual) {
  console::Screen screen;
  screen.at(1, 1) = {15, 0x8E};  // a blinking yellow star
  // The last row and column, counted from 1, so the round trip covers both corners of the grid.
  screen.at(25, 40) = {'A', 0x14};
  const console::CursorState cursor{.row = 25, .column = 40, .visible = true};
  scenario::ScreenFile file = scenario::capture(screen, cursor);
  file.scenario = "tiny";
  file.wait = 12;
  file.where = "turn 1, ANN: \"WHAT IS YOUR MOVE?\"";
  const std::string text = scenario::format_screen(file);
  const scenario::ScreenFile back = scenario::parse_screen(text, "tiny");
  // ☼ takes three bytes in UTF-8, hence a substr of 3 for a single cell.
  EXPECT_EQ(back.text[0].substr(0, 3), "☼");
  EXPECT_EQ(back.legend.at('.'), 0x07);
  EXPECT_EQ(scenario::format_screen(back), text);
  EXPECT_EQ(scenario::compare(back, file), "");
}

TEST(ScenarioScreen, ComparesAttributesNotLetters) {
  console::Screen screen;
  screen.at(3, 5).attr = 0x1E;
  screen.at(4, 5).attr = 0x4F;
  const scenario::ScreenFile first = scenario::capture(screen, {});
  // Lettered the other way round, the same screen still compares equal.
  const scenario::ScreenFile swapped =
      scenario::capture(screen, {}, {{'x', 0x4F}, {'y', 0x1E}});
  // Makes sure the letters really differ: 0x1E in row 3 is 'a' in the first capture and 'y' in the
  // second. Otherwise the equal result below would prove nothing.
  ASSERT_NE(first.attr[2], swapped.attr[2]);
  EXPECT_EQ(scenario::compare(first, swapped), "");

  // Three changes against `first`: the colour in row 4, a character in row 7 and the cursor's
  // visibility. Row 3 stays as it was and must not be reported.
  screen.at(4, 5).attr = 0x1E;
  screen.at(7, 1).code = 'Q';
  const std::string problems =
      scenario::compare(first, scenario::capture(screen, {.visible = true}));
  EXPECT_NE(problems.find("row 4 attributes"), std::string::npos) << problems;
  EXPECT_NE(problems.find("row 7 text"), std::string::npos) << problems;
  EXPECT_EQ(problems.find("row 3"), std::string::npos) << problems;
  EXPECT_NE(problems.find("cursor"), std::string::npos) << problems;
}

TEST(ScenarioScreen, MalformedFilesAreRefused) {
  console::Screen screen;
  const std::string good =
      scenario::format_screen(scenario::capture(screen, {}));
  struct Case {
    std::string from;
    std::string to;
  };
  // Each case spoils one spot of a valid file. Dropping the edge leaves a row of 40 glyphs instead
  // of 41, and without ". 07" the letter '.' in the attribute rows has no meaning.
  const Case kCases[] = {
      {"|\nattr", "\nattr"},           // a text row without its edge
      {". 07\n", ". 7\n"},             // one hex digit
      {"hidden", "gone"},              // cursor neither shown nor hidden
      {"legend\n. 07\n", "legend\n"},  // a letter missing from the legend
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.to);
    std::string bad = good;
    // Only the first match is replaced. If the file form changes and `from` is no longer found,
    // replace throws out_of_range, so a stale case cannot pass unnoticed.
    bad.replace(bad.find(c.from), c.from.size(), c.to);
    EXPECT_THROW(scenario::parse_screen(bad, "bad"), std::runtime_error);
  }
}

}  // namespace
