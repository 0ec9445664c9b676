// What the game sends to the terminal over the scripted game: bytes per
// turn screen, per share-purchase round and per keystroke echo, against the
// cells that really changed. The front end is compared with a
// straightforward renderer that copies the whole 40 x 25 screen into curses
// and refreshes at every frame, on the same game: once in the game's own
// 256-colour palette entries, and once in the 8 basic colours with bright
// as bold, as a plain curses program of the game would draw it.

#include <benchmark/benchmark.h>

#include <cwchar>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console/screen.hpp"
#include "scripted_game.hpp"
#include "terminal/colours.hpp"
#include "terminal/glyphs.hpp"
#include "terminal_sink.hpp"

// Last: curses defines macros (border, clear ...) that clash with names in
// the headers above.
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace {

int column_width(char32_t ch) {
  return wcwidth(static_cast<wchar_t>(ch));
}

// Every cell of every frame handed to curses, then one refresh; curses'
// own comparison with what it sent before decides what goes out.
class WholeScreenRenderer {
 public:
  WholeScreenRenderer(test::TerminalPipes& pipes,
                      const char* term,
                      terminal::ColourDepth depth)
      : depth_(depth) {
    std::setlocale(LC_ALL, "C.UTF-8");
    screen_ = newterm(term, pipes.output(), pipes.input());
    if (screen_ == nullptr) {
      throw std::runtime_error("no terminal description");
    }
    set_term(screen_);
    resize_term(25, 40);
    raw();
    noecho();
    nonl();
    start_color();
    use_default_colors();
    glyphs_ = terminal::glyph_table(true, column_width);
  }
  ~WholeScreenRenderer() {
    endwin();
    delscreen(screen_);
  }
  WholeScreenRenderer(const WholeScreenRenderer&) = delete;
  WholeScreenRenderer& operator=(const WholeScreenRenderer&) = delete;

  void present(const console::Frame& frame) {
    for (int row = 0; row < console::SCREEN_ROWS; ++row) {
      for (int column = 0; column < frame.screen.width; ++column) {
        const console::Cell& cell = frame.screen.cells[row][column];
        const terminal::CellStyle style =
            terminal::cell_style(cell.attr, depth_);
        const wchar_t text[2] = {
            style.hidden ? L' ' : static_cast<wchar_t>(glyphs_[cell.code]),
            L'\0'};
        attr_t attributes = A_NORMAL;
        attributes |= style.bold ? A_BOLD : 0;
        attributes |= style.blink ? A_BLINK : 0;
        attributes |= style.reverse ? A_REVERSE : 0;
        cchar_t out{};
        setcchar(&out, text, attributes, pair(style), nullptr);
        mvwadd_wch(stdscr, row, column, &out);
      }
    }
    if (frame.cursor.visible) {
      leaveok(stdscr, FALSE);
      wmove(stdscr, frame.cursor.row - 1, frame.cursor.column - 1);
      wrefresh(stdscr);
      curs_set(1);
    } else {
      curs_set(0);
      leaveok(stdscr, TRUE);
      wrefresh(stdscr);
    }
  }

 private:
  short pair(const terminal::CellStyle& style) {
    if (style.foreground < 0) {
      return 0;
    }
    const auto key = std::make_pair(style.foreground, style.background);
    if (const auto found = pairs_.find(key); found != pairs_.end()) {
      return found->second;
    }
    const auto number = static_cast<short>(pairs_.size() + 1);
    init_pair(number, static_cast<short>(style.foreground),
              static_cast<short>(style.background));
    pairs_.emplace(key, number);
    return number;
  }

  terminal::ColourDepth depth_;
  SCREEN* screen_ = nullptr;
  terminal::GlyphTable glyphs_{};
  std::map<std::pair<int, int>, short> pairs_;
};

struct Tally {
  double bytes = 0;
  double cells = 0;
  int count = 0;
  void add(std::size_t b, int c) {
    bytes += static_cast<double>(b);
    cells += c;
    ++count;
  }
};

struct Output {
  Tally turn_screens;
  Tally purchase_rounds;
  Tally echoes;
  Tally all;
  std::size_t idle_redraw_bytes = 0;  // the most any unchanged redraw sent
};

int changed_cells(const console::Screen& a, const console::Screen& b) {
  int changed = 0;
  for (int row = 0; row < console::SCREEN_ROWS; ++row) {
    for (int column = 0; column < a.width; ++column) {
      changed += a.cells[row][column] == b.cells[row][column] ? 0 : 1;
    }
  }
  return changed;
}

// Plays the scripted game through a renderer and sorts what it sent by the
// wait that followed: the first wait of a turn shows the turn screen, the
// first wait of a share offer its round, a wait after a typed character
// that character's echo.
template <typename Render>
Output measure(test::TerminalPipes& sink, Render render) {
  Output output;
  console::Screen shown;  // what the terminal showed at the previous wait
  console::Screen last;
  console::CursorState last_cursor;
  std::size_t bytes = 0;
  bool typed_char = false;

  class Sorting : public bench::Replay {
   public:
    using bench::Replay::Replay;
    std::function<void(console::Key)> on_wait;
    console::Key wait_key() override {
      const console::Key key = bench::Replay::wait_key();
      on_wait(key);
      return key;
    }
  };
  Sorting platform(bench::scripted_game_keys(),
                   [&](const console::Frame& frame) {
                     render(frame);
                     bytes += sink.drain();
                     last = frame.screen;
                     last_cursor = frame.cursor;
                     // The same frame again must send nothing at all.
                     render(frame);
                     output.idle_redraw_bytes =
                         std::max(output.idle_redraw_bytes, sink.drain());
                   });
  platform.set_time(bench::SCRIPT_TIME);
  platform.on_wait = [&](console::Key key) {
    const int cells = changed_cells(shown, last);
    const std::optional<test::Prompt> wait =
        bench::wait_kind(last, last_cursor);
    if (typed_char) {
      output.echoes.add(bytes, cells);
    } else if (wait == test::Prompt::MOVE) {
      output.turn_screens.add(bytes, cells);
    } else if (wait == test::Prompt::PURCHASE) {
      output.purchase_rounds.add(bytes, cells);
    }
    output.all.add(bytes, cells);
    bytes = 0;
    shown = last;
    typed_char = console::is_char(key) && console::char_code(key) >= 32;
  };
  bench::play_scripted_game(platform);
  return output;
}

void report(benchmark::State& state, const Output& output) {
  const auto per = [](double a, double b) { return b > 0 ? a / b : 0.0; };
  state.counters["bytes_per_changed_cell"] =
      per(output.all.bytes, output.all.cells);
  state.counters["turn_screen_bytes"] =
      per(output.turn_screens.bytes, output.turn_screens.count);
  state.counters["turn_screen_cells"] =
      per(output.turn_screens.cells, output.turn_screens.count);
  state.counters["purchase_round_bytes"] =
      per(output.purchase_rounds.bytes, output.purchase_rounds.count);
  state.counters["purchase_round_cells"] =
      per(output.purchase_rounds.cells, output.purchase_rounds.count);
  state.counters["echo_bytes"] = per(output.echoes.bytes, output.echoes.count);
  state.counters["echo_cells"] = per(output.echoes.cells, output.echoes.count);
  state.counters["game_bytes"] = output.all.bytes;
  state.counters["game_cells"] = output.all.cells;
  state.counters["unchanged_redraw_bytes"] =
      static_cast<double>(output.idle_redraw_bytes);
}

// The 8-colour curses renderer's bytes per changed cell on a terminal type,
// worked out once: the yardstick of the front end's.
double eight_colour_curses_figure(const char* term) {
  static std::map<std::string, double> figures;
  auto found = figures.find(term);
  if (found == figures.end()) {
    test::TerminalPipes sink;
    WholeScreenRenderer renderer(sink, term, terminal::ColourDepth::EIGHT);
    sink.drain();
    const Output output = measure(
        sink, [&](const console::Frame& frame) { renderer.present(frame); });
    found = figures.emplace(term, output.all.bytes / output.all.cells).first;
  }
  return found->second;
}

void report_against_curses(benchmark::State& state,
                           const Output& output,
                           const char* term) {
  report(state, output);
  state.counters["ratio_to_8_colour_curses"] =
      output.all.bytes / output.all.cells / eight_colour_curses_figure(term);
}

void BM_GameOutputFrontEnd(benchmark::State& state, const char* term) {
  Output output;
  for (auto _ : state) {
    const auto front_end = bench::pipe_front_end(term);
    front_end->drain();  // the start: entering the alternate screen, clearing
    output = measure(*front_end, [&](const console::Frame& frame) {
      front_end->platform().present(frame);
    });
  }
  report_against_curses(state, output, term);
}
BENCHMARK_CAPTURE(BM_GameOutputFrontEnd, xterm_256color, "xterm-256color")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GameOutputFrontEnd, tmux_256color, "tmux-256color")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_GameOutputWholeScreenRenderer(benchmark::State& state,
                                      const char* term,
                                      terminal::ColourDepth depth) {
  Output output;
  for (auto _ : state) {
    test::TerminalPipes sink;
    WholeScreenRenderer renderer(sink, term, depth);
    sink.drain();
    output = measure(
        sink, [&](const console::Frame& frame) { renderer.present(frame); });
  }
  report_against_curses(state, output, term);
}
BENCHMARK_CAPTURE(BM_GameOutputWholeScreenRenderer,
                  xterm_256color,
                  "xterm-256color",
                  terminal::ColourDepth::FULL)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GameOutputWholeScreenRenderer,
                  xterm_256color_8_colours,
                  "xterm-256color",
                  terminal::ColourDepth::EIGHT)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GameOutputWholeScreenRenderer,
                  tmux_256color_8_colours,
                  "tmux-256color",
                  terminal::ColourDepth::EIGHT)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
