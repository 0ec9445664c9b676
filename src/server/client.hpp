#pragma once

// <utility> also comes before Boost 1.74's Asio in the .cpp, which needs
// its std::exchange without including it.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "console/keys.hpp"
#include "server/protocol.hpp"

namespace server {

// A seat or watch link as POST /rooms gives it:
// http(s)://HOST[:PORT]/room/ID/seat/N#TOKEN or .../room/ID/watch; the
// token may be the seat's code.
struct Link {
  bool tls = false;
  std::string host;
  std::string port;
  std::string path;   // /room/ID/seat/N or /room/ID/watch
  std::string token;  // empty for a watcher
  int seat = 0;       // 0 for a watcher
};
std::optional<Link> parse_link(std::string_view url);

// CODE@HOST[:PORT], a seat's code and the server that gave it; nullopt
// for anything else.
struct CodeAt {
  std::string code;
  std::string host;
  std::string port = "80";
};
std::optional<CodeAt> parse_code_at(std::string_view text);
// Asks the server (plain HTTP) for the seat the code opens: its link, or
// why none, in a line for people.
struct CodeFound {
  std::optional<Link> link;
  std::string why;
};
CodeFound find_code(const CodeAt& code);

// What came from the room since the last look.
struct ClientNews {
  bool frame = false;  // the screen changed
  std::optional<Status> status;
  std::vector<int> refused;  // whose turn it was, for each dropped key
  int beeps = 0;
  bool connected = false;
  // The links the server has spoken on so far, this one included: a link
  // lost and made again between two looks still counts.
  int links = 0;
  std::string error;  // the server refused the link: no more tries
  std::optional<std::string> notice;  // the room's line, when it changed
  std::vector<ChatLine> chat;         // new lines of the room's talk
  // A new link: `chat` holds the room's last lines again, from the first.
  bool chat_again = false;
  std::optional<bool> chat_open;  // the host's switch, when told
  std::string give_refused;       // why the host's seat was not given
  std::uint32_t answers = 0;      // the room's answers, as last told
  std::optional<std::vector<std::string>> names;  // the players', when told
  // Keys typed while the link was down that the room did not take (it had
  // gone on past the answer they were typed at), or that were too many to
  // hold.
  int late_refused = 0;
  // Why the last try failed, and in how many milliseconds the next is.
  std::string trouble;
  int retry_ms = 0;
};

// A link to a room kept up in a thread of its own: when it breaks, it
// comes back by itself, waiting longer after each failed try, and gets
// the whole screen again.
class RoomClient {
 public:
  explicit RoomClient(Link link);
  ~RoomClient();
  RoomClient(const RoomClient&) = delete;
  RoomClient& operator=(const RoomClient&) = delete;

  // Held while the link is down, and sent when it is back, stamped with
  // the count of answers the room had taken when they were typed.
  void send_keys(std::span<const console::Key> keys);
  // A line of chat, cut to what the server takes; and the host's switch.
  // While the link is down a few lines are held, and sent once the room
  // has let the link back in; a line past those is said not to be kept.
  void say(std::string_view text);
  void switch_chat(bool on);
  // The host gives an away seat to a computer of the level (0 easy, 1
  // normal, 2 hard). Dropped while the link is down.
  void give(int seat, int level);
  // Readable while news waits to be taken: the client sleeps on it, and on
  // its keyboard, instead of looking again and again.
  int news_fd() const;
  ClientNews take_news();
  FrameState screen() const;
  const Link& link() const { return link_; }

  class Impl;  // public for the connection code in client.cpp

 private:
  Link link_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace server
