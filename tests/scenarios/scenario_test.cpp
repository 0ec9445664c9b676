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
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/fatal.hpp"
#include "console/headless.hpp"
#include "run/program.hpp"
#include "scenario_file.hpp"
#include "state/game.hpp"
#include "support/screen_expect.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path SCENARIOS_DIR = NOVAROUTE_SCENARIOS_DIR;
const fs::path FAILED_DIR = NOVAROUTE_FAILED_DIR;

bool contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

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
  std::string phase;
  if (contains(before, "HOW MANY PLAYERS") || contains(before, "YOUR NAME")) {
    phase = "set-up";
  } else if (contains(before, "ANOTHER GAME")) {
    phase = "end of game";
  } else {
    phase = "turn " + std::to_string(state.move_count + 1);
    if (state.current_player >= 1 &&
        state.current_player <= game::MAX_PLAYERS) {
      phase += ", " + state.players[state.current_player].name;
    }
  }
  std::string prompt;
  if (contains(before, "New maximum=")) {
    prompt = "F1 dialogue";
  } else if (contains(before, "YOU NOW OWN") && cursor.row > 1) {
    const std::string offer = test::row_text(screen, cursor.row - 1);
    const auto from = offer.find("BUY ");
    const auto to = offer.find(" AT $");
    prompt = from != std::string::npos && to != std::string::npos
                 ? "purchase of " + offer.substr(from + 4, to - from - 4)
                 : "purchase";
  } else {
    return phase + ": \"" + trimmed(before) + "\"";
  }
  // Keys typed so far on the answer line, if any.
  const auto mark = before.rfind("? ");
  if (mark != std::string::npos && mark + 2 < before.size()) {
    prompt += ", typed \"" + before.substr(mark + 2) + "\"";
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

// Hands out the script's keys and keeps the screen shown at chosen waits.
class ScenarioPlatform : public console::HeadlessPlatform {
 public:
  ScenarioPlatform(const scenario::Script& script, bool every_wait)
      : HeadlessPlatform(script.keys),
        wanted_(script.screens.begin(), script.screens.end()),
        every_wait_(every_wait) {
    set_time(script.time);
  }

  void watch(const game::GameState& state) { state_ = &state; }

  console::Key wait_key() override {
    if (every_wait_ || wanted_.contains(handed_)) {
      kept.insert_or_assign(handed_,
                            Kept{last_screen(), last_cursor(),
                                 where(*state_, last_screen(), last_cursor())});
    }
    const console::Key key = HeadlessPlatform::wait_key();
    ++handed_;
    return key;
  }

  int handed() const { return handed_; }

  std::map<int, Kept> kept;

 private:
  std::set<int> wanted_;
  bool every_wait_;
  const game::GameState* state_ = nullptr;
  int handed_ = 0;
};

struct Replay {
  std::map<int, Kept> kept;
  std::string fault;  // empty when the game ran its script out and ended
};

Replay replay(const std::string& name, bool every_wait = false) {
  const scenario::Script script =
      scenario::read_script(SCENARIOS_DIR / name / "script");
  ScenarioPlatform platform(script, every_wait);
  console::Console con(platform);
  game::Game game(con);
  platform.watch(game.state);
  Replay result;
  try {
    run::run_program(game);
    if (platform.keys_left() != 0) {
      result.fault = "the game ended with " +
                     std::to_string(platform.keys_left()) +
                     " keys of the script unused";
    }
  } catch (const console::OutOfKeys&) {
    result.fault =
        "the script ran out at wait " + std::to_string(platform.handed()) +
        " (" +
        where(game.state, platform.last_screen(), platform.last_cursor()) + ")";
  } catch (const console::FatalError& e) {
    result.fault =
        std::string("the game stopped with a fatal error: ") + e.what();
  }
  result.kept = std::move(platform.kept);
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
