#pragma once

#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the server reads from outside: the request for a room, the paths
// of its links, and its own room files.
namespace server {

struct RoomRequest {
  int players = 2;
  int computers = 0;
};
// {"players": 2-4, "computers": 0-3}, computers fewer than players;
// anything else is nullopt.
std::optional<RoomRequest> parse_room_request(std::string_view body);

// A room ID as the server makes them: 16 lower-case hex digits.
bool valid_room_id(std::string_view id);

struct Route {
  enum Kind { NONE, FILE, SEAT, WATCH };
  Kind kind = NONE;
  std::string room;  // empty for the page at the top
  int seat = 0;      // SEAT: 1-4
  std::string file;  // FILE: a plain name, never a path
};
// The path of a request (its query left out): / and /NAME are the page,
// /room/ID/seat/N and /room/ID/watch a room's links (and its socket),
// /room/ID/seat/NAME and /room/ID/NAME the page's files there.
Route route_of(std::string_view target);

struct RoomMeta {
  int players = 0;
  int computers = 0;
  std::vector<std::string> digests;  // one per person's seat
};
std::optional<RoomMeta> parse_room_meta(std::istream& in);

}  // namespace server
