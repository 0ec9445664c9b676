// Kept games of the real program in tmux with a fixed clock: a game killed
// with SIGKILL at an answer, in the middle of a line or while an answer is
// being taken goes on (with --resume, or Enter at the question) with the
// very screens of the game played without the kill; a new game puts the old
// record aside; bad records are refused with status 2 and left as they
// were, and a line torn as it was written is dropped with a line saying
// so; a second game does not write into the first one's record; --record
// writes the same record once more; a record plays back to watch, and
// Ctrl-C ends that.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/game_session.hpp"
#include "e2e/tmux_driver.hpp"

namespace {

namespace fs = std::filesystem;
using e2e::GameSession;
using e2e::PaneScreen;
using e2e::Prompt;

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

int lines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Waits until the pane shows the text, which may wrap from row to row.
bool shows(GameSession& game, const std::string& wanted) {
  return game.tmux().wait_for([&wanted](const PaneScreen& pane) {
    std::string text;
    for (int row = 1; row <= pane.height; ++row) {
      text += pane.row_text(row);
    }
    return text.find(wanted) != std::string::npos;
  });
}

// The program ended with this status (the shell around it says so).
void expect_ended(GameSession& game, int status) {
  EXPECT_TRUE(shows(game, "AFTER " + std::to_string(status)))
      << game.tmux().last().dump();
}

// The screens of a record's answers, by their digests: two records of one
// game are alike in these whatever the timing of their keys.
std::vector<std::string> answer_screens(const std::string& record) {
  std::vector<std::string> screens;
  for (std::size_t at = record.find(" a "); at != std::string::npos;
       at = record.find(" a ", at + 1)) {
    screens.push_back(record.substr(at + 3, 8));
  }
  return screens;
}

// A prompt of a game, the screen it showed and the answer typed to it.
struct Step {
  Prompt prompt;
  PaneScreen screen;
  std::vector<std::string> keys;  // tmux keys before the line
  std::string line;
};

class KeptGame : public e2e::FixedClockTest {
 protected:
  void SetUp() override {
    FixedClockTest::SetUp();
    if (IsSkipped()) {
      return;
    }
    std::string pattern =
        (fs::temp_directory_path() / "novaroute-kept-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  GameSession::Options options(std::vector<std::string> arguments = {},
                               const std::string& state = "state") const {
    GameSession::Options o;
    o.state_home = (dir_ / state).string();
    o.arguments = std::move(arguments);
    return o;
  }
  fs::path kept(const std::string& name,
                const std::string& state = "state") const {
    return dir_ / state / "novaroute" / name;
  }

  // A game of three moves with F1, played to its end: the screen and the
  // answer at every prompt.
  std::vector<Step> reference() {
    GameSession game(options({}, "reference"));
    std::vector<Step> steps;
    bool shortened = false;
    for (int guard = 0; guard < 60; ++guard) {
      Step step{game.wait_prompt(), game.last(), {}, ""};
      switch (step.prompt) {
        case Prompt::PLAYERS:
          step.line = "2";
          break;
        case Prompt::NAME:
          step.line = steps.back().prompt == Prompt::NAME ? "BOB" : "ANN";
          break;
        case Prompt::MOVE:
          if (!shortened) {
            step.keys = {"F1"};
            shortened = true;
          }
          step.line = game.choose_move(true).answer();
          break;
        case Prompt::MAXIMUM:
          step.line = "3";
          break;
        case Prompt::PURCHASE:
          step.line = "1";
          break;
        case Prompt::ANOTHER_GAME:
          step.line = "N";
          break;
      }
      steps.push_back(step);
      answer(game, step);
      if (step.prompt == Prompt::ANOTHER_GAME) {
        expect_ended(game, 0);
        return steps;
      }
    }
    ADD_FAILURE() << "the reference game did not end";
    return steps;
  }

  static void answer(GameSession& game, const Step& step) {
    if (!step.keys.empty()) {
      game.send_keys(step.keys);
    }
    game.type_line(step.line);
  }

  // From the prompt shown, answered as in the reference, to the game's end:
  // every screen the same as there.
  static void play_on(GameSession& game,
                      const std::vector<Step>& steps,
                      std::size_t from) {
    for (std::size_t i = from; i < steps.size(); ++i) {
      if (i > from) {
        game.wait_prompt();
      }
      ASSERT_TRUE(GameSession::same(game.last(), steps[i].screen))
          << "at step " << i << ", the game shows\n"
          << game.last().dump() << "where it showed\n"
          << steps[i].screen.dump();
      answer(game, steps[i]);
    }
    expect_ended(game, 0);
  }

  // The step whose screen the game shows, from `first` on.
  static std::size_t shown_step(GameSession& game,
                                const std::vector<Step>& steps,
                                std::size_t first) {
    game.wait_prompt();
    for (std::size_t i = first; i < steps.size(); ++i) {
      if (GameSession::same(game.last(), steps[i].screen)) {
        return i;
      }
    }
    ADD_FAILURE() << "the resumed game shows none of the screens:\n"
                  << game.last().dump();
    return steps.size();
  }

  fs::path dir_;
};

enum class KillAt { PROMPT, MID_LINE, ANSWER_SENT };

TEST_F(KeptGame, KilledAnywhereItGoesOnWithTheSameScreens) {
  const std::vector<Step> steps = reference();
  ASSERT_GT(steps.size(), 12U);
  const std::vector<std::string> finished =
      answer_screens(read_file(kept("last-1.rec", "reference")));
  ASSERT_EQ(finished.size(), steps.size());

  struct Case {
    KillAt at;
    std::size_t step;  // killed while this step's prompt is shown
    bool ask;          // resumed with the question rather than --resume
  };
  const Case cases[] = {
      {KillAt::PROMPT, 5, false},
      {KillAt::MID_LINE, 9, true},
      {KillAt::ANSWER_SENT, 7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("killed at step " + std::to_string(c.step));
    const std::string state = "kill" + std::to_string(c.step);
    {
      GameSession game(options({}, state));
      for (std::size_t i = 0; i < c.step; ++i) {
        game.wait_prompt();
        answer(game, steps[i]);
      }
      game.wait_prompt();
      if (c.at == KillAt::MID_LINE) {
        game.tmux().send_text(steps[c.step].line);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      } else if (c.at == KillAt::ANSWER_SENT) {
        answer(game, steps[c.step]);
      }
      ASSERT_EQ(kill(game.game_pid(), SIGKILL), 0);
      expect_ended(game, 128 + SIGKILL);
    }
    GameSession game(options(c.ask ? std::vector<std::string>{}
                                   : std::vector<std::string>{"--resume"},
                             state));
    if (c.ask) {
      ASSERT_TRUE(shows(game, "Press Enter to go on"))
          << game.tmux().last().dump();
      game.send_keys({"Enter"});
    }
    // A line being typed is lost; an answer sent may be or not.
    const std::size_t shown = shown_step(game, steps, c.step);
    if (c.at == KillAt::ANSWER_SENT) {
      EXPECT_LE(shown, c.step + 1);
    } else {
      EXPECT_EQ(shown, c.step);
    }
    play_on(game, steps, shown);
    // And the record of the game, kill or no kill, has the same screens.
    EXPECT_EQ(answer_screens(read_file(kept("last-1.rec", state))), finished);
    EXPECT_FALSE(fs::exists(kept("game.rec", state)));
  }
}

TEST_F(KeptGame, ANewGamePutsTheKeptOneAside) {
  const fs::path copy = dir_ / "copy.rec";
  {
    GameSession game(options({"--record", copy.string()}));
    game.start_two_player_game();
    ASSERT_EQ(kill(game.game_pid(), SIGKILL), 0);
  }
  const std::string killed = read_file(kept("game.rec"));
  ASSERT_EQ(lines(killed), 9) << killed;  // the header and three answers
  EXPECT_EQ(read_file(copy), killed);
  GameSession game(options());
  ASSERT_TRUE(shows(game, "a game is kept (ANN and BOB, at move 0 of 48)"))
      << game.tmux().last().dump();
  game.type_line("N");
  game.expect_prompt(Prompt::PLAYERS);
  std::vector<fs::path> aside;
  for (const auto& entry : fs::directory_iterator(kept("").parent_path())) {
    if (entry.path().filename().string().starts_with("aside-")) {
      aside.push_back(entry.path());
    }
  }
  ASSERT_EQ(aside.size(), 1U);
  EXPECT_EQ(read_file(aside.front()), killed);
}

TEST_F(KeptGame, BadRecordsAreRefusedAndLeftAsTheyWere) {
  {
    GameSession game(options());
    game.start_two_player_game();
    ASSERT_EQ(kill(game.game_pid(), SIGKILL), 0);
  }
  std::string damaged = read_file(kept("game.rec"));
  ASSERT_EQ(lines(damaged), 9) << damaged;
  // A digit of the last answer's screen digest changed.
  const std::size_t last = damaged.rfind('\n', damaged.size() - 2) + 1;
  damaged[last + 12] = damaged[last + 12] == '0' ? '1' : '0';
  std::ofstream(kept("game.rec"), std::ios::binary) << damaged;
  const fs::path other = dir_ / "notes.txt";
  std::ofstream(other) << "not a game\n";
  const fs::path folder = dir_ / "folder";
  fs::create_directory(folder);
  const fs::path dangling = dir_ / "dangling.rec";
  fs::create_symlink(dir_ / "gone.rec", dangling);
  const fs::path loop = dir_ / "loop.rec";
  fs::create_symlink(loop, loop);

  struct Case {
    std::vector<std::string> arguments;
    fs::path file;
    std::string says;
  };
  const Case cases[] = {
      {{}, kept("game.rec"), ", line 9: the checksum does not match"},
      {{"--resume"}, kept("game.rec"), ", line 9: the checksum"},
      {{"--resume", other.string()}, other, ", line 1: not a game record"},
      {{"--resume", folder.string()}, folder, ": not a file"},
      {{"--replay", "/dev/null"}, "/dev/null", ": not a file"},
      {{"--resume", dangling.string()}, dangling, "No such file"},
      {{"--replay", loop.string()}, loop, "symbolic links"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? "plain" : c.arguments.back());
    const std::string before = read_file(c.file);
    const fs::file_type kind = fs::symlink_status(c.file).type();
    GameSession game(options(c.arguments));
    expect_ended(game, 2);
    const PaneScreen pane = game.tmux().last();
    EXPECT_TRUE(shows(game, c.says)) << pane.dump();
    // Refused before the terminal was taken over.
    EXPECT_FALSE(pane.contains("N * O * V * A")) << pane.dump();
    EXPECT_EQ(read_file(c.file), before);
    EXPECT_EQ(fs::symlink_status(c.file).type(), kind);
  }

  // A kept game that is not a file is nobody's to move aside, --new or
  // not.
  fs::create_directories(kept("game.rec", "odd"));
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{"--new"}}) {
    GameSession game(options(arguments, "odd"));
    expect_ended(game, 2);
    EXPECT_TRUE(shows(game, "game.rec is not a record file"))
        << game.tmux().last().dump();
    EXPECT_TRUE(fs::is_directory(kept("game.rec", "odd")));
  }
}

TEST_F(KeptGame, ALineTornAsItWasWrittenIsDroppedWithALine) {
  {
    GameSession game(options());
    game.start_two_player_game();
    ASSERT_EQ(kill(game.game_pid(), SIGKILL), 0);
  }
  const std::string whole = read_file(kept("game.rec"));
  ASSERT_EQ(lines(whole), 9) << whole;
  // The start of an answer that never reached the disk whole.
  std::ofstream(kept("game.rec"), std::ios::binary | std::ios::app)
      << "0c0ffee0 a 1";
  const fs::path torn = dir_ / "torn.rec";
  fs::copy_file(kept("game.rec"), torn);
  {
    // Played back, the torn copy shows its whole lines and stays as it is.
    GameSession game(options({"--replay", torn.string(), "--pace", "0"}));
    ASSERT_TRUE(shows(game, "PLAYER  2 WHAT IS YOUR NAME"))
        << game.tmux().last().dump();
    game.send_keys({"C-c"});
    expect_ended(game, 0);
    EXPECT_TRUE(shows(game, "its last line was cut short as it was written"))
        << game.tmux().last().dump();
  }
  EXPECT_EQ(read_file(torn), whole + "0c0ffee0 a 1");
  GameSession game(options({"--resume"}));
  game.expect_prompt(Prompt::MOVE);
  game.type_line(game.choose_move(true).answer());
  game.wait_prompt();
  // The kept game goes on from its last whole line.
  const std::string now = read_file(kept("game.rec"));
  EXPECT_TRUE(now.starts_with(whole)) << now;
  EXPECT_GT(lines(now), 9) << now;
  EXPECT_EQ(now.find("0c0ffee0"), std::string::npos);
}

TEST_F(KeptGame, ASecondGameDoesNotWriteTheFirstOnesRecord) {
  GameSession first(options());
  first.start_two_player_game();
  const std::string kept_then = read_file(kept("game.rec"));
  {
    GameSession second(options());
    expect_ended(second, 1);
    EXPECT_TRUE(shows(second, "another novaroute is playing"))
        << second.tmux().last().dump();
  }
  EXPECT_EQ(read_file(kept("game.rec")), kept_then);
  // The first plays on and keeps its game.
  first.type_line(first.choose_move(true).answer());
  first.wait_prompt();
  EXPECT_GT(read_file(kept("game.rec")).size(), kept_then.size());
}

TEST_F(KeptGame, ARecordPlaysBackToWatch) {
  const std::vector<Step> steps = reference();
  const fs::path finished = kept("last-1.rec", "reference");
  GameSession game(options({"--replay", finished.string(), "--pace", "0"}));
  // The final standings stay until a key.
  ASSERT_TRUE(shows(game, "ANOTHER GAME? N")) << game.tmux().last().dump();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(game.tmux().last().contains("AFTER"));
  game.send_keys({"q"});
  expect_ended(game, 0);

  // Ctrl-C ends it in the middle.
  GameSession slow(options({"--replay", finished.string(), "--pace", "2000"}));
  ASSERT_TRUE(shows(slow, "HOW MANY PLAYERS")) << slow.tmux().last().dump();
  slow.send_keys({"C-c"});
  expect_ended(slow, 0);
}

TEST_F(KeptGame, AReplayPausesStepsAndJumpsByItsKeys) {
  reference();
  const fs::path finished = kept("last-1.rec", "reference");
  // A pace at which the game alone would take many minutes.
  GameSession game(options({"--replay", finished.string(), "--pace", "2000"}));
  ASSERT_TRUE(shows(game, "HOW MANY PLAYERS")) << game.tmux().last().dump();
  // Paused, a step plays the first answer and stops on its screen.
  game.send_keys({"Space", "Right"});
  ASSERT_TRUE(shows(game, "HOW MANY PLAYERS (2-4)? 2"))
      << game.tmux().last().dump();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(game.tmux().last().contains("WHAT IS YOUR NAME"));
  // End shows the last screen at once, and Left steps back from it to the
  // answer before the last: the standings' question not yet answered.
  game.send_keys({"End"});
  ASSERT_TRUE(shows(game, "ANOTHER GAME? N")) << game.tmux().last().dump();
  game.send_keys({"Left"});
  ASSERT_TRUE(game.tmux().wait_for([](const e2e::PaneScreen& screen) {
    return !screen.contains("ANOTHER GAME? N") &&
           !screen.contains("HOW MANY PLAYERS");
  })) << game.tmux().last().dump();
  game.send_keys({"q"});
  expect_ended(game, 0);
}

}  // namespace

