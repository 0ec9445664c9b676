/*
 * Runs searches on a pool of low-priority threads and keeps figures on what they cost. ask()
 * queues a search, serve() or run_one() takes the oldest, and run() calls it outside the lock,
 * then records its times. mutex_ guards the queue, the stop flag and the figures, while waiting_
 * mirrors the queue's length for readers that take no lock.
 */
#include "server/thinking.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <utility>

namespace server {
namespace {

constexpr auto LOG_EVERY = std::chrono::seconds(10);
// The thinking threads' niceness above the network's.
constexpr int NICER = 10;

double thread_cpu_ms() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 +
         static_cast<double>(now.tv_nsec) / 1.0e6;
}

double percentile(std::vector<double>& values, double part) {
  if (values.empty()) {
    return 0.0;
  }
  const auto at =
      static_cast<std::size_t>(part * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(),
                   values.begin() + static_cast<std::ptrdiff_t>(at),
                   values.end());
  return values[at];
}

}  // namespace

Thinking::Thinking(int threads, int room_ms) : room_ms_(room_ms) {
  const int nice = std::min(19, getpriority(PRIO_PROCESS, 0) + NICER);
  for (int k = 0; k < threads; ++k) {
    threads_.emplace_back([this, nice] {
      // A busy machine serves the network's threads first: a person's key
      // never waits for a processor behind a search.
      setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice);
      serve();
    });
  }
}

Thinking::~Thinking() {
  {
    // Set under the lock, or a thread that has just found nothing to do could miss the wake-up and
    // never be joined.
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) {
    thread.join();
  }
  // The threads empty the queue before they return, so this serves a pool that has none.
  while (run_one()) {
  }
}

void Thinking::ask(std::function<bool()> search) {
  {
    const std::lock_guard lock(mutex_);
    queue_.push_back({std::move(search), Clock::now()});
    waiting_.store(queue_.size());
  }
  wake_.notify_one();
}

bool Thinking::run_one() {
  Asked asked;
  {
    const std::lock_guard lock(mutex_);
    if (queue_.empty()) {
      return false;
    }
    asked = std::move(queue_.front());
    queue_.pop_front();
    waiting_.store(queue_.size());
  }
  run(asked);
  return true;
}

void Thinking::serve() {
  for (;;) {
    Asked asked;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Empty here means stopping: searches still queued are run even after the stop.
      if (queue_.empty()) {
        return;
      }
      asked = std::move(queue_.front());
      queue_.pop_front();
      waiting_.store(queue_.size());
    }
    run(asked);
  }
}

void Thinking::run(const Asked& asked) {
  const double queued =
      std::chrono::duration<double, std::milli>(Clock::now() - asked.at)
          .count();
  // The thread's own processor time, so pauses in which others have the processor do not count.
  const double start = thread_cpu_ms();
  const bool held = asked.search();
  const double cpu = thread_cpu_ms() - start;
  bool due = false;
  {
    const std::lock_guard lock(mutex_);
    (held ? figures_.held_cpu : figures_.other_cpu).push_back(cpu);
    figures_.queued.push_back(queued);
    due = Clock::now() - figures_.since >= LOG_EVERY;
  }
  // take_figures() locks the same mutex, so it has to wait until the lock is released. Two threads
  // may both find the log due; the second gets only what came in since.
  if (due) {
    if (const std::string line = take_figures(); !line.empty()) {
      std::fprintf(stderr, "novaroute-server: %s\n", line.c_str());
    }
  }
}

std::string Thinking::take_figures() {
  Figures taken;
  {
    const std::lock_guard lock(mutex_);
    // The fresh Figures start their period now, so the swap also restarts the clock.
    std::swap(taken, figures_);
  }
  const std::size_t count = taken.held_cpu.size() + taken.other_cpu.size();
  if (count == 0) {
    return {};
  }
  const double seconds =
      std::chrono::duration<double>(Clock::now() - taken.since).count();
  double cpu = 0.0;
  for (const double ms : taken.held_cpu) {
    cpu += ms;
  }
  for (const double ms : taken.other_cpu) {
    cpu += ms;
  }
  char line[320];
  // 25,000 ms of processor time within 10 s print as 2.50 processors; the floor of 0.001 s avoids
  // a division by zero.
  std::snprintf(
      line, sizeof line,
      "the computers thought %zu times in %.0f s, %.2f processors' worth; "
      "%zu held moves, %.1f ms of processor time each (p50), %.1f ms (p90); "
      "the rest %.1f ms (p50); the wait for a thread %.1f ms (p50), %.1f ms "
      "(p99)",
      count, seconds, cpu / 1000.0 / std::max(seconds, 0.001),
      taken.held_cpu.size(), percentile(taken.held_cpu, 0.5),
      percentile(taken.held_cpu, 0.9), percentile(taken.other_cpu, 0.5),
      percentile(taken.queued, 0.5), percentile(taken.queued, 0.99));
  return line;
}

int default_think_threads() {
  return static_cast<int>(
      std::max(1U, std::thread::hardware_concurrency() / 2));
}

}  // namespace server
