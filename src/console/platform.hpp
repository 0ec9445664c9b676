#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/keys.hpp"
#include "console/screen.hpp"

namespace console {

struct TimeOfDay {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int hundredths = 0;
};

// A line the program types for one of its own players, and the
// milliseconds before its first key.
struct TypedLine {
  std::string text;
  int wait_ms = 0;
  friend bool operator==(const TypedLine&, const TypedLine&) = default;
};

// A computer player's answer as it queues it: its lines, and what it keeps
// of its own after them.
struct ComputerLines {
  std::vector<TypedLine> lines;
  std::uint64_t state = 0;
  friend bool operator==(const ComputerLines&, const ComputerLines&) = default;
};

// A change of who types a seat's answers: a computer takes the seat at a
// level (strategy::Level as a number), or its person takes it back.
struct Hands {
  int seat = 0;
  std::optional<int> level;  // none: the seat's person
  friend bool operator==(const Hands&, const Hands&) = default;
};

// Whether a kept game being replayed holds the lines a computer player is
// about to type: then they are typed as kept and the computer is not asked.
enum class KeptTyping {
  LIVE,  // not replaying: the computer answers
  ASK,   // replaying a record that did not keep them: the computer of
         // the record's level answers again
  KEPT,  // replaying, and the record has them
};

// The console's only way to the outside world: the terminal front end serves
// it in play, a headless implementation in tests.
class Platform {
 public:
  virtual ~Platform() = default;

  // Make the frame visible now (before a key wait, a pause, and at the end).
  virtual void present(const Frame& frame) = 0;
  // Block until the next key.
  virtual Key wait_key() = 0;
  // A key already typed, without waiting.
  virtual std::optional<Key> poll_key() = 0;
  virtual TimeOfDay time_of_day() = 0;
  // Sleep one short slice of a pause.
  virtual void sleep_ms(int milliseconds) = 0;
  // Up to `milliseconds` of a pause in slices of `slice_ms`, with a look at
  // the keyboard between two slices that found nothing: it ends with the
  // slice in which a key came, and says how long it slept. A platform that
  // is woken by a key sleeps once instead of once a slice; this one sleeps
  // one slice and leaves the looks to the caller.
  virtual int pause_for_key(int milliseconds, int slice_ms) {
    const int slept = milliseconds < slice_ms ? milliseconds : slice_ms;
    sleep_ms(slept);
    return slept;
  }
  // A clock for how long the program's own work takes, in milliseconds from
  // any start, never read into a record; nothing where the platform has
  // none (a test's, a record being replayed), and then a computer that
  // could think while it waits does a fixed amount of work.
  virtual std::optional<double> steady_ms() { return std::nullopt; }
  // Runs a computer's search for its answer (`held` for a thought before
  // it is typed, as a move is). A platform that serves others on its
  // thread may run it on another while the game waits (`away`), showing
  // `shown` meanwhile: the search then uses nothing of the platform's but
  // steady_ms() and enough_thought().
  virtual void think(const Frame& shown,
                     bool held,
                     const std::function<void(bool away)>& search) {
    (void)shown;
    (void)held;
    search(false);
  }
  // Asked during a search that goes on while its answer is held, once it
  // has done its least work: true when the platform wants the rest of that
  // time back (its budget is spent, or others wait to think).
  virtual bool enough_thought() { return false; }
  virtual void beep() = 0;
  // The game took a whole answer, shown as in the frame. A platform that
  // keeps the game makes what was read up to here durable now.
  virtual void answer_accepted(const Frame& frame) { (void)frame; }

  // A computer player's lines, queued together at a prompt for its seat:
  // a platform that keeps the game keeps them with the answer's reads.
  virtual void lines_typed(int seat, const ComputerLines& lines) {
    (void)seat;
    (void)lines;
  }
  // Asked before a computer answers; a replay says what its record holds.
  virtual KeptTyping kept_typing() { return KeptTyping::LIVE; }
  // The kept lines, after kept_typing() said KEPT, in place of the
  // computer's.
  virtual ComputerLines kept_lines(int seat) {
    (void)seat;
    return {};
  }
  // The answer about to be accepted was typed by the computer at the seat.
  virtual void answer_typed_by(int seat) { (void)seat; }

  // Asked as a seat's prompt opens, and when its wait ended without a key:
  // who types the seat's answers from here on, when that changes now. A
  // platform that keeps the game keeps the change where it was read.
  virtual std::optional<Hands> hands(int seat) {
    (void)seat;
    return std::nullopt;
  }
  // wait_key at a prompt of the seat, which may end without a key when
  // the seat changes hands meanwhile (hands(seat) then says how).
  virtual std::optional<Key> wait_key_at(int seat) {
    (void)seat;
    return wait_key();
  }
};

// Hands every call to the platform below: a platform that watches or
// changes a few of the calls derives from it and overrides only those.
class PassThrough : public Platform {
 public:
  explicit PassThrough(Platform& below) : below_(below) {}

  void present(const Frame& frame) override { below_.present(frame); }
  Key wait_key() override { return below_.wait_key(); }
  std::optional<Key> poll_key() override { return below_.poll_key(); }
  TimeOfDay time_of_day() override { return below_.time_of_day(); }
  void sleep_ms(int milliseconds) override { below_.sleep_ms(milliseconds); }
  std::optional<double> steady_ms() override { return below_.steady_ms(); }
  void think(const Frame& shown,
             bool held,
             const std::function<void(bool away)>& search) override {
    below_.think(shown, held, search);
  }
  bool enough_thought() override { return below_.enough_thought(); }
  void beep() override { below_.beep(); }
  void answer_accepted(const Frame& frame) override {
    below_.answer_accepted(frame);
  }
  void lines_typed(int seat, const ComputerLines& lines) override {
    below_.lines_typed(seat, lines);
  }
  KeptTyping kept_typing() override { return below_.kept_typing(); }
  ComputerLines kept_lines(int seat) override {
    return below_.kept_lines(seat);
  }
  void answer_typed_by(int seat) override { below_.answer_typed_by(seat); }
  // A wait at a seat's prompt stays a wait_key, as the ones who watch the
  // waits see them; nothing below may end it early.
  std::optional<Hands> hands(int seat) override { return below_.hands(seat); }

 protected:
  Platform& below() { return below_; }

 private:
  Platform& below_;
};

}  // namespace console