// `novaroute --list` with the test's own folder of kept games.
std::string listed(const fs::path& state_home) {
  const std::string command = "XDG_STATE_HOME='" + state_home.string() + "' '" +
                              NOVAROUTE_BINARY + "' --list 2>&1";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    std::array<char, 512> chunk{};
    while (std::fgets(chunk.data(), chunk.size(), pipe) != nullptr) {
      out += chunk.data();
    }
    EXPECT_EQ(pclose(pipe), 0) << out;
  }
  return out;
}

TEST_F(KeptGame, ListTellsOfEachKeptGameWhereItStandsAndItsFile) {
  EXPECT_EQ(listed(dir_ / "state"),
            "No games are kept in " + kept("").parent_path().string() + ".\n");
  {
    GameSession game(options());
    game.start_two_player_game("ANN", "BOB");
    ASSERT_EQ(kill(game.game_pid(), SIGKILL), 0);
  }
  {
    // The first game goes aside; the next stops in its set-up.
    GameSession game(options({"--new"}));
    game.expect_prompt(Prompt::PLAYERS);
    game.type_line("3");
    game.expect_prompt(Prompt::NAME);
    game.type_line("EVE");
    game.expect_prompt(Prompt::NAME);
    ASSERT_EQ(kill(game.game_pid(), SIGKILL), 0);
  }
  std::ofstream(kept("last-1.rec")) << "not a record\n";
  fs::path aside;
  for (const auto& entry : fs::directory_iterator(kept("").parent_path())) {
    if (entry.path().filename().string().starts_with("aside-")) {
      aside = entry.path();
    }
  }
  ASSERT_FALSE(aside.empty());
  const std::string out = listed(dir_ / "state");
  std::istringstream lines(out);
  std::vector<std::string> got;
  for (std::string line; std::getline(lines, line);) {
    got.push_back(line);
  }
  ASSERT_EQ(got.size(), 7U) << out;
  EXPECT_EQ(got[0], "Games kept in " + kept("").parent_path().string() + ":");
  EXPECT_EQ(got[1], "  in play    still in its set-up");
  EXPECT_EQ(got[2], "             " + kept("game.rec").string());
  // Whoever the dice made first is the one whose turn it is.
  EXPECT_TRUE(got[3] == "  put aside  ANN and BOB, move 0 of 48, ANN's turn" ||
              got[3] == "  put aside  ANN and BOB, move 0 of 48, BOB's turn")
      << got[3];
  EXPECT_EQ(got[4], "             " + aside.string());
  EXPECT_TRUE(got[5].starts_with("  finished   cannot be read: ")) << got[5];
  EXPECT_EQ(got[6], "             " + kept("last-1.rec").string());
}
