#pragma once

#include <string>

#include "server/server.hpp"

namespace server {

// The threads that sync the rooms' logs, each with a log open while it
// appends.
constexpr int DISK_THREADS = 16;

// Raises the soft limit of open files to the hard one, then lowers the
// network's threads (each holds three) and the room and connection caps
// to what it allows: a connection holds its socket, and no more rooms are
// open than could each have one. What it got, for the log.
std::string fit_to_descriptors(Config& config);

// The threads and caps for `descriptors` open files.
void fit_caps(Config& config, long descriptors);

}  // namespace server
