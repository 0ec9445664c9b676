// How long each level of the computer takes over one decision (its move,
// its purchases for a turn), timed one by one over the states of whole games
// between normal players: the median and the slowest.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "asked_states.hpp"
#include "rules/strategy/levels.hpp"

namespace {

// Twenty games of two and of four players, seeds 101 to 120.
const bench::AskedStates& asked_states() {
  static const bench::AskedStates states = bench::ask_normal(101, 120, 7);
  return states;
}

// Every state timed once by the wall clock (one decision each, on this one
// thread); the benchmark's own time is the whole pass.
template <typename Ask>
void decide(benchmark::State& bench,
            const std::vector<game::GameState>& states,
            Ask ask) {
  const auto level = static_cast<strategy::Level>(bench.range(0));
  const std::unique_ptr<strategy::Strategy> computer =
      strategy::make_computer(level, 1);
  std::vector<double> took_ms;
  for (auto _ : bench) {
    took_ms.clear();
    for (const game::GameState& s : states) {
      const auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(ask(*computer, s));
      const std::chrono::duration<double, std::milli> took =
          std::chrono::steady_clock::now() - start;
      took_ms.push_back(took.count());
    }
  }
  std::sort(took_ms.begin(), took_ms.end());
  bench.SetLabel(std::string(strategy::level_name(level)));
  bench.counters["states"] = static_cast<double>(took_ms.size());
  bench.counters["median_ms"] = took_ms[took_ms.size() / 2];
  bench.counters["slowest_ms"] = took_ms.back();
}

void BM_LevelMove(benchmark::State& bench) {
  decide(bench, asked_states().moves,
         [](strategy::Strategy& c, const game::GameState& s) {
           return c.move_answer(s);
         });
}
BENCHMARK(BM_LevelMove)
    ->DenseRange(0, 2)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_LevelPurchases(benchmark::State& bench) {
  decide(bench, asked_states().purchases,
         [](strategy::Strategy& c, const game::GameState& s) {
           return c.purchase_answers(s);
         });
}
BENCHMARK(BM_LevelPurchases)
    ->DenseRange(0, 2)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
