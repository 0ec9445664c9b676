#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/strategy/levels.hpp"

// POST /rooms in JSON: the request for a room, and what it answers.
namespace server {

struct RoomRequest {
  int players = 2;
  int computers = 0;
  strategy::Level level = strategy::Level::NORMAL;
};
// {"players": 2-4, "computers": 0-3, "level": "easy"|"normal"|"hard"},
// computers fewer than players, the level optional; anything else is
// nullopt.
std::optional<RoomRequest> parse_room_request(std::string_view body);

// {"room": ID, "seats": [each seat's link with its token], "codes": [each
// seat's code], "watch": link}; `base` is the start of the links.
std::string room_answer(std::string_view base,
                        std::string_view id,
                        const std::vector<std::string>& tokens,
                        const std::vector<std::string>& codes);

// {"code": CODE}: the code as typed, or nullopt.
std::optional<std::string> parse_code_request(std::string_view body);
// {"room": ID, "seat": N, "link": the seat's link with its code}.
std::string code_answer(std::string_view base,
                        std::string_view id,
                        int seat,
                        std::string_view code);
// {"error": reason}, for a reason with nothing to escape.
std::string error_answer(std::string_view reason);

}  // namespace server
