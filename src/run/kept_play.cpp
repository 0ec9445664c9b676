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
  return header;
}

Options options_of(const record::Header& header) {
  Options options;
  options.computers = header.computers;
  options.pace_ms = header.pace_ms;
  options.level = header.level;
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
  replayer_.emplace(record, recorder_);
}

console::Platform& KeptPlay::platform() {
  if (replayer_) {
    return *replayer_;
  }
  return recorder_;
}

namespace {

// What the game meets at the end of a record checked alone: it goes on to
// its next wait, clock reading or answer, so that its state is the one a
// resume shows.
struct AtTheEnd {};

class EndOfRecord : public console::Platform {
 public:
  void present(const console::Frame& /*frame*/) override {}
  console::Key wait_key() override { throw AtTheEnd(); }
  std::optional<console::Key> poll_key() override { return std::nullopt; }
  console::TimeOfDay time_of_day() override { throw AtTheEnd(); }
  void sleep_ms(int /*milliseconds*/) override {}
  void beep() override {}
  void answer_accepted(const console::Frame& /*frame*/) override {
    throw AtTheEnd();
  }
};

}  // namespace

Checked check_record(const record::Record& record) {
  EndOfRecord end;
  record::Replayer replayer(record, end);
  console::Console con(replayer);
  game::Game game(con);
  try {
    run_program(game, options_of(record.header));
  } catch (const AtTheEnd&) {
    return Checked{Replayed::AT_ITS_END, game.state};
  } catch (const console::FatalError& error) {
    if (!replayer.replaying()) {
      // The game's own end, after its record.
      return Checked{Replayed::AT_ITS_END, game.state};
    }
    throw record::RecordError(replayer.line(), "the game stops here with \"" +
                                                   error.message() + "\"");
  }
  replayer.check_ended();
  return Checked{Replayed::FINISHED, game.state};
}

}  // namespace run
