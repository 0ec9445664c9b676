#pragma once

// The terminal front end drawing into a pipe, and a platform that replays a
// key script while it shows every frame there: what the game sends to a
// terminal can then be counted byte by byte.

#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "console/keys.hpp"
#include "console/platform.hpp"
#include "terminal/curses_platform.hpp"

namespace bench {

// A pipe standing for the terminal: curses writes into one end, the bench
// reads the other and counts.
class PipeSink {
 public:
  PipeSink() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
      throw std::runtime_error("no pipe");
    }
    read_fd_ = fds[0];
    fcntl(read_fd_, F_SETFL, O_NONBLOCK);
    fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
    output_ = fdopen(fds[1], "w");
    input_ = std::fopen("/dev/null", "r");
  }
  ~PipeSink() {
    std::fclose(output_);
    std::fclose(input_);
    close(read_fd_);
  }
  PipeSink(const PipeSink&) = delete;
  PipeSink& operator=(const PipeSink&) = delete;

  std::FILE* output() const { return output_; }
  std::FILE* input() const { return input_; }

  // The bytes written since the last call.
  std::size_t drain() {
    std::size_t total = 0;
    char buffer[1 << 14];
    for (;;) {
      const ssize_t count = read(read_fd_, buffer, sizeof buffer);
      if (count <= 0) {
        return total;
      }
      total += static_cast<std::size_t>(count);
    }
  }

 private:
  int read_fd_ = -1;
  std::FILE* output_ = nullptr;
  std::FILE* input_ = nullptr;
};

// The terminal type both renderers draw for: a 256-colour xterm of
// exactly 40 x 25.
constexpr const char* BENCH_TERM = "xterm-256color";

inline std::unique_ptr<terminal::CursesPlatform> front_end_on(PipeSink& sink) {
  std::setlocale(LC_ALL, "C.UTF-8");
  terminal::CursesOptions options;
  options.input = sink.input();
  options.output = sink.output();
  options.term = BENCH_TERM;
  options.catch_signals = false;
  options.lines = 25;
  options.columns = 40;
  return std::make_unique<terminal::CursesPlatform>(options);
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
