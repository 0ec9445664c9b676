#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "console/fatal.hpp"
#include "console/platform.hpp"
#include "record/record.hpp"
#include "record/recording.hpp"
#include "record/store.hpp"
#include "run/program.hpp"
#include "state/state.hpp"

namespace run {

// What a record's header keeps of the options (all but the front end's
// Turns), and the options it plays with.
record::Header header_for(const Options& options);
Options options_of(const record::Header& header, Turns* turns = nullptr);

// A game kept as it is played, new or going on from its record: the
// platform the console reads (the record's replay first when it goes on,
// then the live platform), every accepted answer handed to the sink. Every
// front end that keeps games (the terminal, the page, a server's room)
// plays through one of these.
class KeptPlay {
 public:
  // A new game: the sink gets the record's header at once.
  KeptPlay(console::Platform& live,
           record::Recorder::Sink sink,
           const Options& options);
  // A game going on: the record is replayed, then the sink gets what
  // follows it. The record must outlive this.
  KeptPlay(console::Platform& live,
           record::Recorder::Sink sink,
           const record::Record& record);
  KeptPlay(const KeptPlay&) = delete;
  KeptPlay& operator=(const KeptPlay&) = delete;

  console::Platform& platform();
  const Options& options() const { return options_; }
  // The game ended by itself: the record says so.
  void finish() { recorder_.finish(); }
  // The game ended: the live platform shows its last screen, even when it
  // ended within the record's replay.
  void show_last_screen();

 private:
  Options options_;
  record::Recorder recorder_;
  std::optional<record::Replayer> replayer_;
};

// How a record's game ends when replayed alone.
enum class Replayed { AT_ITS_END, FINISHED };

struct Checked {
  Replayed end = Replayed::AT_ITS_END;
  game::GameState state;  // as the record leaves the game
};

// Replays a record headless through the program entry with `options`, as
// far as it goes; throws record::RecordError when its game stops within
// the record or, where `whole`, ends before the record does.
Checked replay_alone(const record::Record& record,
                     const Options& options,
                     bool whole);
// The same with the record's own options, the whole record.
Checked check_record(const record::Record& record);

// What a record's replay meets past its end: the game's next wait, clock
// reading or answer throws PastTheRecord, so that its state is the one a
// resume shows.
struct PastTheRecord {};
class EndOfRecord : public console::Platform {
 public:
  void present(const console::Frame& /*frame*/) override {}
  console::Key wait_key() override { throw PastTheRecord(); }
  std::optional<console::Key> poll_key() override { return std::nullopt; }
  console::TimeOfDay time_of_day() override { throw PastTheRecord(); }
  void sleep_ms(int /*milliseconds*/) override {}
  void beep() override {}
  void answer_accepted(const console::Frame& /*frame*/) override {
    throw PastTheRecord();
  }
};

// A kept record read back: a torn last line (a crash inside a write, never
// acknowledged) dropped, the rest read and its game replayed headless to
// where it stands.
struct Kept {
  std::string text;  // its whole lines
  bool torn = false;
  // A record of before whose screens' digests are set aside: the line to
  // say so.
  std::optional<std::string> screens_set_aside;
  record::Record record;
  Checked checked;
};
// Throws record::RecordError.
Kept read_kept(std::string_view text);

enum class Ending {
  BY_ITSELF,  // the players wanted no more games
  BY_ERROR,   // a fatal error ended the game
  BROKEN,     // a break stopped it: it can go on
};

// What a front end does as a kept game ends. Each may be left empty.
struct KeptHooks {
  // A fatal error or a break stopped the game, before its record is
  // finished; the console shows the game's screen.
  std::function<void(console::Console&, const console::FatalError&)> stopped;
  // The game ended by itself, before its record is finished.
  std::function<void(const game::GameState&)> over;
};

// The one way every front end plays a kept game: a new one (no `going_on`)
// or one going on from its record, replayed fast to where it stood, then
// played live on `live` with every accepted answer appended to `store`
// before the game goes on. A record going on plays with its header's
// options (and the Turns of `options`). A store that fails ends the game
// with its record::StoreError.
Ending play_kept(console::Platform& live,
                 record::Store& store,
                 const Kept* going_on,
                 const Options& options,
                 const KeptHooks& hooks = {});

}  // namespace run
