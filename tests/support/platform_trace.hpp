#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/platform.hpp"
#include "record/record.hpp"
#include "record/store.hpp"

namespace test {

// One call of the game to the platform, as it went.
struct PlatformCall {
  enum class Kind { PRESENT, WAIT, POLL, CLOCK, SLEEP, BEEP, ACCEPT, HANDS };
  Kind kind = Kind::PRESENT;
  std::optional<console::Key> key;  // WAIT (none: the seat changed hands), POLL
  std::optional<console::Hands> hands;  // HANDS
  console::TimeOfDay time{};            // CLOCK
  std::uint32_t screen = 0;             // PRESENT, ACCEPT
  int ms = 0;                           // SLEEP

  bool same(const PlatformCall& other) const {
    return kind == other.kind && key == other.key && hands == other.hands &&
           screen == other.screen && ms == other.ms &&
           time.hours == other.time.hours &&
           time.minutes == other.time.minutes &&
           time.seconds == other.time.seconds &&
           time.hundredths == other.time.hundredths;
  }
  std::string text() const {
    static const char* const NAMES[] = {"present", "wait", "poll",   "clock",
                                        "sleep",   "beep", "accept", "hands"};
    std::string out = NAMES[static_cast<int>(kind)];
    if (key) {
      out += " key " + std::to_string(static_cast<int>(*key));
    }
    if (kind == Kind::PRESENT || kind == Kind::ACCEPT) {
      out += " screen " + std::to_string(screen);
    }
    return out;
  }
};

// Passes every call through to the platform below and keeps it.
class PlatformTracer : public console::PassThrough {
 public:
  using PassThrough::PassThrough;

  void present(const console::Frame& frame) override {
    calls.push_back({.kind = PlatformCall::Kind::PRESENT,
                     .screen = record::screen_digest(frame)});
    PassThrough::present(frame);
  }
  console::Key wait_key() override {
    const console::Key key = PassThrough::wait_key();
    calls.push_back({.kind = PlatformCall::Kind::WAIT, .key = key});
    return key;
  }
  std::optional<console::Key> wait_key_at(int seat) override {
    const auto key = below().wait_key_at(seat);
    calls.push_back({.kind = PlatformCall::Kind::WAIT, .key = key});
    return key;
  }
  std::optional<console::Hands> hands(int seat) override {
    const auto change = PassThrough::hands(seat);
    calls.push_back({.kind = PlatformCall::Kind::HANDS, .hands = change});
    return change;
  }
  std::optional<console::Key> poll_key() override {
    const auto key = PassThrough::poll_key();
    calls.push_back({.kind = PlatformCall::Kind::POLL, .key = key});
    return key;
  }
  console::TimeOfDay time_of_day() override {
    const console::TimeOfDay time = PassThrough::time_of_day();
    calls.push_back({.kind = PlatformCall::Kind::CLOCK, .time = time});
    return time;
  }
  void sleep_ms(int milliseconds) override {
    calls.push_back({.kind = PlatformCall::Kind::SLEEP, .ms = milliseconds});
    PassThrough::sleep_ms(milliseconds);
  }
  void beep() override {
    calls.push_back({.kind = PlatformCall::Kind::BEEP});
    PassThrough::beep();
  }
  void answer_accepted(const console::Frame& frame) override {
    calls.push_back({.kind = PlatformCall::Kind::ACCEPT,
                     .screen = record::screen_digest(frame)});
    PassThrough::answer_accepted(frame);
  }

  std::vector<PlatformCall> calls;
};

// Plays a game's calls back from just after its n-th accepted answer and
// demands that the game make the very same calls: the same frames, pauses
// and beeps, the keys read at the same waits and looks. The first call may
// be the frame shown last before that point, shown again after a resume.
class TraceFollower : public console::Platform {
 public:
  TraceFollower(const std::vector<PlatformCall>& calls, int accepted)
      : calls_(calls) {
    // Leaves at_ just past the accepted-th ACCEPT and last_shown_ at the last frame before it.
    // With present, wait, accept, present and accepted = 1, at_ ends at 3 and last_shown_ is the
    // first frame's digest. With accepted = 0 nothing is skipped.
    for (int seen = 0; at_ < calls_.size() && seen < accepted; ++at_) {
      if (calls_[at_].kind == PlatformCall::Kind::ACCEPT) {
        ++seen;
      }
      if (calls_[at_].kind == PlatformCall::Kind::PRESENT) {
        last_shown_ = calls_[at_].screen;
      }
    }
  }

