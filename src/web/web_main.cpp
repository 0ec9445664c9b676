#include <emscripten/emscripten.h>

#include <optional>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "console/fatal.hpp"
#include "record/record.hpp"
#include "record/recording.hpp"
#include "record/store.hpp"
#include "run/kept_play.hpp"
#include "run/program.hpp"
#include "state/game.hpp"
#include "state/move_number.hpp"
#include "web/page_bridge.hpp"
#include "web/web_platform.hpp"

namespace {

// What web_play does with the record the page holds.
enum Mode { NEW_GAME = 0, GO_ON = 1, WATCH = 2 };
// How a run of web_play ends.
enum Ended { BY_ITSELF = 0, STOPPED = 1, REFUSED = 2, WATCHED = 3 };
// What web_check_record finds.
enum Found { BAD = 0, GOES_ON = 1, HAS_ENDED = 2 };

using Loaded = run::Kept;

// The record the page holds, read and its game replayed headless to where
// it stands. A bad one is told to the page, with its line.
std::optional<Loaded> load_record() {
  std::string text(static_cast<std::size_t>(web_record_size()), '\0');
  web_record_copy(text.data());
  try {
    return run::read_kept(text);
  } catch (const record::RecordError& error) {
    web_record_told(error.line(), error.what());
    return std::nullopt;
  }
}

// The page keeps the lines in the browser's storage.
class PageStore : public record::Store {
 public:
  void append(std::string_view lines) override {
    web_record_keep(lines.data(), static_cast<int>(lines.size()));
  }
};

// The game from its first question, or going on from its record, kept as
// it is played.
int play(const run::Options& options, const Loaded* going_on) {
  web::WebPlatform platform;
  PageStore store;
  const run::KeptHooks hooks{
      .stopped =
          [](console::Console& con, const console::FatalError& error) {
            console::report_fatal(con, error);
          },
      .over = {},
  };
  return run::play_kept(platform, store, going_on, options, hooks) ==
                 run::Ending::BY_ITSELF
             ? BY_ITSELF
             : STOPPED;
}

// A record played back to watch, a key every `pace_ms`.
int watch(const Loaded& loaded, int pace_ms) {
  web::WebPlatform platform;
  record::Replayer replayer(loaded.record, platform, pace_ms);
  console::Console con(replayer);
  game::Game game(con);
  try {
    run::run_program(game, run::options_of(loaded.record.header));
  } catch (const record::ReplayOver&) {
    return WATCHED;
  } catch (const console::FatalError& error) {
    console::report_fatal(con, error);
    return STOPPED;
  }
  return WATCHED;
}

}  // namespace

// Whether the record the page holds can go on, has ended or is refused
// (told with its line). A good one's standing is told as line 0: the move
// it goes on at, or nothing for a game still in its set-up.
extern "C" EMSCRIPTEN_KEEPALIVE int web_check_record() {
  const auto loaded = load_record();
  if (!loaded) {
    return BAD;
  }
  const game::GameState& state = loaded->checked.state;
  const bool set_up = state.player_count == 0 || state.players[1].name.empty();
  web_record_told(0, set_up
                         ? ""
                         : ("move " + std::to_string(game::move_number(state)) +
                            " of " + std::to_string(state.max_moves))
                               .c_str());
  if (loaded->screens_set_aside) {
    web_record_noted(loaded->screens_set_aside->c_str());
  }
  return loaded->checked.end == run::Replayed::FINISHED ? HAS_ENDED : GOES_ON;
}

// The page calls this for every run of the program: a new game with the
// page's computer=N, pace=MS and level=easy|normal|hard as 0, 1 or 2 (-1
// when not given; a value out of range counts as not given), its record kept;
// the game of the page's record going on; or that record played back, a key
// every pace=MS. It returns how the run ended (Ended): a fatal error's or a
// break's report stays on the screen, a refused record is told with its line.
extern "C" EMSCRIPTEN_KEEPALIVE int web_play(int computers,
                                             int pace_ms,
                                             int mode,
                                             int level) {
  run::Options options;
  if (computers >= 1 && computers <= run::MAX_COMPUTERS) {
    options.computers = computers;
  }
  if (pace_ms >= 0 && pace_ms <= run::MAX_PACE_MS) {
    options.pace_ms = pace_ms;
  }
  if (level >= 0 && level <= static_cast<int>(strategy::Level::HARD)) {
    options.level = static_cast<strategy::Level>(level);
  }
  if (mode == NEW_GAME) {
    return play(options, nullptr);
  }
  const auto loaded = load_record();
  if (!loaded) {
    return REFUSED;
  }
  if (mode == WATCH) {
    return watch(*loaded, options.pace_ms);
  }
  return play(options, &*loaded);
}
