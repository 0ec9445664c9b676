#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "server/protocol.hpp"

// A room's talk: lines from its seats and watchers, cleaned here so that
// every client may show them as they come, kept beside the room's record.
namespace server {

constexpr std::size_t CHAT_CHARS = 200;  // characters of one line

// The line as anyone may show it: valid UTF-8 (anything else dropped), no
// control characters, no marks that turn the direction of the text, runs
// of spaces made one, at most CHAT_CHARS characters. Empty when nothing
// is left of it.
std::string clean_chat(std::string_view text);

// A client's allowance of lines: a few at once, then one every few
// seconds.
class ChatRate {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr double BURST = 5.0;
  static constexpr double SECONDS_EACH = 3.0;
  // Whether a line may go now; when not, `wait` says how many seconds.
  bool take(Clock::time_point now, int* wait = nullptr);

 private:
  double lines_ = BURST;
  std::optional<Clock::time_point> filled_;
};

// What a room's chat holds: its last lines, whether it is on, and each
// client's allowance, by the client.
struct ChatRoom {
  static constexpr std::size_t KEPT = 50;  // for a client that comes
  bool loaded = false;                     // from the store, once
  bool open = true;
  std::deque<ChatLine> lines;
  std::map<const void*, ChatRate> rates;
  void add(ChatLine line);
};

// The chat's file, a line for each event: "C seat name text" for a chat
// line (tab-separated: the cleaned text holds no tab) and "O 0|1" for the
// host's switch.
std::string chat_file_line(const ChatLine& line);
std::string chat_file_switch(bool open);
// Replays a chat file into `room`; damaged lines are passed over.
void read_chat_file(std::string_view text, ChatRoom& room);

}  // namespace server
