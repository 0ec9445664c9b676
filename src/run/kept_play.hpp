#pragma once

#include <optional>

#include "console/platform.hpp"
#include "record/record.hpp"
#include "record/recording.hpp"
#include "run/program.hpp"
#include "state/state.hpp"

namespace run {

// What a record's header keeps of the options (all but the front end's
// Turns), and the options it plays with.
record::Header header_for(const Options& options);
Options options_of(const record::Header& header);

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

// Replays a record headless through the program entry, as far as it goes;
// throws record::RecordError when its game goes another way.
Checked check_record(const record::Record& record);

}  // namespace run
