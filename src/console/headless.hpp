#pragma once

#include <deque>
#include <exception>
#include <optional>
#include <vector>

#include "console/platform.hpp"
#include "console/screen.hpp"

namespace console {

// Thrown when a scripted run wants a key and the script is exhausted, so a
// test or a soak run never blocks. Its text is a constant: a fuzzer ends
// most of its inputs with one, and a runtime_error would allocate its copy.
class OutOfKeys : public std::exception {
 public:
  const char* what() const noexcept override {
    return "the key script ran out";
  }
};

// A platform without a terminal: scripted keys, a fixed clock, sleeps that
// take no time, a beep counter and the last presented screen.
class HeadlessPlatform : public Platform {
 public:
  HeadlessPlatform() = default;
  explicit HeadlessPlatform(std::vector<Key> keys);

  void add_keys(const std::vector<Key>& keys);
  // Keys that only arrive while the game polls (typed during a pause or a
  // computation) rather than at a wait.
  void add_polled_keys(const std::vector<Key>& keys);
  void set_time(TimeOfDay time) { time_ = time; }

  void present(const Frame& frame) override;
  Key wait_key() override;
  std::optional<Key> poll_key() override;
  TimeOfDay time_of_day() override { return time_; }
  void sleep_ms(int milliseconds) override { slept_ms_ += milliseconds; }
  void beep() override { ++beeps_; }

  int beeps() const { return beeps_; }
  long slept_ms() const { return slept_ms_; }
  int presents() const { return presents_; }
  std::size_t keys_left() const { return keys_.size(); }
  const Screen& last_screen() const { return last_screen_; }
  const CursorState& last_cursor() const { return last_cursor_; }

 private:
  std::deque<Key> keys_;
  std::deque<Key> polled_keys_;
  TimeOfDay time_{12, 0, 0, 0};
  int beeps_ = 0;
  long slept_ms_ = 0;
  int presents_ = 0;
  Screen last_screen_;
  CursorState last_cursor_;
};

}  // namespace console
