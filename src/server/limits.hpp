#pragma once

#include <string>

#include "server/server.hpp"

namespace server {

// The threads that look up, take and read a shared store's rooms, each
// with a connection to the database, out of the files kept back.
constexpr int STORE_THREADS = 4;

// Raises the soft limit of open files to the hard one, then lowers the
// network's threads (each holds three) and the room and connection caps
// to what it allows: a connection holds its socket, each network thread
// has a disk thread of its own for its rooms' logs, no more rooms are open
// than could each have one, and some of the rooms' logs stay open between
// answers. What it got, for the log.
std::string fit_to_descriptors(Config& config);

// The threads and caps for `descriptors` open files.
void fit_caps(Config& config, long descriptors);

}  // namespace server
