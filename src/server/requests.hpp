#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The paths of the server's links.
namespace server {

// A room ID: 64 random bits, in lower-case hex.
constexpr int ROOM_ID_BYTES = 8;
constexpr std::size_t ROOM_ID_CHARS = std::size_t{2} * ROOM_ID_BYTES;
bool valid_room_id(std::string_view id);

struct Route {
  enum Kind { NONE, FILE, SEAT, WATCH, RECORD };
  Kind kind = NONE;
  std::string room;  // empty for the page at the top
  int seat = 0;      // SEAT: 1-4; RECORD: 1-4, or 0 for a watcher
  std::string file;  // FILE: a plain name, never a path
};
// The path of a request (its query left out): / and /NAME are the page,
// /room/ID/seat/N and /room/ID/watch a room's links (and its socket),
// /room/ID/seat/NAME and /room/ID/NAME the page's files there,
// /room/ID/seat/N/record and /room/ID/watch/record the room's record.
Route route_of(std::string_view target);

}  // namespace server
