// Recorded games: each folder holds a script (a time of day and keys) and
// the screens kept at some of its waits. Every game is played headless
// through the program entry and must show those screens exactly, use up its
// keys and end by itself.
//
//   novaroute_scenarios            compare (what ctest runs)
//   novaroute_scenarios --update   rewrite the kept screens from the game
//   novaroute_scenarios --list X   print every wait of scenario X

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/fatal.hpp"
#include "console/headless.hpp"
#include "record/record.hpp"
#include "record/recording.hpp"
#include "run/program.hpp"
#include "scenario_file.hpp"
#include "state/game.hpp"
#include "support/prompt.hpp"
#include "support/screen_expect.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path SCENARIOS_DIR = NOVAROUTE_SCENARIOS_DIR;
const fs::path FAILED_DIR = NOVAROUTE_FAILED_DIR;

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) {
    return "";
  }
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Where the game stands at a wait, in the words a reader looks for: the
// phase (set-up, a turn and its player, the end) and the prompt.
std::string where(const game::GameState& state,
                  const console::Screen& screen,
                  const console::CursorState& cursor) {
  const std::string before =
      cursor.column > 1
          ? test::row_text(screen, cursor.row, 1, cursor.column - 1)
          : "";
  const std::optional<test::PromptLine> line = test::prompt_line(
      cursor.row > 1 ? test::row_text(screen, cursor.row - 1) : "", before);
  const auto asks = [&line](test::Prompt prompt) {
    return line && line->prompt == prompt;
  };
  std::string phase;
  if (asks(test::Prompt::PLAYERS) || asks(test::Prompt::NAME)) {
    phase = "set-up";
  } else if (asks(test::Prompt::ANOTHER_GAME)) {
    phase = "end of game";
  } else {
    phase = "turn " + std::to_string(state.move_count + 1);
    if (state.current_player >= 1 &&
        state.current_player <= game::MAX_PLAYERS) {
      phase += ", " + state.players[state.current_player].name;
    }
  }
  std::string prompt;
  if (asks(test::Prompt::MAXIMUM)) {
    prompt = "F1 dialogue";
  } else if (asks(test::Prompt::PURCHASE) && cursor.row > 1) {
    const std::string offer = test::row_text(screen, cursor.row - 1);
    const auto from = offer.find("BUY ");
    const auto to = offer.find(" AT $");
    prompt = from != std::string::npos && to != std::string::npos
                 ? "purchase of " + offer.substr(from + 4, to - from - 4)
                 : "purchase";
  } else {
    return phase + ": \"" + trimmed(before) + "\"";
  }
  if (!line->typed.empty()) {
    prompt += ", typed \"" + line->typed + "\"";
  }
  return phase + ": " + prompt;
}

// The screen as the game presented it at a wait.
struct Kept {
  console::Screen screen;
  console::CursorState cursor;
  std::string where;

  scenario::ScreenFile file(
      const std::string& scenario_name,
      int wait,
      const std::map<char, std::uint8_t>& legend = {}) const {
    scenario::ScreenFile out = scenario::capture(screen, cursor, legend);
    out.scenario = scenario_name;
    out.wait = wait;
    out.where = where;
    return out;
  }
};

// Keeps the screen shown at chosen waits of the game, whatever platform
// serves its keys.
class ScreenKeeper : public console::PassThrough {
 public:
  ScreenKeeper(console::Platform& below,
               const scenario::Script& script,
               bool every_wait,
               const game::GameState& state)
      : PassThrough(below),
        wanted_(script.screens.begin(), script.screens.end()),
        every_wait_(every_wait),
        state_(state) {}

  void present(const console::Frame& frame) override {
    screen_ = frame.screen;
    cursor_ = frame.cursor;
    PassThrough::present(frame);
  }
  console::Key wait_key() override {
    if (every_wait_ || wanted_.contains(handed_)) {
      kept.insert_or_assign(
          handed_, Kept{screen_, cursor_, where(state_, screen_, cursor_)});
    }
    const console::Key key = PassThrough::wait_key();
    ++handed_;
    return key;
  }