  // follow() notices wrong and surplus calls but not a game that stops early, so ask this once the
  // run is over.
  bool used_up() const { return at_ == calls_.size(); }

  void present(const console::Frame& frame) override {
    const std::uint32_t screen = record::screen_digest(frame);
    if (tail_) {
      // The screen as it stood when the game goes live again: the last one
      // the game showed before its next wait.
      std::uint32_t shown = last_shown_;
      skip_tail(&shown);
      if (screen != shown) {
        throw std::runtime_error("call " + std::to_string(at_) +
                                 ": the resumed game shows another screen");
      }
      last_shown_ = screen;
      return;
    }
    follow({.kind = PlatformCall::Kind::PRESENT, .screen = screen});
  }
  console::Key wait_key() override {
    return *follow({.kind = PlatformCall::Kind::WAIT}).key;
  }
  std::optional<console::Key> wait_key_at(int /*seat*/) override {
    return follow({.kind = PlatformCall::Kind::WAIT}).key;
  }
  std::optional<console::Hands> hands(int /*seat*/) override {
    return follow({.kind = PlatformCall::Kind::HANDS}).hands;
  }
  std::optional<console::Key> poll_key() override {
    return follow({.kind = PlatformCall::Kind::POLL}).key;
  }
  console::TimeOfDay time_of_day() override {
    return follow({.kind = PlatformCall::Kind::CLOCK}).time;
  }
  void sleep_ms(int milliseconds) override {
    follow({.kind = PlatformCall::Kind::SLEEP, .ms = milliseconds});
  }
  void beep() override { follow({.kind = PlatformCall::Kind::BEEP}); }
  void answer_accepted(const console::Frame& frame) override {
    follow({.kind = PlatformCall::Kind::ACCEPT,
            .screen = record::screen_digest(frame)});
  }

 private:
  // A game resumed after an answer skips the pauses (and shows nothing)
  // until it waits for a key or takes an answer.
  void skip_tail(std::uint32_t* shown) {
    while (at_ < calls_.size() &&
           (calls_[at_].kind == PlatformCall::Kind::SLEEP ||
            calls_[at_].kind == PlatformCall::Kind::PRESENT ||
            calls_[at_].kind == PlatformCall::Kind::BEEP)) {
      if (calls_[at_].kind == PlatformCall::Kind::PRESENT) {
        *shown = calls_[at_].screen;
      }
      ++at_;
    }
  }

  // The recorded call, when the game's call is the same (its result aside).
  const PlatformCall& follow(const PlatformCall& made) {
    if (tail_) {
      skip_tail(&last_shown_);
      tail_ = made.kind != PlatformCall::Kind::WAIT &&
              made.kind != PlatformCall::Kind::ACCEPT;
    }
    if (at_ >= calls_.size()) {
      throw std::runtime_error("call " + std::to_string(at_) + ": " +
                               made.text() + " after the game's last call");
    }
    const PlatformCall& expected = calls_[at_];
    PlatformCall result = made;
    result.key = expected.key;
    result.hands = expected.hands;
    result.time = expected.time;
    if (!result.same(expected)) {
      throw std::runtime_error("call " + std::to_string(at_) + ": " +
                               made.text() + " where the game made " +
                               expected.text());
    }
    return calls_[at_++];
  }

  const std::vector<PlatformCall>& calls_;
  std::size_t at_ = 0;
  std::uint32_t last_shown_ = 0;
  bool tail_ = true;
};

// A kept game's lines, held in memory.
struct TextStore : record::Store {
  std::string text;
  void append(std::string_view lines) override { text += lines; }
};

}  // namespace test
