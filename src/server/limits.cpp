#include "server/limits.hpp"

#include <sys/resource.h>

#include <algorithm>

namespace server {
namespace {

// The standard streams, the listener, Asio's own, and a room file or a
// record being read while a room opens.
constexpr long RESERVED = 16;
constexpr long UNLIMITED = 1L << 20;

}  // namespace

void fit_caps(Config& config, long descriptors) {
  const long usable = std::max(2L, descriptors - RESERVED);
  // Rooms may have half; connections what the rooms leave.
  const long rooms = std::min<long>(config.max_rooms, usable / 2);
  config.max_rooms = static_cast<int>(std::max(1L, rooms));
  const long connections = std::min(usable - config.max_rooms, UNLIMITED);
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
  return std::to_string(descriptors) + " open files: at most " +
         std::to_string(config.max_rooms) + " rooms and " +
         std::to_string(config.max_connections) + " connections";
}

}  // namespace server
