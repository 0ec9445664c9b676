#pragma once

// The terminal front end drawing into a pipe, and a platform that replays a
// key script while it shows every frame there: what the game sends to a
// terminal can then be counted byte by byte.

#include <clocale>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/keys.hpp"
#include "console/platform.hpp"
#include "support/pipe_terminal.hpp"

namespace bench {

// The terminal type both renderers draw for: a 256-colour xterm of
// exactly 40 x 25.
constexpr const char* BENCH_TERM = "xterm-256color";

// The front end on a 40 x 25 terminal of the given type, in a UTF-8 locale,
// drawing into a pipe that the bench drains and counts.
inline std::unique_ptr<test::PipeTerminal> pipe_front_end(
    const std::string& term = BENCH_TERM) {
  std::setlocale(LC_ALL, "C.UTF-8");
  return std::make_unique<test::PipeTerminal>(term);
}

// Serves a key script and hands every frame to a renderer; no time passes.
class Replay : public console::Platform {
 public:
  using Present = std::function<void(const console::Frame&)>;

  Replay(const std::vector<console::Key>& keys, Present present)
      : keys_(keys.begin(), keys.end()), present_(std::move(present)) {}

  void present(const console::Frame& frame) override { present_(frame); }
  console::Key wait_key() override {
    if (keys_.empty()) {
      throw std::runtime_error("the key script ran out");
    }
    const console::Key key = keys_.front();
    keys_.pop_front();
    return key;
  }
  std::optional<console::Key> poll_key() override { return std::nullopt; }
  console::TimeOfDay time_of_day() override { return time_; }
  void sleep_ms(int) override {}
  void beep() override {}

  void set_time(console::TimeOfDay time) { time_ = time; }
  void add_keys(const std::vector<console::Key>& keys) {
    keys_.insert(keys_.end(), keys.begin(), keys.end());
  }

 private:
  std::deque<console::Key> keys_;
  Present present_;
  console::TimeOfDay time_;
};

}  // namespace bench
