#pragma once

#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "rules/strategy/levels.hpp"

// The room file beside each room's record: its counts, its computers'
// level and its seats' token and code digests, written once when the room
// is made.
namespace server {

struct RoomMeta {
  int players = 0;
  int computers = 0;
  std::vector<std::string> digests;  // one per person's seat
  strategy::Level level = strategy::Level::NORMAL;
  std::vector<std::string> codes;  // digests, one per person's seat; none
                                   // in a room made before there were codes
};

std::string room_file_text(const RoomMeta& meta);
// nullopt for anything but a room file as room_file_text writes them.
std::optional<RoomMeta> parse_room_file(std::istream& in);

// A crash leaves the old file or the new, never a part.
void write_room_file(const std::filesystem::path& path, const RoomMeta& meta);
std::optional<RoomMeta> read_room_file(const std::filesystem::path& path);

}  // namespace server
