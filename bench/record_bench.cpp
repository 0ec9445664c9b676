// The game record: resuming a whole 48-turn four-player game to its screen,
// and one between two hard computers, what recording costs a game per
// accepted answer, and the record's size.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/headless.hpp"
#include "record/record.hpp"
#include "record/recording.hpp"
#include "record/store.hpp"
#include "run/kept_play.hpp"
#include "run/program.hpp"
#include "scripted_game.hpp"
#include "state/game.hpp"
#include "terminal/kept_games.hpp"
#include "terminal_sink.hpp"

namespace {

struct Whole {
  std::vector<console::Key> keys;
  std::string text;  // its record, finished
  int answers = 0;
};

const Whole& whole_game(int players) {
  static std::optional<Whole> games[5];
  std::optional<Whole>& game = games[players];
  if (!game) {
    Whole made;
    made.keys = bench::game_keys(players);
    console::HeadlessPlatform keyboard(made.keys);
    keyboard.set_time(bench::SCRIPT_TIME);
    record::Recorder recorder(
        keyboard, [&made](std::string_view lines) { made.text += lines; },
        record::Header{});
    bench::play_scripted_game(recorder);
    recorder.finish();
    made.answers =
        static_cast<int>(record::parse_record(made.text).blocks.size());
    game = std::move(made);
  }
  return *game;
}

// A whole game between two hard computers at the default pace, the person
// at the keyboard saying how many play and that they want no other game.
const std::string& whole_hard_game() {
  static const std::string text = [] {
    std::string made;
    console::HeadlessPlatform keyboard(
        {console::char_key('2'), console::char_key(13), console::char_key('N'),
         console::char_key(13)});
    keyboard.set_time(bench::SCRIPT_TIME);
    run::Options options;
    options.computers = 2;
    options.level = strategy::Level::HARD;
    record::Recorder recorder(
        keyboard, [&made](std::string_view lines) { made += lines; },
        run::header_for(options));
    console::Console con(recorder);
    game::Game game(con);
    run::run_program(game, options);
    recorder.finish();
    if (game.state.move_count != 48) {
      throw std::runtime_error("the computers' game did not last 48 turns");
    }
    return made;
  }();
  return text;
}

// The record as kept at the last question, "ANOTHER GAME?": the whole game
// but its last answer.
std::string kept_at_the_last_question(const std::string& whole) {
  std::string text = whole;
  for (int cut = 0; cut < 2; ++cut) {
    text.erase(text.rfind('\n', text.size() - 2) + 1);
  }
  return text;
}

// What stands in for the terminal: it shows the resumed screen and stops
// the run at the first key it is asked for.
struct Shown {};
class Screen : public console::Platform {
 public:
  void present(const console::Frame& frame) override {
    benchmark::DoNotOptimize(frame.screen.cells[0][0].code);
    ++presents;
  }
  console::Key wait_key() override { throw Shown(); }
  std::optional<console::Key> poll_key() override { return std::nullopt; }
  console::TimeOfDay time_of_day() override { return bench::SCRIPT_TIME; }
  void sleep_ms(int /*milliseconds*/) override {}
  void beep() override {}
  int presents = 0;
};

// From the kept text to the prompt on the screen, as the terminal resumes:
// the record read and its game checked, then replayed into the screen.
void resume(benchmark::State& state, const std::string& kept) {
  for (auto _ : state) {
    const record::Record read = record::parse_record(kept);
    const run::Checked checked = run::check_record(read);
    benchmark::DoNotOptimize(checked.state.move_count);
    Screen screen;
    record::Replayer replayer(read, screen);
    console::Console con(replayer);
    game::Game resumed(con);
    try {
      run::run_program(resumed, run::options_of(read.header));
    } catch (const Shown&) {
    }
    if (screen.presents < 1 || resumed.state.move_count != 48) {
      state.SkipWithError("the resume did not end at the last question");
      break;
    }
  }
  state.counters["record_bytes"] = static_cast<double>(kept.size());
}

void BM_ResumeWholeGame(benchmark::State& state) {
  const Whole& game = whole_game(static_cast<int>(state.range(0)));
  resume(state, kept_at_the_last_question(game.text));
}
BENCHMARK(BM_ResumeWholeGame)->Arg(4)->Arg(2)->Unit(benchmark::kMillisecond);

// The same between two hard computers: their keys are in the record, and
// the search that made them is not run again.
void BM_ResumeHardComputersGame(benchmark::State& state) {
  resume(state, kept_at_the_last_question(whole_hard_game()));
}
BENCHMARK(BM_ResumeHardComputersGame)->Unit(benchmark::kMillisecond);

// The scripted game on `keyboard`, its record made into `text` or not.
void play(console::Platform& keyboard, bool recorded, std::string& text) {
  if (recorded) {
    text.clear();
    record::Recorder recorder(
        keyboard, [&text](std::string_view lines) { text += lines; },
        record::Header{});
    bench::play_scripted_game(recorder);
    recorder.finish();
  } else {
    bench::play_scripted_game(keyboard);
  }
  benchmark::DoNotOptimize(text.data());
}

// The answers of a game played once an iteration, and the time of each.
void count_answers(benchmark::State& state, int answers) {
  state.counters["answers"] = answers;
  state.counters["per_answer_us"] =
      benchmark::Counter(static_cast<double>(answers) * 1e-6,
                         benchmark::Counter::kIsIterationInvariantRate |
                             benchmark::Counter::kInvert);
}

// The whole game headless, with and without its record made: the
// difference over the answers is what recording costs an answer.
void BM_WholeGame(benchmark::State& state) {
  const Whole& game = whole_game(4);
  const bool recorded = state.range(0) != 0;
  std::string text;
  text.reserve(64 * 1024);
  for (auto _ : state) {
    console::HeadlessPlatform keyboard(game.keys);
    keyboard.set_time(bench::SCRIPT_TIME);
    play(keyboard, recorded, text);
  }
  count_answers(state, game.answers);
}
BENCHMARK(BM_WholeGame)
    ->ArgName("recorded")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

// The whole game drawn by the terminal front end into a pipe, with and
// without its record made: what an answer costs at the terminal, and what
// recording adds to it.
void BM_WholeGameOnTerminal(benchmark::State& state) {
  const Whole& game = whole_game(4);
  const bool recorded = state.range(0) != 0;
  const auto front_end = bench::pipe_front_end();
  std::string text;
  text.reserve(64 * 1024);
  for (auto _ : state) {
    bench::Replay keyboard(game.keys,
                           [&front_end](const console::Frame& frame) {
                             front_end->platform().present(frame);
                             front_end->drain();
                           });
    keyboard.set_time(bench::SCRIPT_TIME);
    play(keyboard, recorded, text);
  }
  count_answers(state, game.answers);
}
BENCHMARK(BM_WholeGameOnTerminal)
    ->ArgName("recorded")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

// The same with the record kept as the terminal keeps it: appended to a
// file and on the disk before the next answer.
void BM_WholeGameKeptOnDisk(benchmark::State& state) {
  const Whole& game = whole_game(4);
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() /
      ("novaroute-bench-" + std::to_string(getpid()) + ".rec");
  for (auto _ : state) {
    std::filesystem::remove(file);
    record::FileStore out = record::FileStore::create(file);
    console::HeadlessPlatform keyboard(game.keys);
    keyboard.set_time(bench::SCRIPT_TIME);
    record::Recorder recorder(
        keyboard, [&out](std::string_view lines) { out.append(lines); },
        record::Header{});
    bench::play_scripted_game(recorder);
    recorder.finish();
  }
  std::filesystem::remove(file);
  count_answers(state, game.answers);
}
BENCHMARK(BM_WholeGameKeptOnDisk)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
