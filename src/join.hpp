#pragma once

#include <string_view>

// `novaroute --join URL`: plays a seat of a room on a game server, or
// watches it, in this terminal. Returns the program's exit status.
int join_room(std::string_view url);
