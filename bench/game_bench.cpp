// The engine without a terminal: whole games, one keystroke in the line
// editor, one turn screen; and the same keystroke and turn screen drawn by
// the terminal front end into a pipe.

#include <benchmark/benchmark.h>

#include <vector>

#include "console/console.hpp"
#include "console/headless.hpp"
#include "console/line_input.hpp"
#include "rules/moves/move_entry.hpp"
#include "scripted_game.hpp"
#include "state/game.hpp"
#include "terminal_sink.hpp"

namespace {

using console::Key;

// A complete 48-turn game of two players with scripted answers; the pause
// after the first player is drawn takes no time here.
void BM_HeadlessGame(benchmark::State& state) {
  const std::vector<Key>& keys = bench::scripted_game_keys();
  for (auto _ : state) {
    console::HeadlessPlatform platform(keys);
    platform.set_time(bench::SCRIPT_TIME);
    bench::play_scripted_game(platform);
    benchmark::DoNotOptimize(platform.keys_left());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["keys"] = static_cast<double>(keys.size());
}
BENCHMARK(BM_HeadlessGame)->Unit(benchmark::kMicrosecond);

// Lines of 20 characters typed at row 23; every other line writes other
// letters, so that each key changes its cell.
std::vector<Key> typed_line(char first) {
  std::vector<Key> keys;
  for (int i = 0; i < 20; ++i) {
    keys.push_back(console::char_key(static_cast<std::uint8_t>(first + i)));
  }
  keys.push_back(console::char_key(13));
  return keys;
}

template <typename Platform>
void type_lines(benchmark::State& state,
                Platform& platform,
                console::Console& con) {
  const std::vector<Key> lines[] = {typed_line('A'), typed_line('a')};
  int n = 0;
  for (auto _ : state) {
    platform.add_keys(lines[n++ % 2]);
    con.locate(23, 1);
    benchmark::DoNotOptimize(console::read_line(con));
  }
  // One key is one item: 20 characters and Enter a line.
  state.SetItemsProcessed(state.iterations() * 21);
}

void BM_KeystrokeHeadless(benchmark::State& state) {
  console::HeadlessPlatform platform;
  console::Console con(platform);
  type_lines(state, platform, con);
}
BENCHMARK(BM_KeystrokeHeadless);

void BM_KeystrokeEchoedToTerminal(benchmark::State& state) {
  const auto term = bench::pipe_front_end();
  std::size_t bytes = 0;
  bench::Replay platform({}, [&](const console::Frame& frame) {
    term->platform().present(frame);
    bytes += term->drain();
  });
  console::Console con(platform);
  type_lines(state, platform, con);
  state.counters["bytes_per_key"] =
      benchmark::Counter(static_cast<double>(bytes) /
                         static_cast<double>(state.iterations() * 21));
}
BENCHMARK(BM_KeystrokeEchoedToTerminal);

// The game state at the move prompt of turn 20 of the scripted game.
game::GameState state_at_turn(int turn) {
  class Stop {};
  class Watcher : public console::HeadlessPlatform {
   public:
    Watcher(const std::vector<Key>& keys, int turn)
        : HeadlessPlatform(keys), turn_(turn) {}
    void watch(const game::GameState& state) { state_ = &state; }
    Key wait_key() override {
      if (state_->move_count == turn_ && state_->candidate_count > 0 &&
          bench::wait_kind(last_screen(), last_cursor()) ==
              test::Prompt::MOVE) {
        throw Stop();
      }
      return HeadlessPlatform::wait_key();
    }

   private:
    int turn_;
    const game::GameState* state_ = nullptr;
  };
  Watcher platform(bench::scripted_game_keys(), turn);
  platform.set_time(bench::SCRIPT_TIME);
  console::Console con(platform);
  game::Game game(con);
  platform.watch(game.state);
  try {
    bench::play_scripted_game_on(game);
  } catch (const Stop&) {
  }
  return game.state;
}

std::vector<Key> move_keys(const game::GameState& state) {
  const game::Square square = state.candidates[1];
  return {console::char_key(static_cast<std::uint8_t>('0' + square.row)),
          console::char_key(static_cast<std::uint8_t>('A' + square.column - 1)),
          console::char_key(13)};
}

template <typename Platform>
void turn_screens(benchmark::State& state,
                  Platform& platform,
                  console::Console& con) {
  const game::GameState turn = state_at_turn(20);
  const std::vector<Key> keys = move_keys(turn);
  game::Game game(con);
  for (auto _ : state) {
    game.state = turn;
    platform.add_keys(keys);
    moves::read_move(game);
  }
  state.SetItemsProcessed(state.iterations());
}

// The map, the five marks, the name line and the prompt, and the three keys
// of the answer.
void BM_TurnScreenHeadless(benchmark::State& state) {
  console::HeadlessPlatform platform;
  console::Console con(platform);
  turn_screens(state, platform, con);
}
BENCHMARK(BM_TurnScreenHeadless)->Unit(benchmark::kMicrosecond);

void BM_TurnScreenOnTerminal(benchmark::State& state) {
  const auto term = bench::pipe_front_end();
  bench::Replay platform({}, [&](const console::Frame& frame) {
    term->platform().present(frame);
    term->drain();
  });
  console::Console con(platform);
  turn_screens(state, platform, con);
}
BENCHMARK(BM_TurnScreenOnTerminal)->Unit(benchmark::kMicrosecond);

}  // namespace
