// `novaroute --story FILE` in tmux: a whole game between computers, told in
// panes of 40, 80 and 132 columns, with Unicode and colours where the
// terminal has them and plain ASCII where it does not, and to a pipe at
// the width COLUMNS gives.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "console/headless.hpp"
#include "e2e/tmux_driver.hpp"
#include "record/recording.hpp"
#include "run/kept_play.hpp"
#include "run/program.hpp"
#include "state/game.hpp"

namespace {

namespace fs = std::filesystem;

// Answers the two prompts a person answers when the computers play every
// seat: four players, and no other game.
class Spectator : public console::HeadlessPlatform {
 public:
  console::Key wait_key() override {
    if (keys_left() == 0) {
      type(asked_players_ ? "N\r" : "4\r");
      asked_players_ = true;
    }
    return HeadlessPlatform::wait_key();
  }

 private:
  void type(std::string_view text) {
    std::vector<console::Key> keys;
    for (const char ch : text) {
      keys.push_back(console::char_key(static_cast<std::uint8_t>(ch)));
    }
    add_keys(keys);
  }
  bool asked_players_ = false;
};

// A record of a whole 48-move game between four computers.
std::string computers_game() {
  Spectator spectator;
  spectator.set_time({12, 34, 56, 0});
  run::Options options;
  options.computers = 4;
  options.pace_ms = 0;
  options.level = strategy::Level::EASY;
  std::string text;
  record::Recorder recorder(
      spectator, [&text](std::string_view lines) { text += lines; },
      run::header_for(options));
  console::Console con(recorder);
  game::Game game(con);
  run::run_program(game, options);
  recorder.finish();
  return text;
}

class Story : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/novaroute-story-XXXXXX";
    folder_ = mkdtemp(pattern);
    std::ofstream(folder_ / "game.rec") << computers_game();
  }
  static void TearDownTestSuite() { fs::remove_all(folder_); }
  void SetUp() override {
    if (!e2e::tmux_available()) {
      GTEST_SKIP() << "tmux is not installed: the end-to-end tests need it";
    }
  }

 public:
  static fs::path folder_;
};

fs::path Story::folder_;

struct Told {
  std::vector<std::string> rows;  // trimmed, up to the last that is not
  e2e::PaneScreen screen;
};

// The story as the pane shows it once the program has ended.
Told tell(int width,
          const std::string& term,
          const std::string& locale,
          std::vector<std::pair<std::string, std::string>> env = {},
          const std::string& pipe = "",
          const std::string& file = (Story::folder_ / "game.rec").string(),
          const std::string& end = "END 0") {
  e2e::SessionOptions options;
  options.width = width;
  options.height = 80;
  options.term = term;
  options.locale = locale;
  options.env = std::move(env);
  options.args = {"-c",
                  "\"$0\" --story $1" + pipe + " 2>&1; echo \"END $?\"; read x",
                  NOVAROUTE_BINARY, file};
  e2e::TmuxSession session("/bin/sh", options);
  EXPECT_TRUE(session.wait_for_text(end)) << session.last().dump();
  Told told;
  told.screen = session.last();
  for (int row = 1; row <= told.screen.height; ++row) {
    told.rows.push_back(told.screen.row_trimmed(row));
  }
  while (!told.rows.empty() && told.rows.back().empty()) {
    told.rows.pop_back();
  }
  return told;
}

// Each line as written, not wrapped by the pane: the turning points start
// with their move or go on indented, and the chart's axis and labels end
// at the last column.
void expect_laid_out(const Told& told, int width) {
  const std::vector<std::string>& rows = told.rows;
  ASSERT_GE(rows.size(), 20U) << told.screen.dump();
  EXPECT_EQ(rows[0], "The final standings, after 48 moves:");
  EXPECT_NE(rows[5].find(" wins."), std::string::npos) << rows[5];
  bool in_points = false;
  for (const std::string& row : rows) {
    if (row == "The turning points:") {
      in_points = true;
    } else if (row.empty()) {
      in_points = false;
    } else if (in_points) {
      EXPECT_TRUE(row.starts_with("move ") || row.starts_with("    ")) << row;
    }
  }
  // The last rows: the axis, its labels, and the shell's END.
  const std::string& labels = rows[rows.size() - 2];
  EXPECT_TRUE(labels.ends_with(" 48")) << labels;
  EXPECT_EQ(labels.size(), static_cast<std::size_t>(width)) << labels;
  const int axis = static_cast<int>(rows.size()) - 2;
  EXPECT_NE(told.screen.at(axis, width).glyph, " ") << rows[axis - 1];
}

