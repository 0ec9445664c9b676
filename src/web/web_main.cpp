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
#include "run/story.hpp"
#include "run/story_json.hpp"
#include "run/watch.hpp"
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

// A record played back to watch, a key every `pace_ms`, with the replay's
// keys and the page's slider.
int watch(const Loaded& loaded, int pace_ms) {
  web::WebPlatform platform;
  const int total = static_cast<int>(loaded.record.blocks.size());
  const run::WatchHooks hooks{
      .at = [total](int answers) { web_replay_at(answers, total); },
      .seek = []() -> std::optional<int> {
        const int answers = web_replay_seek();
        return answers < 0 ? std::nullopt : std::optional<int>(answers);
      },
      .at_end = [] { web_replay_ended(); },
  };
  try {
    return run::watch_record(loaded.record, platform, pace_ms, hooks) ==
                   run::Watched::ENDED
               ? WATCHED
               : STOPPED;
  } catch (const record::RecordError& error) {
    web_record_told(error.line(), error.what());
    return REFUSED;
  } catch (const console::FatalError&) {
    // watch_record left its report on the screen.
    return STOPPED;
  }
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
  std::string names;
  for (int player = 1; player <= state.player_count; ++player) {
    names += state.players[player].name + "\n";
  }
  // the move and the turn once every player has a name
  const bool seated =
      state.player_count > 0 && !state.players[state.player_count].name.empty();
  const bool finished = loaded->checked.end == run::Replayed::FINISHED;
  web_record_about(names.c_str(),
                   seated && !finished ? state.current_player : 0,
                   seated ? game::move_number(state) : -1, state.max_moves);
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

// The story of the record the page shows, its first `answers` answers only when
// not negative: the chart of a game as far as a replay or a room has come.
// Told to the page (web_story_told); a bad record tells nothing.
extern "C" EMSCRIPTEN_KEEPALIVE void web_tell_story(int answers) {
  std::string text(static_cast<std::size_t>(web_story_record_size()), '\0');
  web_story_record_copy(text.data());
  try {
    record::Record record = record::parse_record(text);
    if (answers >= 0 &&
        static_cast<std::size_t>(answers) < record.blocks.size()) {
      record.blocks.resize(static_cast<std::size_t>(answers));
      record.finished = false;
    }
    // Before the first move there is no story, and no chart.
    const std::vector<run::GameStory> stories = run::story_of(record);
    web_story_told(
        run::story_json(stories.empty() ? run::GameStory{} : stories.back())
            .c_str());
  } catch (const record::RecordError&) {
  }
}
