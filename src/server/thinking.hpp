#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace server {

// Where the rooms' computers think: threads of their own beside the
// network's, so that no person's key waits behind a search. The threads
// are the processor time all rooms' computers may use together; `room_ms`
// is the most one decision may take from the moment it is asked (queue
// included), within the time its move is held anyway. A search that runs
// while others wait for a thread stops at its least work: under load the
// computers think less, never longer.
class Thinking {
 public:
  using Clock = std::chrono::steady_clock;
  // With no threads nothing runs but what run_one() runs (for tests).
  Thinking(int threads, int room_ms);
  // Runs what was asked first.
  ~Thinking();
  Thinking(const Thinking&) = delete;
  Thinking& operator=(const Thinking&) = delete;

  int threads() const { return static_cast<int>(threads_.size()); }
  int room_ms() const { return room_ms_; }
  // `search` runs on a thread of the pool; it says whether it was a
  // move's, held for a thought (for the figures).
  void ask(std::function<bool()> search);
  // Some search waits for a thread.
  bool crowded() const { return waiting_.load(std::memory_order_relaxed) > 0; }
  // Runs the oldest search asked, here; false when none waits.
  bool run_one();
  std::size_t waiting() const { return waiting_.load(); }

  // What was thought since the last figures, for the server's log, which
  // gets them every ten seconds while computers think; empty when nothing
  // was.
  std::string take_figures();

 private:
  struct Asked {
    std::function<bool()> search;
    Clock::time_point at;
  };
  void serve();
  void run(const Asked& asked);

  int room_ms_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Asked> queue_;
  std::atomic<std::size_t> waiting_{0};
  bool stopping_ = false;
  // Since the last figures: processor and queue milliseconds.
  struct Figures {
    Clock::time_point since = Clock::now();
    std::vector<double> held_cpu;
    std::vector<double> other_cpu;
    std::vector<double> queued;
  };
  Figures figures_;
  std::vector<std::thread> threads_;
};

// The thinking threads when none are asked for: half the processors, at
// least one (1,000 rooms of a hard computer keep about four and a half
// busy at its least work).
int default_think_threads();

}  // namespace server
