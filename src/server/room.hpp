#pragma once

#include <pthread.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "console/platform.hpp"
#include "run/turns.hpp"
#include "server/protocol.hpp"

namespace record {
class Recorder;
}

namespace server {

class RoomLog;

struct RoomSettings {
  int players = 2;     // 2 to 4, computers included
  int computers = 0;   // the last seats; fewer than the players
  int pace_ms = 125;   // a computer's typing
  int stack_kb = 256;  // the core thread's stack
  // How often a log that cannot be written is tried again.
  int retry_ms = 1000;
  int humans() const { return players - computers; }
};

// What the room has for its clients since they were last served.
struct RoomOutput {
  std::optional<FrameState> frame;  // the newest screen, when it changed
  int turn = 0;
  bool ended = false;
  std::vector<int> beeps;  // for each, the seat whose key rang it
  std::vector<std::pair<int, int>> refused;  // seat, whose turn it was
  std::optional<std::string> notice;         // a new line for everyone
};

// One game on the server. Its core runs in a thread of its own and reads
// keys that the seats typed; only the seat whose answer the game waits for
// gets its keys through, the rest are dropped and reported. The server
// answers HOW MANY PLAYERS with the room's count.
class Room : private run::Turns {
 public:
  // `record` is the file of the room's log, a game record: replayed first
  // when it holds anything, then appended to and synced at every accepted
  // answer. `on_output` is called from the core's thread when there is
  // output to take; it must only hand the work on.
  Room(RoomSettings settings,
       std::string record,
       std::function<void()> on_output);
  // The same with the record wherever `log` keeps it.
  Room(RoomSettings settings,
       std::unique_ptr<RoomLog> log,
       std::function<void()> on_output);
  // Stops the core; what it accepted is in the log.
  ~Room() override;
  Room(const Room&) = delete;
  Room& operator=(const Room&) = delete;

  const RoomSettings& settings() const { return settings_; }
  // Keys typed at a seat (1 to the players' count).
  void type(int seat, std::span<const console::Key> keys);
  RoomOutput take_output();
  // The screen as it stands, for a client that comes (back).
  FrameState screen() const;
  int turn() const;
  bool ended() const;
  // What everyone in the room is told now (the log cannot be written);
  // empty when nothing.
  std::string notice() const;

 private:
  class Live;
  class Log;
  struct Typed {
    int seat = 0;
    console::Key key{};
  };

  void run_core();
  // The game is over (or its log cannot be played): the room says so.
  void end_room();
  static void* start(void* room);
  // From the core's thread.
  void answer_of(int player) override;
  void dialogue(bool open) override;
  std::optional<console::Key> take_key(bool wait);
  bool accepted(const Typed& typed);
  void publish(const console::Frame& frame);
  void sleep(int milliseconds);
  void ring();
  void output_changed();
  // The log cannot take the game's lines (`why`), or takes them again
  // (empty): no answers are taken meanwhile.
  void set_unkept(const std::string& why);
  // Waits for the next try at the log; false when the room is closing.
  bool wait_to_retry();

  RoomSettings settings_;
  std::unique_ptr<RoomLog> log_;
  std::string record_;  // its name, for the server's log
  std::function<void()> on_output_;

  mutable std::mutex mutex_;
  std::condition_variable woken_;
  std::deque<Typed> keys_;
  bool closing_ = false;
  int turn_ = 0;
  bool dialogue_ = false;
  int key_seat_ = 0;  // whose key the core took last
  bool ended_ = false;
  std::string notice_;
  FrameState screen_;
  RoomOutput output_;
  std::atomic<bool> output_posted_{false};

  // Set while closing: the core's break is no part of its log.
  bool stopped_logging_ = false;
  pthread_t thread_{};
  bool started_ = false;
};

}  // namespace server