  int handed() const { return handed_; }
  const console::Screen& screen() const { return screen_; }
  const console::CursorState& cursor() const { return cursor_; }

  std::map<int, Kept> kept;

 private:
  std::set<int> wanted_;
  bool every_wait_;
  const game::GameState& state_;
  console::Screen screen_;
  console::CursorState cursor_;
  int handed_ = 0;
};

struct Replay {
  std::map<int, Kept> kept;
  std::string fault;  // empty when the game ran its script out and ended
};

// The script played as a person would type it, recorded. The run's fault,
// if any, goes into `fault`.
std::string record_script(const scenario::Script& script, std::string& fault) {
  console::HeadlessPlatform keyboard(script.keys);
  keyboard.set_time(script.time);
  std::string text;
  record::Recorder recorder(
      keyboard, [&text](std::string_view lines) { text += lines; },
      record::Header{});
  console::Console con(recorder);
  game::Game game(con);
  ScreenKeeper keeper(recorder, script, false, game.state);
  con.set_platform(keeper);
  try {
    run::run_program(game);
    recorder.finish();
    if (keyboard.keys_left() != 0) {
      fault = "the game ended with " + std::to_string(keyboard.keys_left()) +
              " keys of the script unused";
    }
  } catch (const console::OutOfKeys&) {
    fault = "the script ran out at wait " + std::to_string(keeper.handed()) +
            " (" + where(game.state, keeper.screen(), keeper.cursor()) + ")";
  } catch (const console::FatalError& e) {
    fault = std::string("the game stopped with a fatal error: ") + e.what();
  }
  return text;
}

// Each script is recorded as it plays, and the screens are kept from the
// replay of that record: the record reproduces every kept screen.
Replay replay(const std::string& name, bool every_wait = false) {
  const scenario::Script script =
      scenario::read_script(SCENARIOS_DIR / name / "script");
  Replay result;
  const std::string text = record_script(script, result.fault);
  if (!result.fault.empty()) {
    return result;
  }
  try {
    const record::Record record = record::parse_record(text);
    console::HeadlessPlatform nothing_more;
    record::Replayer replayer(record, nothing_more);
    console::Console con(replayer);
    game::Game game(con);
    ScreenKeeper keeper(replayer, script, every_wait, game.state);
    con.set_platform(keeper);
    run::run_program(game);
    replayer.check_ended();
    result.kept = std::move(keeper.kept);
  } catch (const std::exception& e) {
    result.fault = std::string("its record does not replay: ") + e.what();
    return result;
  }
  for (const int wait : script.screens) {
    if (!result.kept.contains(wait) && result.fault.empty()) {
      result.fault = "wait " + std::to_string(wait) + " never came";
    }
  }
  return result;
}

