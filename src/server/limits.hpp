#pragma once

#include <string>

#include "server/server.hpp"

namespace server {

// Raises the soft limit of open files to the hard one, then lowers the
// room and connection caps to what it allows: an open room holds its log,
// a connection its socket. What it got, for the log.
std::string fit_to_descriptors(Config& config);

// The caps for `descriptors` open files.
void fit_caps(Config& config, long descriptors);

}  // namespace server
