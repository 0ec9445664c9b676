#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/platform.hpp"
#include "console/screen.hpp"
#include "record/record.hpp"

namespace record {

// Stands between the game and the keyboard it reads (below a computer's
// typist, which hands it the lines the computer queues) and hands each
// accepted answer's reads to the sink as one line of the record. The sink
// keeps them: a file made durable, a room's log.
class Recorder : public console::Platform {
 public:
  using Sink = std::function<void(std::string_view lines)>;

  // A new record: the sink gets its header at once.
  Recorder(console::Platform& below, Sink sink, const Header& header);
  // Goes on with a record read back (after its replay).
  Recorder(console::Platform& below, Sink sink, const Record& record);

  // The game ended by itself: the record says so.
  void finish();

  void present(const console::Frame& frame) override;
  console::Key wait_key() override;
  std::optional<console::Key> poll_key() override;
  console::TimeOfDay time_of_day() override;
  void sleep_ms(int milliseconds) override;
  int pause_for_key(int milliseconds, int slice_ms) override;
  std::optional<double> steady_ms() override { return below_.steady_ms(); }
  void think(const console::Frame& shown,
             bool held,
             const std::function<void(bool away)>& search) override {
    below_.think(shown, held, search);
  }
  bool enough_thought() override { return below_.enough_thought(); }
  void beep() override;
  void answer_accepted(const console::Frame& frame) override;
  void lines_typed(int seat, const console::ComputerLines& lines) override;
  void answer_typed_by(int seat) override { pending_.who = seat; }
  std::optional<console::Hands> hands(int seat) override;
  std::optional<console::Key> wait_key_at(int seat) override;

 private:
  console::Platform& below_;
  Sink sink_;
  Writer writer_;
  Block pending_;
  std::string line_;  // kept for its room
  int empty_polls_ = 0;
};

// Ends a replay that was watched: Ctrl-C, or the end of a record of a game
// that had not ended.
class ReplayOver : public std::exception {
 public:
  explicit ReplayOver(bool stopped) : stopped_(stopped) {}
  bool stopped() const { return stopped_; }
  const char* what() const noexcept override {
    return stopped_ ? "the replay was stopped" : "the record ends here";
  }

 private:
  bool stopped_;
};

// Plays a record back through the platform: each read of the game is
// served from the record at the place it was made. Fast (to resume): no
// pauses and nothing shown; when the record is used up, the game runs on
// without pauses to its next wait for a key, then the frame as it stands
// goes to the live platform and every read after it is live. Watched
// (a pace per key): the screens shown, the pauses taken, and the end of
// the record ends the replay (ReplayOver). A computer types the lines
// the record kept for it; where a record of before kept none it is asked
// again. A game that reads otherwise than the record says, or is another
// game where an answer was accepted (or, in the lines of formats 1 and 2,
// shows another screen there), ends with a RecordError naming the
// record's line.
class Replayer : public console::Platform {
 public:
  Replayer(const Record& record, console::Platform& live);
  Replayer(const Record& record, console::Platform& live, int watch_pace_ms);

  // Still serving the record.
  bool replaying() const { return block_ < record_.blocks.size(); }
  // The record's line being replayed (its last line once used up).
  int line() const;
  // After the game ended: throws RecordError unless it ended where its
  // record says it did.
  void check_ended() const;
  // The game ended before it went live (at the end of its record, or
  // after its record's end): its last screen goes to the live platform,
  // and whatever it shows from now on.
  void show_last_screen();

  void present(const console::Frame& frame) override;
  console::Key wait_key() override;
  std::optional<console::Key> poll_key() override;
  console::TimeOfDay time_of_day() override;
  void sleep_ms(int milliseconds) override;
  int pause_for_key(int milliseconds, int slice_ms) override;
  // The live clock once the game is live; while the record plays, none.
  std::optional<double> steady_ms() override;
  void think(const console::Frame& shown,
             bool held,
             const std::function<void(bool away)>& search) override {
    live_.think(shown, held, search);
  }
  bool enough_thought() override { return live_.enough_thought(); }
  void beep() override;
  void answer_accepted(const console::Frame& frame) override;
  void lines_typed(int seat, const console::ComputerLines& lines) override;
  console::KeptTyping kept_typing() override;
  console::ComputerLines kept_lines(int seat) override;
  void answer_typed_by(int seat) override;
  // A seat changes hands where the record has it do so.
  std::optional<console::Hands> hands(int seat) override;
  std::optional<console::Key> wait_key_at(int seat) override;

 private:
  // The next read of the record, or nothing at the end of its block.
  const Read* next() const;
  [[noreturn]] void diverged(const std::string& what) const;
  // Hands over to the live platform once the record is used up.
  bool live();
  // Used up, not yet handed over: the keyboard and the clock are live, but
  // the pauses are skipped and nothing is shown until the game waits for a
  // key.
  bool in_tail() const;
  void watch_delay();

  const Record& record_;
  console::Platform& live_;
  std::optional<int> watch_pace_ms_;
  std::size_t block_ = 0;
  std::size_t read_ = 0;
  int polls_taken_ = 0;  // of the EMPTY_POLLS read at read_
  int answer_by_ = PERSON;
  // The screens' digests of formats 1 and 2 mean something while the
  // screens are the ones they were made with.
  bool screens_checked_;
  bool handed_over_ = false;
  // The last screen of the replay, shown when the game goes live.
  std::unique_ptr<console::Screen> screen_;
  console::CursorState cursor_;
  int border_ = 0;
  bool shown_ = false;
};

// The one line to show when a record's screens' digests are set aside:
// it was made when the game's screens were otherwise (the keys still
// decide its game). Nothing for any other record.
std::optional<std::string> screens_set_aside(const Record& record);

}  // namespace record
