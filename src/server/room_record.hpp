#pragma once

#include <cstdio>
#include <deque>
#include <optional>
#include <string>

#include "console/platform.hpp"

namespace server {

// The room's log: what its core read through the platform, so that the
// room comes back where it stood after a restart. It stands between the
// core and the room's live platform: first it hands back what the log
// holds (no pauses, nothing shown), then it passes the live platform's
// answers through and appends them, synced to disk at every Enter.
class RecordedPlatform : public console::Platform {
 public:
  // Reads what `path` holds (nothing when it does not exist yet) and
  // appends to it.
  RecordedPlatform(console::Platform& live, const std::string& path);
  ~RecordedPlatform() override;
  RecordedPlatform(const RecordedPlatform&) = delete;
  RecordedPlatform& operator=(const RecordedPlatform&) = delete;

  bool replaying() const { return !pending_.empty(); }
  // Nothing more is appended (the room is closing).
  void stop_recording();

  void present(const console::Frame& frame) override;
  console::Key wait_key() override;
  std::optional<console::Key> poll_key() override;
  console::TimeOfDay time_of_day() override;
  void sleep_ms(int milliseconds) override;
  void beep() override;

 private:
  struct Event {
    char kind = 'W';  // W a waited key, P a polled one, T the clock
    int empty_polls = 0;
    int values[4] = {};
  };
  // The next logged event when it is of this kind; a log that goes
  // another way than the game is left for live play.
  std::optional<Event> next(char kind);
  void append(const Event& event, bool sync);

  console::Platform& live_;
  std::deque<Event> pending_;
  std::FILE* file_ = nullptr;
  int empty_polls_ = 0;
};

}  // namespace server
