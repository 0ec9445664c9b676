// What the front end writes to the terminal: a whole map screen, a one-line
// change below it, and an unchanged screen. The "bytes" counter is the
// figure that matters (a slow link feels every byte); the time is what
// drawing costs the program.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "console/console.hpp"
#include "display/map_display.hpp"
#include "state/game.hpp"
#include "terminal_sink.hpp"

namespace {

// The game on the front end of a 40 x 25 terminal of the given type whose
// output goes into a pipe that the benchmark drains and counts.
class CountingTerminal {
 public:
  explicit CountingTerminal(const std::string& term)
      : pipe_(bench::pipe_front_end(term)),
        con_(pipe_->platform()),
        game_(con_) {
    take();
  }
  game::Game& game() { return game_; }
  console::Console& con() { return con_; }
  // Bytes written since the last call.
  std::size_t take() { return pipe_->drain(); }

 private:
  std::unique_ptr<test::PipeTerminal> pipe_;
  console::Console con_;
  game::Game game_;
};

// A galaxy with a few stars, outposts and company squares.
void fill_galaxy(game::GameState& state) {
  state.move_count = 17;
  for (int row = 1; row <= 9; ++row) {
    for (int column = 1; column <= 12; ++column) {
      const int pick = (row * 7 + column * 5) % 23;
      state.map.at(row, column) = pick == 0   ? game::CellCode::STAR
                                  : pick == 1 ? game::CellCode::OUTPOST
                                  : pick < 4  ? game::company_code(pick - 1)
                                              : game::CellCode::EMPTY_SPACE;
    }
  }
}

const char* const TERMS[] = {"tmux-256color", "xterm-256color", "linux"};

// The turn screen's map drawn over the share purchase's text screen, as
// between two turns.
void BM_FullMapScreen(benchmark::State& state) {
  CountingTerminal term(TERMS[state.range(0)]);
  fill_galaxy(term.game().state);
  std::size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    term.con().set_colour(7, 0);
    term.con().clear_screen();
    for (int row = 1; row <= 24; ++row) {
      term.con().print_text("PLAYER 1 YOU NOW OWN 0 SHARES OF ALTAIR");
      term.con().end_line();
    }
    term.con().present();
    term.take();
    state.ResumeTiming();
    display::draw_galaxy_map(term.game());
    term.con().present();
    bytes += term.take();
  }
  state.SetLabel(TERMS[state.range(0)]);
  state.counters["bytes"] = benchmark::Counter(
      static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FullMapScreen)->DenseRange(0, 2);

// One line of text appearing below a map that is already shown, and
// blanked again, in turn.
void BM_OneLineChange(benchmark::State& state) {
  CountingTerminal term(TERMS[state.range(0)]);
  fill_galaxy(term.game().state);
  display::draw_galaxy_map(term.game());
  term.con().present();
  term.take();
  std::size_t bytes = 0;
  bool shown = false;
  for (auto _ : state) {
    term.con().locate(22, 1);
    term.con().set_colour(7, 0);
    term.con().print_text(shown ? std::string(23, ' ')
                                : std::string("ANN M=MAP, S=STK, T=TOT"));
    shown = !shown;
    term.con().present();
    bytes += term.take();
  }
  state.SetLabel(TERMS[state.range(0)]);
  state.counters["bytes"] = benchmark::Counter(
      static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OneLineChange)->DenseRange(0, 2);

// The screen shown again before a key wait without any change.
void BM_UnchangedScreen(benchmark::State& state) {
  CountingTerminal term("tmux-256color");
  fill_galaxy(term.game().state);
  display::draw_galaxy_map(term.game());
  term.con().present();
  term.take();
  std::size_t bytes = 0;
  for (auto _ : state) {
    term.con().present();
    bytes += term.take();
  }
  state.counters["bytes"] = benchmark::Counter(
      static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_UnchangedScreen);

}  // namespace
