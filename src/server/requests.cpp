/*
 * Splits a request's path at its slashes and matches the number of parts and their text against
 * the known shapes of link. A target that fits none comes back as NONE with an empty room and
 * file. The parts are views into the caller's text; only what the Route keeps is copied.
 */
#include "server/requests.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

namespace server {
namespace {

bool hex_text(std::string_view text, std::size_t size) {
  return text.size() == size &&
         std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// A file's name: letters, digits, '.', '-' and '_', with a '.' but not at
// its start.
bool plain_name(std::string_view name) {
  // No leading '.' rules out "." and "..", and no slash passes the test below, so a name stays one
  // path component.
  return !name.empty() && name.size() <= 64 && name[0] != '.' &&
         name.find('.') != std::string_view::npos &&
         std::all_of(name.begin(), name.end(), [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
                  c == '.' || c == '-' || c == '_';
         });
}

std::vector<std::string_view> parts_of(std::string_view path) {
  std::vector<std::string_view> parts;
  if (path.empty()) {
    // "/" leaves nothing to split, yet route_of needs one empty part to choose index.html.
    parts.emplace_back();
  }
  // A slash at the end adds no part: "a/b/" gives a and b, but "a//b" has an empty part between.
  while (!path.empty()) {
    const auto slash = path.find('/');
    parts.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) {
      break;
    }
    path.remove_prefix(slash + 1);
  }
  return parts;
}

}  // namespace

bool valid_room_id(std::string_view id) {
  return hex_text(id, ROOM_ID_CHARS);
}

Route route_of(std::string_view target) {
  Route route;
  target = target.substr(0, target.find('?'));
  if (!target.starts_with('/')) {
    return route;
  }
  const auto parts = parts_of(target.substr(1));
  if (parts.size() == 1 && (parts[0].empty() || plain_name(parts[0]))) {
    route.kind = Route::FILE;
    route.file = parts[0].empty() ? "index.html" : std::string(parts[0]);
    return route;
  }
  if (parts.size() < 3 || parts[0] != "room" || !valid_room_id(parts[1])) {
    return route;
  }
  route.room = std::string(parts[1]);
  const std::string_view last = parts.back();
  if (parts.size() == 3 && last == "watch") {
    route.kind = Route::WATCH;
  } else if (parts.size() == 4 && parts[2] == "seat" && last.size() == 1 &&
             last[0] >= '1' && last[0] <= '4') {
    route.kind = Route::SEAT;
    route.seat = last[0] - '0';
  } else if (parts.size() == 4 && parts[2] == "watch" && last == "record") {
    route.kind = Route::RECORD;
  } else if (parts.size() == 5 && parts[2] == "seat" && last == "record" &&
             parts[3].size() == 1 && parts[3][0] >= '1' && parts[3][0] <= '4') {
    route.kind = Route::RECORD;
    route.seat = parts[3][0] - '0';
  } else if ((parts.size() == 3 || (parts.size() == 4 && parts[2] == "seat")) &&
             plain_name(last)) {
    route.kind = Route::FILE;
    route.file = std::string(last);
  } else {
    // Seat 5 ends here too: "5" has no '.', so it is no file name. The room was set before the
    // shape was known.
    route.room.clear();
  }
  return route;
}

}  // namespace server