std::vector<std::string> scenario_names() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(SCENARIOS_DIR)) {
    if (entry.is_directory() && fs::exists(entry.path() / "script")) {
      names.push_back(entry.path().filename().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

class Scenario : public ::testing::TestWithParam<std::string> {};

TEST_P(Scenario, ShowsItsKeptScreens) {
  const std::string name = GetParam();
  const Replay result = replay(name);
  EXPECT_EQ(result.fault, "") << "scenario " << name;
  const fs::path failed = FAILED_DIR / name;
  fs::remove_all(failed);  // no screens left over from an earlier run
  std::set<int> expected_waits;
  for (const auto& entry : fs::directory_iterator(SCENARIOS_DIR / name)) {
    if (entry.path().extension() != ".screen") {
      continue;
    }
    const scenario::ScreenFile expected =
        scenario::parse_screen(read_file(entry.path()), entry.path().string());
    expected_waits.insert(expected.wait);
    const auto it = result.kept.find(expected.wait);
    if (it == result.kept.end()) {
      ADD_FAILURE()
          << "scenario " << name << ", wait " << expected.wait << " ("
          << expected.where
          << "): not a kept wait of the script (make update-scenarios)";
      continue;
    }
    // Lettered with the expected legend, so that the two files line up.
    const scenario::ScreenFile actual =
        it->second.file(name, expected.wait, expected.legend);
    const std::string problems = scenario::compare(expected, actual);
    if (!problems.empty()) {
      fs::create_directories(failed);
      const std::string file = scenario::screen_file_name(expected.wait);
      std::ofstream(failed / (file + ".expected"))
          << scenario::format_screen(expected);
      std::ofstream(failed / (file + ".actual"))
          << scenario::format_screen(actual);
      ADD_FAILURE() << "scenario " << name << ", wait " << expected.wait << " ("
                    << expected.where << "):\n"
                    << problems << "both screens are in " << failed.string()
                    << "/" << file << ".{expected,actual}";
    }
  }
  for (const auto& [wait, screen] : result.kept) {
    if (!expected_waits.contains(wait)) {
      ADD_FAILURE() << "scenario " << name << ", wait " << wait << " ("
                    << screen.where
                    << "): kept by the script but has no screen file";
    }
  }
}

// The records of before check their screens while the screens are theirs:
// the kept screens stand for every screen, and when they change, the
// screens' version must change with them, so that those records' screens
// are set aside instead of refused.
TEST(ScreensVersion, ChangesWithTheKeptScreens) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(SCENARIOS_DIR)) {
    if (entry.path().extension() == ".screen") {
      files.push_back(fs::relative(entry.path(), SCENARIOS_DIR));
    }
  }
  std::sort(files.begin(), files.end());
  std::uint64_t digest = 14695981039346656037ULL;  // FNV-1a
  for (const fs::path& file : files) {
    for (const char c :
         file.generic_string() + "\n" + read_file(SCENARIOS_DIR / file)) {
      digest = (digest ^ static_cast<std::uint8_t>(c)) * 1099511628211ULL;
    }
  }
  std::ostringstream now;
  now << "screens " << record::SCREENS_VERSION << " digest " << std::hex
      << digest << "\n";
  const std::string kept = read_file(SCENARIOS_DIR / "screens_version");
  EXPECT_EQ(kept, now.str())
      << "The kept screens or the screens' version changed. When a screen of "
         "the game changed, raise SCREENS_VERSION in src/record/record.hpp "
         "and write the line above into tests/scenarios/screens_version.";
}

INSTANTIATE_TEST_SUITE_P(Recorded,
                         Scenario,
                         ::testing::ValuesIn(scenario_names()),
                         [](const auto& test_info) { return test_info.param; });

int update_all() {
  int faults = 0;
  for (const std::string& name : scenario_names()) {
    const Replay result = replay(name);
    if (!result.fault.empty()) {
      std::cerr << "scenario " << name << ": " << result.fault << "\n";
      ++faults;
      continue;
    }
    const fs::path dir = SCENARIOS_DIR / name;
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.path().extension() == ".screen") {
        fs::remove(entry.path());
      }
    }
    for (const auto& [wait, kept] : result.kept) {
      std::ofstream(dir / scenario::screen_file_name(wait))
          << scenario::format_screen(kept.file(name, wait));
    }
    std::cout << "scenario " << name << ": " << result.kept.size()
              << " screens written\n";
  }
  return faults == 0 ? 0 : 1;
}

int list_waits(const std::string& name) {
  const Replay result = replay(name, true);
  // With the first two rows that are not blank, which tell screens apart.
  for (const auto& [wait, kept] : result.kept) {
    std::cout << "wait " << wait << ": " << kept.where << "  [";
    int shown = 0;
    for (int r = 1; r <= console::SCREEN_ROWS && shown < 2; ++r) {
      const std::string row = trimmed(test::row_text(kept.screen, r));
      if (!row.empty()) {
        std::cout << (shown++ > 0 ? " / " : "") << row;
      }
    }
    std::cout << "]\n";
  }
  if (!result.fault.empty()) {
    std::cerr << "scenario " << name << ": " << result.fault << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "--update") {
    return update_all();
  }
  if (args.size() == 2 && args[0] == "--list") {
    return list_waits(args[1]);
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
