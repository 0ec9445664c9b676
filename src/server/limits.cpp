#include "server/limits.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <thread>

namespace server {
namespace {

// The standard streams, the listener, Asio's own, and a room file or a
// record being read while a room opens.
constexpr long RESERVED = 16;
constexpr long UNLIMITED = 1L << 20;
// A network thread's context: its epoll, its wake-up and its timer.
constexpr long PER_THREAD = 3;
// Its disk thread, with a log open while it appends.
constexpr long PER_DISK_THREAD = 1;

}  // namespace

void fit_caps(Config& config, long descriptors) {
  // The threads take a quarter of the files at most.
  const long wanted = config.threads > 0
                          ? config.threads
                          : std::max(1U, std::thread::hardware_concurrency());
  config.threads =
      static_cast<int>(std::clamp(descriptors / 4 / PER_THREAD, 1L, wanted));
  const long usable =
      std::max(2L, descriptors - RESERVED -
                       (PER_THREAD + PER_DISK_THREAD) * config.threads);
  // An open room holds no file between its answers, but no more of them
  // than could each have a connection.
  const long rooms = std::min<long>(config.max_rooms, usable);
  config.max_rooms = static_cast<int>(std::max(1L, rooms));
  // A quarter at most keeps rooms' logs open, which saves opening them at
  // each answer; the other rooms open theirs each time.
  config.open_logs = static_cast<int>(std::min(rooms, usable / 4));
  const long connections =
      std::min(std::max(1L, usable - config.open_logs), UNLIMITED);
  if (config.max_connections <= 0 || config.max_connections > connections) {
    config.max_connections = static_cast<int>(std::max(1L, connections));
  }
}

std::string fit_to_descriptors(Config& config) {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  if (limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) {
      limit = raised;
    }
  }
  const long descriptors =
      limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > UNLIMITED
          ? UNLIMITED
          : static_cast<long>(limit.rlim_cur);
  fit_caps(config, descriptors);
  return std::to_string(descriptors) +
         " open files: " + std::to_string(config.threads) +
         " threads, at most " + std::to_string(config.max_rooms) +
         " rooms and " + std::to_string(config.max_connections) +
         " connections";
}

}  // namespace server
