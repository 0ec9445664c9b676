/*
 * Plays a game while its record is kept, and replays records to check them or to go on from them.
 * play_kept puts a KeptPlay's platform under a console and calls run_program on it. read_kept cuts
 * a text to its whole lines, parses them and runs the same run_program on a platform that throws
 * once the record is used up. Options travel through the record's header in both directions, so a
 * replay is seated as the kept game was.
 */
#include "run/kept_play.hpp"

#include <utility>

#include "console/console.hpp"
#include "console/fatal.hpp"
#include "state/game.hpp"

namespace run {

static_assert(record::MAX_COMPUTERS == MAX_COMPUTERS &&
                  record::MAX_PACE_MS == MAX_PACE_MS,
              "a record's header holds every game the options allow");

record::Header header_for(const Options& options) {
  record::Header header;
  header.computers = options.computers;
  header.pace_ms = options.pace_ms;
  header.level = options.level;
  // The version playing now is stamped, not options.level_version. When a later replay finds it
  // differs from the current one, run_program also seats a computer of the kept version.
  header.level_version = strategy::current_version(options.level);
  return header;
}

Options options_of(const record::Header& header, Turns* turns) {
  Options options;
  options.turns = turns;
  options.computers = header.computers;
  options.pace_ms = header.pace_ms;
  options.level = header.level;
  options.level_version = header.level_version;
  return options;
}

KeptPlay::KeptPlay(console::Platform& live,
                   record::Recorder::Sink sink,
                   const Options& options)
    : options_(options),
      recorder_(live, std::move(sink), header_for(options)) {}

KeptPlay::KeptPlay(console::Platform& live,
                   record::Recorder::Sink sink,
                   const record::Record& record)
    : options_(options_of(record.header)),
      recorder_(live, std::move(sink), record) {
  // The replayer refers to recorder_, so recorder_ must stay declared before it: built first,
  // destroyed last.
  replayer_.emplace(record, recorder_);
}

console::Platform& KeptPlay::platform() {
  if (replayer_) {
    return *replayer_;
  }
  return recorder_;
}

void KeptPlay::show_last_screen() {
  if (replayer_) {
    replayer_->show_last_screen();
  }
}

Checked replay_alone(const record::Record& record,
                     const Options& options,
                     bool whole) {
  EndOfRecord end;
  record::Replayer replayer(record, end);
  console::Console con(replayer);
  game::Game game(con);
  try {
    run_program(game, options);
  } catch (const PastTheRecord&) {
    return Checked{Replayed::AT_ITS_END, game.state};
  } catch (const console::FatalError& error) {
    // Still replaying means the error came with record left to play, so the record and the game
    // disagree.
    if (!replayer.replaying()) {
      // The game's own end, after its record.
      return Checked{Replayed::AT_ITS_END, game.state};
    }
    throw record::RecordError(replayer.line(), "the game stops here with \"" +
                                                   error.message() + "\"");
  }
  if (whole) {
    replayer.check_ended();
  }
  return Checked{Replayed::FINISHED, game.state};
}

Checked check_record(const record::Record& record) {
  return replay_alone(record, options_of(record.header), true);
}

Kept read_kept(std::string_view text) {
  Kept kept;
  const std::size_t whole = record::whole_length(text);
  kept.torn = whole < text.size();
  // With 100 bytes of which 90 are whole lines, torn is set and only the first 90 are parsed.
  kept.text = text.substr(0, whole);
  kept.record = record::parse_record(kept.text);
  kept.checked = check_record(kept.record);
  kept.screens_set_aside = record::screens_set_aside(kept.record);
  return kept;
}

Ending play_kept(console::Platform& live,
                 record::Store& store,
                 const Kept* going_on,
                 const Options& options,
                 const KeptHooks& hooks) {
  const auto sink = [&store](std::string_view lines) { store.append(lines); };
  // KeptPlay can't be copied, so the optional lets either branch build it in place.
  std::optional<KeptPlay> kept;
  Options played = options;
  if (going_on != nullptr) {
    kept.emplace(live, sink, going_on->record);
    played = options_of(going_on->record.header, options.turns);
  } else {
    kept.emplace(live, sink, options);
  }
  console::Console con(kept->platform());
  game::Game game(con);
  try {
    run_program(game, played);
  } catch (const console::FatalError& error) {
    kept->show_last_screen();
    if (hooks.stopped) {
      hooks.stopped(con, error);
    }
    // A game that stopped with an error has ended; a break can go on.
    if (error.kind() != console::FatalError::Kind::ERROR) {
      // Returns without finish(), which leaves the record open to be gone on with.
      return Ending::BROKEN;
    }
    if (going_on == nullptr || !going_on->record.finished) {
      kept->finish();
    }
    return Ending::BY_ERROR;
  }
  kept->show_last_screen();
  if (hooks.over) {
    hooks.over(game.state);
  }
  // A record that ended already says so once.
  if (going_on == nullptr || !going_on->record.finished) {
    kept->finish();
  }
  return Ending::BY_ITSELF;
}

}  // namespace run
