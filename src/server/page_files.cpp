/*
 * Maps a request's route to a file name, a file name to its content type, and generates or adapts
 * the scripts that depend on the server. The functions keep no state and read no files: the
 * worker's and the room script's text come in as arguments, and the result goes back as a string.
 * An empty file name means there is nothing to serve at that place.
 */
#include "server/page_files.hpp"

#include <sstream>
#include <utility>

#include "server/chat.hpp"
#include "server/protocol.hpp"
#include "server/requests.hpp"
#include "server/secrets.hpp"

namespace server {

std::string page_file_for(const Route& route) {
  std::string name = route.kind == Route::FILE ? route.file : "index.html";
  // The room's page takes its game from the server, not from a module.
  // Its worker is the one at the top, whose scope holds every room.
  if (name == "novaroute.js") {
    // The same requested name thus gives lobby.js at the top and room.js under a room's link.
    name = route.room.empty() ? "lobby.js" : "room.js";
  } else if (!route.room.empty() && name == "sw.js") {
    name.clear();
  }
  return name;
}

// Both marks are literal text of sw.js, so changing how its FILES or CACHE line is written means
// changing them here. If either is missing, the worker comes back untouched rather than half
// adapted.
std::string worker_with_room(std::string worker, std::string_view room_script) {
  constexpr std::string_view FILES = "const FILES = [";
  constexpr std::string_view CACHE = "const CACHE = 'novaroute-";
  const auto files = worker.find(FILES);
  const auto cache = worker.find(CACHE);
  if (files == std::string::npos || cache == std::string::npos) {
    return worker;
  }
  // A new server's script is a new cache, as a new build's files are.
  worker.insert(files + FILES.size(), "'room.js', ");
  // The offset was found before the insertion above, so it holds only while the CACHE line stands
  // before the FILES line. A name 'novaroute-x' becomes 'novaroute-', eight characters of the
  // digest, then '-x'.
  worker.insert(cache + CACHE.size(),
                digest_hex(room_script).substr(0, 8) + "-");
  return worker;
}

// Goes by the ending alone, case included; a name that matches none, such as a.js.map, is served
// as plain text.
std::string content_type(std::string_view name) {
  if (name.ends_with(".html")) {
    return "text/html; charset=utf-8";
  }
  if (name.ends_with(".js")) {
    return "text/javascript; charset=utf-8";
  }
  if (name.ends_with(".wasm")) {
    return "application/wasm";
  }
  if (name.ends_with(".otf")) {
    return "font/otf";
  }
  if (name.ends_with(".css")) {
    return "text/css; charset=utf-8";
  }
  if (name.ends_with(".svg")) {
    return "image/svg+xml";
  }
  if (name.ends_with(".webmanifest")) {
    return "application/manifest+json";
  }
  return "text/plain; charset=utf-8";
}

std::string protocol_script(int give_after_seconds) {
  // The strings are the property names the page's script sees. A renumbered tag follows by itself,
  // but a new one reaches the page only once it is listed here.
  constexpr std::pair<const char*, Tag> TAGS[] = {
      {"frame", Tag::FRAME},
      {"status", Tag::STATUS},
      {"refused", Tag::REFUSED},
      {"beep", Tag::BEEP},
      {"error", Tag::ERROR},
      {"hello", Tag::HELLO},
      {"keys", Tag::KEYS},
      {"notice", Tag::NOTICE},
      {"say", Tag::SAY},
      {"chatSwitch", Tag::CHAT_SWITCH},
      {"chat", Tag::CHAT},
      {"chatOpen", Tag::CHAT_OPEN},
      {"names", Tag::NAMES},
      {"answers", Tag::ANSWERS},
      {"lateKeys", Tag::LATE_KEYS},
      {"lateRefused", Tag::LATE_REFUSED},
      {"story", Tag::STORY},
      {"move", Tag::MOVE},
      {"give", Tag::GIVE},
      {"giveRefused", Tag::GIVE_REFUSED},
  };
  std::ostringstream out;
  out << "var NOVAROUTE_PROTOCOL = {tags: {";
  const char* comma = "";
  for (const auto& [name, tag] : TAGS) {
    // The cast makes the tag print as a number, whatever type lies under the enum.
    out << comma << name << ": " << static_cast<int>(tag);
    comma = ", ";
  }
  // The alphabet goes between single quotes unescaped, so it must hold no quote or backslash.
  out << "}, roomIdChars: " << ROOM_ID_CHARS << ", chatChars: " << CHAT_CHARS
      << ", chatBurst: " << static_cast<int>(ChatRate::BURST)
      << ", serverSpeaker: " << SERVER_SPEAKER << ", codeChars: " << CODE_CHARS
      << ", codeAlphabet: '" << CODE_ALPHABET
      << "', awaySeconds: " << give_after_seconds << "};\n";
  return out.str();
}

}  // namespace server
