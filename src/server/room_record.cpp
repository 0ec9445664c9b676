/*
 * Plays back logged keys and clock readings, then passes on those of the live platform and appends
 * them to the same file. pending_ holds what is still to be played back; while it has events,
 * screens, pauses and beeps are swallowed. Each line is one event: W with a key, P with a count of
 * empty polls and a key, T with the four parts of a time. The constructor reads the whole log
 * before it opens the file for appending.
 */
#include "server/room_record.hpp"

#include <unistd.h>

#include <cinttypes>

namespace server {
namespace {

constexpr int ENTER = 13;

}  // namespace

RecordedPlatform::RecordedPlatform(console::Platform& live,
                                   const std::string& path)
    : live_(live) {
  if (std::FILE* in = std::fopen(path.c_str(), "r")) {
    char line[128];
    while (std::fgets(line, sizeof line, in) != nullptr) {
      Event event;
      int* v = event.values;
      // A line counts only with all its numbers: "T 12 30" yields two of four and ends the
      // reading.
      if (std::sscanf(line, "W %d", &v[0]) == 1) {
        event.kind = 'W';
      } else if (std::sscanf(line, "P %d %d", &event.empty_polls, &v[0]) == 2) {
        event.kind = 'P';
      } else if (std::sscanf(line, "T %d %d %d %d", &v[0], &v[1], &v[2],
                             &v[3]) == 4) {
        event.kind = 'T';
      } else {
        break;  // a torn last line: the rest is live
      }
      pending_.push_back(event);
    }
    std::fclose(in);
  }
  file_ = std::fopen(path.c_str(), "a");
}

RecordedPlatform::~RecordedPlatform() {
  stop_recording();
}

void RecordedPlatform::stop_recording() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
}

std::optional<RecordedPlatform::Event> RecordedPlatform::next(char kind) {
  if (pending_.empty()) {
    return std::nullopt;
  }
  if (pending_.front().kind != kind) {
    if (kind == 'P') {
      return std::nullopt;
    }
    // With pending_ empty, replaying() turns false, so the caller asks the live platform, and
    // screens, pauses and beeps go live too.
    pending_.clear();
    return std::nullopt;
  }
  Event event = pending_.front();
  pending_.pop_front();
  return event;
}

void RecordedPlatform::append(const Event& event, bool sync) {
  // Each new event starts the count again, even when nothing is written any more.
  empty_polls_ = 0;
  if (file_ == nullptr) {
    return;
  }
  const int* v = event.values;
  if (event.kind == 'T') {
    std::fprintf(file_, "T %d %d %d %d\n", v[0], v[1], v[2], v[3]);
  } else if (event.kind == 'P') {
    std::fprintf(file_, "P %d %d\n", event.empty_polls, v[0]);
  } else {
    std::fprintf(file_, "W %d\n", v[0]);
  }
  if (sync) {
    // fflush hands the buffered lines to the system, fdatasync puts them on disk; earlier events
    // not yet synced go along.
    std::fflush(file_);
    fdatasync(fileno(file_));
  }
}

void RecordedPlatform::present(const console::Frame& frame) {
  if (!replaying()) {
    live_.present(frame);
  }
}

console::Key RecordedPlatform::wait_key() {
  if (const auto event = next('W')) {
    return static_cast<console::Key>(event->values[0]);
  }
  const console::Key key = live_.wait_key();
  // The kind is W by default, so it is not set here.
  Event event;
  event.values[0] = static_cast<int>(key);
  append(event, event.values[0] == ENTER);
  return key;
}

std::optional<console::Key> RecordedPlatform::poll_key() {
  if (replaying()) {
    Event& front = pending_.front();
    // Empty polls before a W or T are not in the log, so any number of them is answered with no
    // key and the event stays.
    if (front.kind != 'P') {
      return std::nullopt;
    }
    // "P 3 65" answers three polls with nothing and the fourth with key 65; the count runs down in
    // the queued event itself.
    if (front.empty_polls > 0) {
      --front.empty_polls;
      return std::nullopt;
    }
    const auto key = static_cast<console::Key>(front.values[0]);
    pending_.pop_front();
    return key;
  }
  const auto key = live_.poll_key();
  if (!key) {
    ++empty_polls_;
    return key;
  }
  Event event;
  event.kind = 'P';
  event.empty_polls = empty_polls_;
  event.values[0] = static_cast<int>(*key);
  append(event, event.values[0] == ENTER);
  return key;
}

console::TimeOfDay RecordedPlatform::time_of_day() {
  if (const auto event = next('T')) {
    const int* v = event->values;
    return {v[0], v[1], v[2], v[3]};
  }
  const console::TimeOfDay now = live_.time_of_day();
  Event event;
  event.kind = 'T';
  event.values[0] = now.hours;
  event.values[1] = now.minutes;
  event.values[2] = now.seconds;
  event.values[3] = now.hundredths;
  // Not synced by itself: a time reaches the disk with the next Enter at the latest, if the log is
  // still open.
  append(event, false);
  return now;
}

void RecordedPlatform::sleep_ms(int milliseconds) {
  if (!replaying()) {
    live_.sleep_ms(milliseconds);
  }
}

void RecordedPlatform::beep() {
  if (!replaying()) {
    live_.beep();
  }
}

}  // namespace server
