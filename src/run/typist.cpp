/*
 * Stands between the game and a real keyboard, feeding a computer's keys from a queue at a set
 * pace and handing most other calls straight on. Typed lines become strokes, each with its own
 * wait, and the wait for a key takes them from the front. When the queue is empty at a seat's
 * prompt, the serving function is asked to fill it before a person's key is waited for. Flags left
 * by the last key tell whether an accepted answer was the computer's.
 */
#include "run/typist.hpp"

#include <algorithm>
#include <cmath>

namespace run {
namespace {

constexpr console::Key ENTER = console::char_key(13);
constexpr console::Key CTRL_C = console::char_key(3);
// Looks at the real keyboard at least this often.
constexpr int SLICE_MS = 25;
// The pause before Enter, in keys' worth of time.
constexpr int ENTER_PAUSE = 4;

}  // namespace

Typist::Typist(console::Platform& keyboard, int pace_ms)
    : keyboard_(keyboard), pace_ms_(std::max(0, pace_ms)) {}

int Typist::wait_ms(double wait_keys) const {
  return static_cast<int>(std::lround(wait_keys * pace_ms_));
}

void Typist::type_line(std::string_view text, double wait_keys) {
  type_line(console::TypedLine{std::string(text), wait_ms(wait_keys)});
}

// The line's own wait is added to its first stroke alone. At a pace of 125 with a wait of 1000,
// "AB" is queued as A after 1125 ms, B after 125 and Enter after 500; an empty line puts the wait
// on Enter.
void Typist::type_line(const console::TypedLine& line) {
  int wait_ms = line.wait_ms;
  for (char c : line.text) {
    queue_.push_back(
        {console::char_key(static_cast<std::uint8_t>(c)), wait_ms + pace_ms_});
    wait_ms = 0;
  }
  queue_.push_back({ENTER, wait_ms + pace_ms_ * ENTER_PAUSE});
}

void Typist::stop() {
  queue_.clear();
}

void Typist::present(const console::Frame& frame) {
  keyboard_.present(frame);
}

console::Key Typist::wait_key() {
  last_key_queued_ = false;
  if (!typing() && (held_ || prompt_ == 0 || !serve_)) {
    return keyboard_.wait_key();
  }
  while (!typing()) {
    serve_(prompt_);
    if (typing()) {
      break;
    }
    if (const auto key = keyboard_.wait_key_at(prompt_)) {
      typed_at_prompt_ = true;
      return *key;
    }
    // The seat changed hands while it was waited for: served again.
  }
  // The stroke is copied but stays queued until its delay has run out, so F1 or Ctrl-C in between
  // loses nothing: the next call starts its whole wait again.
  const auto [next, wait_ms] = queue_.front();
  int delay = wait_ms;
  for (;;) {
    if (const auto key = interruption()) {
      return *key;
    }
    if (delay <= 0) {
      break;
    }
    // Counting at least 1 ms a round makes the loop end even when the pause reports no time spent.
    delay -= std::clamp(keyboard_.pause_for_key(delay, SLICE_MS), 1, delay);
  }
  queue_.pop_front();
  last_key_queued_ = true;
  return next;
}

std::optional<console::Key> Typist::poll_key() {
  const auto key = typing() ? interruption() : keyboard_.poll_key();
  if (key) {
    last_key_queued_ = false;
    typed_at_prompt_ = typed_at_prompt_ || !typing();
  }
  return key;
}

std::optional<console::Key> Typist::interruption() {
  // Other keys are read and thrown away here, so they cannot turn up later as somebody's answer.
  while (const auto key = keyboard_.poll_key()) {
    if (*key == console::Key::F1 || *key == CTRL_C) {
      return key;
    }
  }
  return std::nullopt;
}

console::TimeOfDay Typist::time_of_day() {
  return keyboard_.time_of_day();
}

void Typist::sleep_ms(int milliseconds) {
  keyboard_.sleep_ms(milliseconds);
}

void Typist::think(const console::Frame& shown,
                   bool held,
                   const std::function<void(bool away)>& search) {
  keyboard_.think(shown, held, [this, &search](bool away) {
    // Set on whichever thread runs the search, and cleared on a throw too, or rest() would stay
    // silent afterwards.
    away_ = away;
    try {
      search(away);
    } catch (...) {
      away_ = false;
      throw;
    }
    away_ = false;
  });
}

void Typist::beep() {
  keyboard_.beep();
}

void Typist::answer_accepted(const console::Frame& frame) {
  typed_at_prompt_ = false;
  if (last_key_queued_) {
    keyboard_.answer_typed_by(seat_);
  }
  keyboard_.answer_accepted(frame);
}

void Typist::lines_typed(int seat, const console::ComputerLines& lines) {
  keyboard_.lines_typed(seat, lines);
}

console::KeptTyping Typist::kept_typing() {
  return keyboard_.kept_typing();
}

console::ComputerLines Typist::kept_lines(int seat) {
  return keyboard_.kept_lines(seat);
}

void Typist::answer_typed_by(int seat) {
  keyboard_.answer_typed_by(seat);
}

std::optional<console::Hands> Typist::hands(int seat) {
  return keyboard_.hands(seat);
}

std::optional<console::Key> Typist::wait_key_at(int seat) {
  return keyboard_.wait_key_at(seat);
}

}  // namespace run
