// How long the computer player thinks: its move (a look-ahead over every
// offered square with the game's own rules) and its purchases, over the
// states of whole games between computer players.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "asked_states.hpp"
#include "rules/moves/placement.hpp"
#include "rules/strategy/computer.hpp"

namespace {

// Forty games of two and of four computer players, seeds 1 to 40.
const bench::AskedStates& asked_states() {
  static const bench::AskedStates states = bench::ask_normal(1, 40, 0);
  return states;
}

template <typename Ask>
void decide(benchmark::State& bench,
            const std::vector<game::GameState>& states,
            Ask ask) {
  strategy::ComputerPlayer computer;
  // The slowest single decision, timed once each.
  double slowest_ms = 0.0;
  for (const game::GameState& s : states) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(ask(computer, s));
    const std::chrono::duration<double, std::milli> took =
        std::chrono::steady_clock::now() - start;
    slowest_ms = std::max(slowest_ms, took.count());
  }
  std::size_t next = 0;
  for (auto _ : bench) {
    benchmark::DoNotOptimize(ask(computer, states[next]));
    next = (next + 1) % states.size();
  }
  bench.counters["states"] = static_cast<double>(states.size());
  bench.counters["slowest_ms"] = slowest_ms;
}

void BM_ComputerMove(benchmark::State& bench) {
  decide(bench, asked_states().moves,
         [](strategy::ComputerPlayer& c, const game::GameState& s) {
           return c.move_answer(s);
         });
}
BENCHMARK(BM_ComputerMove)->Unit(benchmark::kMicrosecond);

void BM_ComputerPurchases(benchmark::State& bench) {
  decide(bench, asked_states().purchases,
         [](strategy::ComputerPlayer& c, const game::GameState& s) {
           return c.purchase_answers(s);
         });
}
BENCHMARK(BM_ComputerPurchases)->Unit(benchmark::kMicrosecond);

// One offered square placed on a copy of the state by the rules alone, as
// a search does many times over.
void BM_MoveOnCopy(benchmark::State& bench) {
  const std::vector<game::GameState>& states = asked_states().moves;
  std::size_t next = 0;
  int k = 1;
  for (auto _ : bench) {
    const game::GameState& state = states[next];
    game::GameState copy = state;
    benchmark::DoNotOptimize(moves::apply_move(copy, state.candidates[k]));
    benchmark::DoNotOptimize(copy);
    if (++k > state.candidate_count) {
      k = 1;
      next = (next + 1) % states.size();
    }
  }
}
BENCHMARK(BM_MoveOnCopy);

}  // namespace
