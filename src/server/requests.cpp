/*
 * Turns text from outside into checked values: the body that asks for a room, the path of a
 * request and the stored facts of a room. The parsers share no state and throw nothing of their
 * own; input they refuse gives nullopt or a route of kind NONE. Scanner walks through the body
 * piece by piece, parts_of cuts a path at its slashes, and hex_text and plain_name decide which
 * IDs, digests and file names pass.
 */
#include "server/requests.hpp"

#include <algorithm>
#include <cctype>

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
  // No slash, backslash or percent sign gets through, and the first character cannot be a dot, so
  // ".." fails while "remote.js" passes. The cast is needed because isalnum is undefined for a
  // negative char.
  return !name.empty() && name.size() <= 64 && name[0] != '.' &&
         name.find('.') != std::string_view::npos &&
         std::all_of(name.begin(), name.end(), [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
                  c == '.' || c == '-' || c == '_';
         });
}

// Empty parts in the middle are kept, so "a//b" gives three parts, but a slash at the end adds
// none: "a/" gives just "a". An empty path gives one empty part, so route_of may read parts[0].
// The views point into the caller's text and must not outlive it.
std::vector<std::string_view> parts_of(std::string_view path) {
  std::vector<std::string_view> parts;
  if (path.empty()) {
    parts.emplace_back();
  }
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

// Reads from the front of a view and cuts off what it has read. A failed take() costs only blanks,
// so another character can be tried; a failed word() or digit() may have eaten a character, so the
// caller has to give up.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}
  void blanks() {
    while (!text_.empty() && (text_[0] == ' ' || text_[0] == '\t' ||
                              text_[0] == '\n' || text_[0] == '\r')) {
      text_.remove_prefix(1);
    }
  }
  bool take(char c) {
    blanks();
    if (text_.empty() || text_[0] != c) {
      return false;
    }
    text_.remove_prefix(1);
    return true;
  }
  std::optional<std::string_view> word() {
    if (!take('"')) {
      return std::nullopt;
    }
    const auto end = text_.find('"');
    if (end > 16) {  // npos too: no closing quote
      return std::nullopt;
    }
    const auto found = text_.substr(0, end);
    text_.remove_prefix(end + 1);
    return found;
  }
  std::optional<int> digit() {
    blanks();
    if (text_.empty() || text_[0] < '0' || text_[0] > '9') {
      return std::nullopt;
    }
    const int value = text_[0] - '0';
    text_.remove_prefix(1);
    if (!text_.empty() && text_[0] >= '0' && text_[0] <= '9') {
      return std::nullopt;  // no count has two digits
    }
    return value;
  }
  bool done() {
    blanks();
    return text_.empty();
  }

 private:
  std::string_view text_;
};

}  // namespace

std::optional<RoomRequest> parse_room_request(std::string_view body) {
  Scanner scan(body);
  RoomRequest request;
  bool players = false;
  bool computers = false;
  if (!scan.take('{')) {
    return std::nullopt;
  }
  if (!scan.take('}')) {
    // After a comma another pair must follow, so {"players": 2,} fails in word().
    do {
      const auto key = scan.word();
      if (!key || !scan.take(':')) {
        return std::nullopt;
      }
      const auto value = scan.digit();
      // An unknown key lands on `computers` here, but the test below refuses it before anything is
      // written. A key given twice is refused as well.
      bool& seen = *key == "players" ? players : computers;
      if (!value || (*key != "players" && *key != "computers") || seen) {
        return std::nullopt;
      }
      seen = true;
      (*key == "players" ? request.players : request.computers) = *value;
    } while (scan.take(','));
    if (!scan.take('}')) {
      return std::nullopt;
    }
  }
  // The count starts at 2, so only the flag tells that "players" was given; {} gets this far and
  // fails here. A missing "computers" means 0.
  if (!scan.done() || !players || request.players < 2 || request.players > 4 ||
      request.computers > 3 || request.computers >= request.players) {
    return std::nullopt;
  }
  return request;
}

bool valid_room_id(std::string_view id) {
  return hex_text(id, 16);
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
  // The size is tested first, as parts[1] is read in the same condition.
  if (parts.size() < 3 || parts[0] != "room" || !valid_room_id(parts[1])) {
    return route;
  }
  route.room = std::string(parts[1]);
  const std::string_view last = parts.back();
  // The order of the cases does not matter to "watch" or a seat's digit: plain_name wants a dot,
  // so neither can be a file.
  if (parts.size() == 3 && last == "watch") {
    route.kind = Route::WATCH;
  } else if (parts.size() == 4 && parts[2] == "seat" && last.size() == 1 &&
             last[0] >= '1' && last[0] <= '4') {
    route.kind = Route::SEAT;
    route.seat = last[0] - '0';
  } else if ((parts.size() == 3 || (parts.size() == 4 && parts[2] == "seat")) &&
             plain_name(last)) {
    route.kind = Route::FILE;
    route.file = std::string(last);
  } else {
    // A route of kind NONE names no room, even when the ID was well formed.
    route.room.clear();
  }
  return route;
}

std::optional<RoomMeta> parse_room_meta(std::istream& in) {
  RoomMeta meta;
  std::string word;
  int version = 0;
  if (!(in >> word >> version) || word != "novaroute-room" || version != 1) {
    return std::nullopt;
  }
  if (!(in >> word >> meta.players) || word != "players" ||
      !(in >> word >> meta.computers) || word != "computers" ||
      meta.players < 2 || meta.players > 4 || meta.computers < 0 ||
      meta.computers >= meta.players) {
    return std::nullopt;
  }
  // With 4 players and 1 computer, seats 1 to 3 must follow in that order, so the digest of seat s
  // is at index s-1. Reading stops after the last of them.
  for (int seat = 1; seat <= meta.players - meta.computers; ++seat) {
    int number = 0;
    std::string digest;
    if (!(in >> word >> number >> digest) || word != "seat" || number != seat ||
        !hex_text(digest, 64)) {
      return std::nullopt;
    }
    meta.digests.push_back(digest);
  }
  return meta;
}

}  // namespace server