bool all_ascii(const e2e::PaneScreen& screen) {
  for (int row = 1; row <= screen.height; ++row) {
    for (int column = 1; column <= screen.width; ++column) {
      const std::string& glyph = screen.at(row, column).glyph;
      if (glyph.size() != 1 || static_cast<unsigned char>(glyph[0]) >= 0x80) {
        return false;
      }
    }
  }
  return true;
}

bool any_colour(const e2e::PaneScreen& screen) {
  for (int row = 1; row <= screen.height; ++row) {
    for (int column = 1; column <= screen.width; ++column) {
      if (screen.at(row, column).foreground != -1 ||
          screen.at(row, column).background != -1) {
        return true;
      }
    }
  }
  return false;
}

TEST_F(Story, FitsEveryWidthInUnicodeAndColour) {
  for (const int width : {40, 80, 132}) {
    const Told told = tell(width, "tmux-256color", "C.UTF-8");
    expect_laid_out(told, width);
    EXPECT_FALSE(all_ascii(told.screen)) << width;
    EXPECT_TRUE(any_colour(told.screen)) << width;
    EXPECT_TRUE(told.screen.contains("\u2584") ||
                told.screen.contains("\u2580"))
        << told.screen.dump();
  }
}

TEST_F(Story, PlainTerminalsGetAsciiAndNoColour) {
  struct Case {
    const char* term;
    const char* locale;
    bool no_color;
    bool unicode;
    bool colour;
  };
  for (const Case& c : {Case{"linux", "C.UTF-8", false, false, false},
                        Case{"xterm", "C.UTF-8", false, false, false},
                        Case{"dumb", "C.UTF-8", false, false, false},
                        // Colours, but no characters beyond ASCII.
                        Case{"tmux-256color", "C", false, false, true},
                        Case{"tmux-256color", "C.UTF-8", true, true, false}}) {
    const Told told =
        tell(80, c.term, c.locale,
             c.no_color
                 ? std::vector<std::pair<std::string, std::string>>{{"NO_COLOR",
                                                                     "1"}}
                 : std::vector<std::pair<std::string, std::string>>{});
    expect_laid_out(told, 80);
    EXPECT_EQ(all_ascii(told.screen), !c.unicode) << c.term << " " << c.locale;
    EXPECT_EQ(any_colour(told.screen), c.colour) << c.term << " " << c.locale;
  }
}

TEST_F(Story, APipeGetsTheWidthOfColumnsAndNoColour) {
  const Told told =
      tell(132, "tmux-256color", "C.UTF-8", {{"COLUMNS", "60"}}, " | cat");
  const std::vector<std::string>& rows = told.rows;
  ASSERT_GE(rows.size(), 3U) << told.screen.dump();
  // The axis runs to the 60th column and no further.
  const int axis = static_cast<int>(rows.size()) - 2;
  EXPECT_NE(told.screen.at(axis, 60).glyph, " ") << rows[axis - 1];
  EXPECT_EQ(told.screen.at(axis, 61).glyph, " ") << rows[axis - 1];
  EXPECT_FALSE(any_colour(told.screen));
}

TEST_F(Story, TellsTheLastFinishedGameKeptOrSaysWhereItLooked) {
  const fs::path state = folder_ / "state";
  fs::create_directories(state / "novaroute");
  const Told none = tell(80, "tmux-256color", "C.UTF-8",
                         {{"XDG_STATE_HOME", state.string()}}, "", "", "END 1");
  // The pane wraps the line at its 80th column.
  ASSERT_GE(none.rows.size(), 2U) << none.screen.dump();
  EXPECT_EQ(none.rows[0] + none.rows[1],
            "novaroute: no finished game is kept in " +
                (state / "novaroute").string() +
                ": 'novaroute --story FILE' tells the story of "
                "a record")
      << none.screen.dump();
  fs::copy_file(folder_ / "game.rec", state / "novaroute" / "last-1.rec");
  const Told last = tell(80, "tmux-256color", "C.UTF-8",
                         {{"XDG_STATE_HOME", state.string()}}, "", "");
  expect_laid_out(last, 80);
}

TEST_F(Story, ABadRecordOrAnotherOptionIsRefusedWithStatusTwo) {
  struct Case {
    std::string arguments;
    std::string said;
  };
  for (const Case& c : {
           Case{"/dev/null", "novaroute: /dev/null: not a file"},
           Case{(folder_ / "game.rec").string() + " --pace 0",
                "novaroute: '--story' tells of a record's game: it takes no "
                "other option (try --help)"},
       }) {
    const Told told =
        tell(132, "tmux-256color", "C.UTF-8", {}, "", c.arguments, "END 2");
    ASSERT_FALSE(told.rows.empty());
    EXPECT_TRUE(told.rows[0].starts_with(c.said)) << told.screen.dump();
  }
}

}  // namespace
