#include <benchmark/benchmark.h>

#include <string_view>

#include "console/console.hpp"
#include "console/headless.hpp"
#include "console/number_text.hpp"

namespace {

constexpr std::string_view kLine = "PLAYER         STOCK VALUE   CASH  TOTAL";
static_assert(kLine.size() == 40);

void BM_PrintTextLine(benchmark::State& state) {
  console::HeadlessPlatform platform;
  console::Console con(platform);
  for (auto _ : state) {
    con.locate(1, 1);
    con.print_text(kLine);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PrintTextLine);

// A whole screen as the reports build one: clear, then every row printed.
// The 25th row stops one short of the edge so the screen does not scroll.
void BM_ClearAndFillScreen(benchmark::State& state) {
  console::HeadlessPlatform platform;
  console::Console con(platform);
  for (auto _ : state) {
    con.clear_screen();
    for (int row = 1; row <= 25; ++row) {
      con.locate(row, 1);
      con.print_text(row < 25 ? kLine : kLine.substr(0, 39));
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ClearAndFillScreen);

// The same screen with a name, a tab and three numbers on every row.
void BM_ClearAndFillReportScreen(benchmark::State& state) {
  console::HeadlessPlatform platform;
  console::Console con(platform);
  for (auto _ : state) {
    con.clear_screen();
    for (int row = 1; row <= 25; ++row) {
      con.locate(row, 1);
      con.print_text("ANDROMEDA");
      con.tab_to(12);
      con.print_number(123456.7f);
      con.print_number(6000.0f);
      con.print_number(static_cast<float>(row) / 3.0f);
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ClearAndFillReportScreen);

void BM_NumberText(benchmark::State& state) {
  const float kValues[] = {6000.0f,       1234.5678f, 1.0f / 3.0f, 12345678.0f,
                           0.0123456789f, 3.4e38f,    1.4e-45f,    -250.0f};
  const float value = kValues[state.range(0)];
  for (auto _ : state) {
    benchmark::DoNotOptimize(console::number_text(value));
  }
}
BENCHMARK(BM_NumberText)->DenseRange(0, 7);

}  // namespace
