// Computer players through the whole program: they type at the same
// prompts as people, never get an answer refused, and leave the person the
// keyboard for F1, Ctrl-C and "ANOTHER GAME".

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "console/fatal.hpp"
#include "console/headless.hpp"
#include "rules/strategy/computer.hpp"
#include "run/program.hpp"
#include "run/seats.hpp"
#include "run/set_up.hpp"
#include "run/start_up.hpp"
#include "run/turn.hpp"
#include "run/typist.hpp"
#include "state/game.hpp"
#include "support/key_script.hpp"

namespace {

std::string row_text(const console::Screen& screen, int row) {
  std::string text;
  for (int column = 1; column <= screen.width; ++column) {
    text.push_back(static_cast<char>(screen.at(row, column).code));
  }
  return text;
}

bool shows(const console::Screen& screen, std::string_view what) {
  for (int row = 1; row <= console::SCREEN_ROWS; ++row) {
    if (row_text(screen, row).find(what) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// The keyboard and screen a person sits at. It keeps every frame shown, and
// can press keys of its own when a text first appears on the screen.
class Watcher : public console::HeadlessPlatform {
 public:
  explicit Watcher(std::string_view script)
      : HeadlessPlatform(test::keys(script)) {
    set_time({12, 34, 56, 0});
  }
  void press_when_shown(std::string text, std::string_view script) {
    trigger_ = std::move(text);
    trigger_keys_ = test::keys(script);
  }
  void present(const console::Frame& frame) override {
    HeadlessPlatform::present(frame);
    frames_.push_back(frame.screen);
    for (std::string_view refused :
         {"?Redo from start", "INVALID RESPONSE", "TRY AGAIN", "Overflow"}) {
      if (shows(frame.screen, refused)) {
        refusals_.push_back(std::string(refused));
      }
    }
    if (!trigger_.empty() && shows(frame.screen, trigger_)) {
      add_polled_keys(trigger_keys_);
      trigger_.clear();
    }
  }
  const std::vector<console::Screen>& frames() const { return frames_; }
  const std::vector<std::string>& refusals() const { return refusals_; }

 private:
  std::vector<console::Screen> frames_;
  std::vector<std::string> refusals_;
  std::string trigger_;
  std::vector<console::Key> trigger_keys_;
};

struct Seated {
  explicit Seated(std::string_view script)
      : watcher(script), con(watcher), game(con) {}
  Watcher watcher;
  console::Console con;
  game::Game game;
};

TEST(ComputerGame, AllSeatsPlayToTheFinalStandingsWithNothingRefused) {
  for (const char* players : {"2", "3", "4"}) {
    Seated seated(std::string(players) + "\rN\r");
    run::run_program(seated.game, {.computers = 4, .pace_ms = 0});
    const console::Screen& last = seated.watcher.last_screen();
    EXPECT_TRUE(shows(last, "THE GAME IS OVER")) << players;
    EXPECT_TRUE(shows(last, "ANOTHER GAME? N")) << players;
    EXPECT_EQ(seated.game.state.move_count, 48) << players;
    EXPECT_TRUE(shows(last, "VEGA") && shows(last, "ORION")) << players;
    EXPECT_EQ(seated.watcher.refusals(), std::vector<std::string>()) << players;
    EXPECT_EQ(seated.watcher.beeps(), 0) << players;
    EXPECT_EQ(seated.watcher.keys_left(), 0u) << players;
  }
}

// The clock seeds the computers' own dice as it seeds the game: at every
// level, the same clock gives the same game frame for frame; and the other
// levels play other games on it.
TEST(ComputerGame, AtEveryLevelTheSameClockGivesTheSameFrames) {
  std::vector<std::vector<console::Screen>> games;
  for (const strategy::Level level :
       {strategy::Level::EASY, strategy::Level::NORMAL,
        strategy::Level::HARD}) {
    std::vector<console::Screen> first;
    for (int run = 0; run < 2; ++run) {
      Seated seated("2\rN\r");
      run::run_program(seated.game,
                       {.computers = 4, .pace_ms = 0, .level = level});
      EXPECT_TRUE(shows(seated.watcher.last_screen(), "THE GAME IS OVER"));
      EXPECT_EQ(seated.watcher.refusals(), std::vector<std::string>());
      if (run == 0) {
        first = seated.watcher.frames();
      } else {
        EXPECT_TRUE(seated.watcher.frames() == first)
            << strategy::level_name(level);
      }
    }
    games.push_back(first);
  }
  EXPECT_FALSE(games[0] == games[1]);
  EXPECT_FALSE(games[1] == games[2]);
}

// Records what the computer typed, so that a person can type it too.
class Recorder : public strategy::Strategy {
 public:
  std::string_view name() const override { return "recorder"; }
  std::string move_answer(const game::GameState& state) override {
    lines.push_back(computer_.move_answer(state));
    return lines.back();
  }
  std::vector<std::string> purchase_answers(
      const game::GameState& state) override {
    auto answers = computer_.purchase_answers(state);
    lines.insert(lines.end(), answers.begin(), answers.end());
    return answers;
  }
  std::vector<std::string> lines;

 private:
  strategy::ComputerPlayer computer_;
};

TEST(ComputerGame, ItsKeysShowTheScreensThatAPersonTypingThemSees) {
  Seated computer("2\rN\r");
  run::Typist typist(computer.watcher, 0);
  computer.con.set_platform(typist);
  Recorder recorder;
  run::Seats seats(typist);
  seats.seat(1, recorder);
  seats.seat(2, recorder);
  run::start_up(computer.game);
  run::start_run(computer.game);
  run::play_games(computer.game, seats);

  std::string script = "2\rVEGA\rORION\r";
  for (const std::string& line : recorder.lines) {
    script += line + "\r";
  }
  Seated person(script + "N\r");
  run::run_program(person.game);

  ASSERT_EQ(person.watcher.keys_left(), 0u);
  // Frame by frame the same: nothing the computer did drew on the game's
  // generator, so the recorded keys replay the game exactly.
  ASSERT_EQ(computer.watcher.frames().size(), person.watcher.frames().size());
  EXPECT_TRUE(computer.watcher.frames() == person.watcher.frames());
  EXPECT_EQ(computer.game.state, person.game.state);
}

TEST(ComputerGame, APersonAnswersTheGameLengthDialogueInAComputersTurn) {
  // F1 while the computer types its first move; the dialogue follows the
  // move, and the person ends the game after this turn.
  Seated seated("2\r1\rN\r");
  seated.watcher.press_when_shown("WHAT IS YOUR MOVE", "<F1>");
  run::run_program(seated.game, {.computers = 2, .pace_ms = 125});
  EXPECT_EQ(seated.game.state.max_moves, 1);
  EXPECT_EQ(seated.game.state.move_count, 1);
  EXPECT_TRUE(shows(seated.watcher.last_screen(), "THE GAME IS OVER"));
  EXPECT_EQ(seated.watcher.keys_left(), 0u);
}

TEST(ComputerGame, CtrlCInAComputersTurnBreaks) {
  Seated seated("2\r");
  seated.watcher.press_when_shown("WHAT IS YOUR MOVE", "<C-C>");
  try {
    run::run_program(seated.game, {.computers = 2, .pace_ms = 125});
    FAIL() << "the game went on";
  } catch (const console::FatalError& error) {
    EXPECT_EQ(error.kind(), console::FatalError::Kind::BREAK);
  }
  EXPECT_TRUE(shows(seated.con.screen(), "*Break*"));
  // The console has its own keyboard back.
  EXPECT_EQ(&seated.con.platform(), &seated.watcher);
}

TEST(ComputerGame, OnePersonPlaysAWholeGameAgainstTheComputer) {
  // The person takes the first offered square and buys nothing; the
  // computer sits at seat 2.
  class Person : public Watcher {
   public:
    Person() : Watcher("2\rANN\r") {}
    const game::GameState* state = nullptr;
    console::Key wait_key() override {
      if (keys_left() == 0) {
        const std::string row = row_text(last_screen(), last_cursor().row);
        if (row.find("WHAT IS YOUR MOVE") != std::string::npos) {
          const game::Square square = state->candidates[1];
          add_keys(test::keys(std::to_string(square.row) +
                              static_cast<char>('A' + square.column - 1) +
                              "\r"));
        } else if (row.find("ANOTHER GAME") != std::string::npos) {
          add_keys(test::keys("N\r"));
        } else {
          add_keys(test::keys("\r"));
        }
      }
      return HeadlessPlatform::wait_key();
    }
  };
  Person person;
  console::Console con(person);
  game::Game game(con);
  person.state = &game.state;
  run::run_program(game, {.computers = 1, .pace_ms = 0});
  const console::Screen& last = person.last_screen();
  EXPECT_TRUE(shows(last, "THE GAME IS OVER"));
  EXPECT_TRUE(shows(last, "ANN") && shows(last, "ORION"));
  EXPECT_EQ(game.state.move_count, 48);
  EXPECT_EQ(person.refusals(), std::vector<std::string>());
}

}  // namespace
