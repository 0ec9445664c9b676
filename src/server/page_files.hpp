#pragma once

#include <string>
#include <string_view>

#include "server/requests.hpp"

// Which of the page's files a request gets, and as what; and what the
// room's page learns of the protocol.
namespace server {

// The name in the page's files for a FILE route, or for a room's own link
// (its seat or watch page); empty when that place has none.
std::string page_file_for(const Route& route);
std::string content_type(std::string_view name);

// The page's service worker (sw.js) as the server serves it: its cache
// keeps the room's page's script as well, so that a room's page opens with
// no network too (and says then that the room cannot be reached).
std::string worker_with_room(std::string worker, std::string_view room_script);

// What the room's page must agree on with the server (the messages' tags,
// the size of a room ID), as a script that goes before its
// own: so the page has no copy of its own to drift.
std::string protocol_script(int give_after_seconds);

}  // namespace server
