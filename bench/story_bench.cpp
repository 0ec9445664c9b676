// The story of a whole 48-move game, as `novaroute --story FILE` tells it:
// the record read, its game replayed headless with every move's worths and
// turning points taken, and the text with its chart made; and what a room
// of the server spends to tell its clients the story after every move.

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/headless.hpp"
#include "record/record.hpp"
#include "record/recording.hpp"
#include "run/kept_play.hpp"
#include "run/program.hpp"
#include "run/story.hpp"
#include "run/story_json.hpp"
#include "scripted_game.hpp"
#include "terminal/story_text.hpp"

namespace {

std::string recorded_game(int players) {
  const std::vector<console::Key> keys = bench::game_keys(players);
  console::HeadlessPlatform keyboard(keys);
  keyboard.set_time(bench::SCRIPT_TIME);
  std::string text;
  record::Recorder recorder(
      keyboard, [&text](std::string_view lines) { text += lines; },
      record::Header{});
  bench::play_scripted_game(recorder);
  recorder.finish();
  return text;
}

void BM_StoryOfWholeGame(benchmark::State& state) {
  const std::string text = recorded_game(static_cast<int>(state.range(0)));
  const terminal::StoryLook look{80, true, true};
  std::size_t told = 0;
  std::size_t turning_points = 0;
  for (auto _ : state) {
    const std::vector<run::GameStory> stories =
        run::story_of(record::parse_record(text));
    if (stories.size() != 1 || stories[0].moves() != 48) {
      state.SkipWithError("the story is not of one 48-move game");
      break;
    }
    const std::string story = terminal::story_text(stories[0], look);
    benchmark::DoNotOptimize(story.data());
    told = story.size();
    turning_points = stories[0].turning_points.size();
  }
  state.counters["story_bytes"] = static_cast<double>(told);
  state.counters["turning_points"] = static_cast<double>(turning_points);
}
BENCHMARK(BM_StoryOfWholeGame)->Arg(4)->Arg(2)->Unit(benchmark::kMillisecond);

// A room's teller: after every move and at the end the story so far is
// closed on a copy and made JSON for the clients, as the room does.
class RoomTeller : public run::Turns {
 public:
  void answer_of(int /*player*/) override {}
  void dialogue(bool /*open*/) override {}
  void move_asked(const game::GameState& state) override {
    teller.move_asked(state);
    tell();
  }
  void purchases_asked(const game::GameState& state) override {
    teller.purchases_asked(state);
  }
  void game_ended(const game::GameState& state) override {
    teller.game_ended(state);
    tell();
  }
  void tell() {
    run::StoryTeller told = teller;
    told.close();
    json = run::story_json(told.stories().back());
    benchmark::DoNotOptimize(json.data());
    ++told_times;
  }
  run::StoryTeller teller;
  std::string json;
  int told_times = 0;
};

// The game's replay alone, and with the story told at every move: the
// difference is the room's cost of the chart for a whole game.
void BM_RoomTellsStoryAtEveryMove(benchmark::State& state) {
  const std::string text = recorded_game(4);
  const record::Record record = record::parse_record(text);
  const bool telling = state.range(0) != 0;
  std::size_t json_bytes = 0;
  int told_times = 0;
  for (auto _ : state) {
    RoomTeller room;
    run::Options options = run::options_of(record.header);
    if (telling) {
      options.turns = &room;
    }
    run::replay_alone(record, options, false);
    json_bytes = room.json.size();
    told_times = room.told_times;
  }
  state.counters["json_bytes"] = static_cast<double>(json_bytes);
  state.counters["told"] = told_times;
}
BENCHMARK(BM_RoomTellsStoryAtEveryMove)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
