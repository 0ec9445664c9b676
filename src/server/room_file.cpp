/*
 * Turns a room's settings into plain text and back: a header with a version, the counts, one
 * digest per person's seat, then, from version 2, the level and the code digests. The parser reads
 * blank-separated words, so it holds the order, the seat numbers and the ranges to the format but
 * not the line breaks. At the first mismatch it returns nullopt, never a half-filled RoomMeta.
 */
#include "server/room_file.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "record/store.hpp"

namespace server {
namespace {

constexpr std::string_view MAGIC = "novaroute-room";
// 2 adds the level and the codes; 1 is still read.
constexpr int VERSION = 2;
constexpr std::size_t DIGEST_CHARS = 64;  // SHA-256 in hex

// Lowercase only: 64 characters with one capital A are refused.
bool hex_digest(const std::string& text) {
  return text.size() == DIGEST_CHARS &&
         std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

}  // namespace

std::string room_file_text(const RoomMeta& meta) {
  std::ostringstream out;
  out << MAGIC << ' ' << VERSION << "\nplayers " << meta.players
      << "\ncomputers " << meta.computers << "\n";
  for (std::size_t seat = 0; seat < meta.digests.size(); ++seat) {
    out << "seat " << seat + 1 << ' ' << meta.digests[seat] << "\n";
  }
  out << "level " << strategy::level_name(meta.level) << "\n";
  for (std::size_t seat = 0; seat < meta.codes.size(); ++seat) {
    out << "code " << seat + 1 << ' ' << meta.codes[seat] << "\n";
  }
  return out.str();
}

std::optional<RoomMeta> parse_room_file(std::istream& in) {
  RoomMeta meta;
  std::string word;
  int version = 0;
  if (!(in >> word >> version) || word != MAGIC || version < 1 ||
      version > VERSION) {
    return std::nullopt;
  }
  if (!(in >> word >> meta.players) || word != "players" ||
      !(in >> word >> meta.computers) || word != "computers" ||
      meta.players < 2 || meta.players > 4 || meta.computers < 0 ||
      meta.computers >= meta.players) {
    return std::nullopt;
  }
  // People hold the first seats: with 4 players and 1 computer, seats 1, 2 and 3 must follow in
  // that order.
  for (int seat = 1; seat <= meta.players - meta.computers; ++seat) {
    int number = 0;
    std::string digest;
    if (!(in >> word >> number >> digest) || word != "seat" || number != seat ||
        !hex_digest(digest)) {
      return std::nullopt;
    }
    meta.digests.push_back(digest);
  }
  // Version 1 stops here: the level stays NORMAL, the codes stay empty and nothing after the seats
  // is looked at.
  if (version == 1) {
    return meta;
  }
  std::optional<strategy::Level> level;
  if (!(in >> word) || word != "level" || !(in >> word) ||
      !(level = strategy::level_named(word))) {
    return std::nullopt;
  }
  meta.level = *level;
  // Every seat's code, or none (a room given no codes).
  while (in >> word) {
    int number = 0;
    std::string digest;
    // The number must be one more than the codes read so far, so a gap or a repeat fails.
    if (word != "code" || !(in >> number >> digest) ||
        number != static_cast<int>(meta.codes.size()) + 1 ||
        number > meta.players - meta.computers || !hex_digest(digest)) {
      return std::nullopt;
    }
    meta.codes.push_back(digest);
  }
  if (!meta.codes.empty() &&
      static_cast<int>(meta.codes.size()) != meta.players - meta.computers) {
    return std::nullopt;
  }
  return meta;
}

void write_room_file(const std::filesystem::path& path, const RoomMeta& meta) {
  record::replace_file(path, room_file_text(meta));
}

std::optional<RoomMeta> read_room_file(const std::filesystem::path& path) {
  // A file that can't be opened leaves a failed stream, so it gives nullopt as a damaged one does.
  std::ifstream in(path);
  return parse_room_file(in);
}

}  // namespace server
