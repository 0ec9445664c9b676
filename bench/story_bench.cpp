// The story of a whole 48-move game, as `novaroute --story FILE` tells it:
// the record read, its game replayed headless with every move's worths and
// turning points taken, and the text with its chart made.

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/headless.hpp"
#include "record/record.hpp"
#include "record/recording.hpp"
#include "run/story.hpp"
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

}  // namespace
