// A record watched with the watcher's keys, against the screens the game
// showed as it was played: where a pause, a step on or back, and the jump
// to the end land, and what the pace spends.
#include "run/watch.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/headless.hpp"
#include "record/record.hpp"
#include "record/recording.hpp"
#include "run/kept_play.hpp"
#include "run/program.hpp"
#include "state/game.hpp"
#include "support/key_script.hpp"
#include "support/screen_expect.hpp"
#include "support/scripted_player.hpp"

namespace {

using console::Key;

// A people's game, played once: its record and the screen at each answer.
class Played : public test::ScriptedPlayer {
 public:
  void answer_accepted(const console::Frame& frame) override {
    ScriptedPlayer::answer_accepted(frame);
    answers.push_back(test::screen_rows(frame.screen));
  }
  std::vector<std::vector<std::string>> answers;
};

struct Game {
  record::Record record;
  std::vector<std::vector<std::string>> answers;
  std::vector<std::string> last;  // the screen the game ended on
};

Game played_game(const run::Options& options) {
  Played played;
  played.set_time({12, 34, 56, 0});
  played.add_keys(test::keys("2\r"));
  played.maxima.push_back("3");
  std::string text;
  record::Recorder recorder(
      played, [&text](std::string_view lines) { text += lines; },
      run::header_for(options));
  console::Console con(recorder);
  game::Game game(con);
  played.watch(game.state);
  // F1 at the first move shortens the game to three.
  played.add_polled_keys({Key::F1});
  run::run_program(game, options);
  recorder.finish();
  return Game{record::parse_record(text), played.answers,
              test::screen_rows(played.last_screen())};
}

const Game& two_player_game() {
  static const Game made = played_game(run::Options());
  return made;
}

// The watcher's screen and keyboard: keys typed while the replay plays
// (polled) and keys for when it waits for one (paused, or at the end),
// each such wait noting the screen it shows.
class Screen : public console::HeadlessPlatform {
 public:
  console::Key wait_key() override {
    at_waits.push_back(test::screen_rows(last_screen()));
    return HeadlessPlatform::wait_key();
  }
  std::vector<std::vector<std::string>> at_waits;
};

TEST(Watch, PaceZeroSpendsNoTimeAndEndsOnTheGamesLastScreen) {
  const Game& game = two_player_game();
  Screen screen;
  screen.add_keys({console::char_key('x')});
  EXPECT_EQ(run::watch_record(game.record, screen, 0), run::Watched::ENDED);
  EXPECT_EQ(screen.slept_ms(), 0);
  ASSERT_EQ(screen.at_waits.size(), 1U);
  EXPECT_EQ(screen.at_waits[0], game.last);
}

// A computer's seat types from the record, as in any replay.
TEST(Watch, GameWithAComputerPlaysToItsLastScreen) {
  const Game game = played_game({.computers = 1, .pace_ms = 0});
  ASSERT_TRUE(game.record.finished);
  for (const int pace : {0, 125}) {
    Screen screen;
    screen.add_keys({console::char_key('x')});
    EXPECT_EQ(run::watch_record(game.record, screen, pace),
              run::Watched::ENDED);
    ASSERT_EQ(screen.at_waits.size(), 1U) << "pace " << pace;
    EXPECT_EQ(screen.at_waits[0], game.last) << "pace " << pace;
  }
}

TEST(Watch, PlusQuickensAndMinusSlowsThePace) {
  const Game& game = two_player_game();
  const auto slept = [&game](std::vector<Key> keys) {
    Screen screen;
    screen.add_polled_keys(keys);
    screen.add_keys({console::char_key('x')});
    run::watch_record(game.record, screen, 125);
    return screen.slept_ms();
  };
  const long at_pace = slept({});
  EXPECT_GT(at_pace, 0);
  EXPECT_LT(slept({console::char_key('+')}), at_pace);
  EXPECT_LT(slept({console::char_key('+'), console::char_key('+')}),
            slept({console::char_key('+')}));
  EXPECT_GT(slept({console::char_key('-')}), at_pace);
}

TEST(Watch, StepsLandOnTheScreenOfEachAnswerForwardAndBack) {
  const Game& game = two_player_game();
  ASSERT_GE(game.answers.size(), 4U);
  Screen screen;
  screen.add_polled_keys({console::char_key(' ')});
  screen.add_keys({Key::RIGHT, Key::RIGHT, Key::RIGHT, Key::LEFT, Key::LEFT,
                   Key::RIGHT, console::char_key('q')});
  EXPECT_EQ(run::watch_record(game.record, screen, 125), run::Watched::STOPPED);
  // Paused at the first wait, then on answers 1, 2, 3, back to 2 and 1,
  // and on to 2 again.
  ASSERT_EQ(screen.at_waits.size(), 7U);
  const std::vector<std::size_t> landed = {0, 1, 2, 1, 0, 1};
  for (std::size_t i = 0; i < landed.size(); ++i) {
    EXPECT_EQ(screen.at_waits[i + 1], game.answers[landed[i]])
        << "wait " << i + 1;
  }
}

TEST(Watch, EndJumpsToTheLastScreenAndLeftStepsBackFromIt) {
  const Game& game = two_player_game();
  Screen screen;
  screen.add_polled_keys({Key::END});
  screen.add_keys({Key::LEFT, console::char_key('q')});
  EXPECT_EQ(run::watch_record(game.record, screen, 125), run::Watched::STOPPED);
  EXPECT_EQ(screen.slept_ms(), 0);
  ASSERT_EQ(screen.at_waits.size(), 2U);
  EXPECT_EQ(screen.at_waits[0], game.last);
  EXPECT_EQ(screen.at_waits[1], game.answers[game.answers.size() - 2]);
}

TEST(Watch, QOrCtrlCStopsWhilePlaying) {
  const Game& game = two_player_game();
  for (const Key key : {console::char_key('q'), console::char_key(3)}) {
    Screen screen;
    screen.add_polled_keys({key});
    EXPECT_EQ(run::watch_record(game.record, screen, 125),
              run::Watched::STOPPED);
    EXPECT_TRUE(screen.at_waits.empty());
  }
}

// A page's slider: each wait's key comes with the place it asks for.
TEST(Watch, SliderLandsOnTheScreenOfTheAnswerItAsksForEitherWay) {
  const Game& game = two_player_game();
  const int total = static_cast<int>(game.record.blocks.size());
  ASSERT_GE(total, 4);
  Screen screen;
  // Nothing asked at the key that pauses it.
  std::vector<std::optional<int>> asked = {std::nullopt, 3, 1,
                                           std::nullopt, 0, total};
  std::size_t next = 0;
  std::vector<int> heard;
  int ends = 0;
  const run::WatchHooks hooks{
      .at = [&heard](int answers) { heard.push_back(answers); },
      .seek = [&]() -> std::optional<int> {
        return next < asked.size() ? asked[next++] : std::nullopt;
      },
      .at_end = [&ends] { ++ends; },
  };
  // Paused at the start; a key for each place, a step on, then on to the
  // end.
  const Key wake = console::char_key(27);
  screen.add_polled_keys({console::char_key(' ')});
  screen.add_keys({wake, wake, Key::RIGHT, wake, wake, console::char_key(' '),
                   console::char_key('x')});
  EXPECT_EQ(run::watch_record(game.record, screen, 125, hooks),
            run::Watched::ENDED);
  ASSERT_EQ(screen.at_waits.size(), 7U);
  EXPECT_EQ(screen.at_waits[1], game.answers[2]);
  EXPECT_EQ(screen.at_waits[2], game.answers[0]);
  EXPECT_EQ(screen.at_waits[3], game.answers[1]);
  // At 0 it stands at the first wait, as the replay began.
  EXPECT_EQ(screen.at_waits[4], screen.at_waits[0]);
  EXPECT_EQ(screen.at_waits[5], game.answers.back());
  EXPECT_EQ(screen.at_waits[6], game.last);
  EXPECT_EQ(heard.back(), total);
  EXPECT_EQ(ends, 1);
}

}  // namespace
