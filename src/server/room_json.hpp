#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// POST /rooms in JSON: the request for a room, and what it answers.
namespace server {

struct RoomRequest {
  int players = 2;
  int computers = 0;
};
// {"players": 2-4, "computers": 0-3}, computers fewer than players;
// anything else is nullopt.
std::optional<RoomRequest> parse_room_request(std::string_view body);

// {"room": ID, "seats": [each seat's link with its token], "watch": link};
// `base` is the start of the links.
std::string room_answer(std::string_view base,
                        std::string_view id,
                        const std::vector<std::string>& tokens);
// {"error": reason}, for a reason with nothing to escape.
std::string error_answer(std::string_view reason);

}  // namespace server
