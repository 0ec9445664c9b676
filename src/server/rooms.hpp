#pragma once

#include <array>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "console/keys.hpp"
#include "server/chat.hpp"
#include "server/protocol.hpp"
#include "server/rates.hpp"
#include "server/room.hpp"
#include "server/room_json.hpp"
#include "server/room_log.hpp"
#include "server/server.hpp"

namespace server {

class WebsocketSession;

// A room as the server knows it: its seats' token digests, its clients,
// and its game while it is open.
struct RoomEntry {
  using Clock = std::chrono::steady_clock;
  std::string id;
  RoomSettings settings;
  std::vector<std::string> digests;  // seat 1 first
  std::vector<std::string> codes;    // the seats' code digests, if any
  std::unique_ptr<Room> room;        // null while closed
  std::set<WebsocketSession*> clients;
  // The screen as the clients have it; none while closed.
  std::unique_ptr<FrameState> sent;
  int turn = 0;
  bool ended = false;
  int away = -1;       // as last told
  int computers = -1;  // as last told
  // Bit s-1 for each seat nobody is at, and since when.
  int absent = (1 << MAX_SEATS) - 1;
  std::array<Clock::time_point, MAX_SEATS + 1> absent_since{};
  std::uint32_t answers = 0;  // as last told
  Clock::time_point visited = Clock::now();
  Clock::time_point made = Clock::now();
  bool joined = false;  // a seat's link has been in
  struct Bucket {
    double keys = 0.0;
    Clock::time_point filled = Clock::now();
    Clock::time_point rang;  // when keys over the rate last rang the bell
  };
  std::vector<Bucket> buckets;  // per seat, for the keys' rate
  ChatRoom chat;
  std::vector<std::string> names;  // the players', once the game knows them
  std::string story;               // the game's so far, as JSON
  std::optional<MoveCount> move;   // as the clients have it

  // A seat's token or code against its digest; a watcher shows none.
  bool token_fits(int seat, const std::string& token) const;
};

// Said to a client of a room another server plays: it tries again, and
// finds the room where it has gone (or here, once handed over).
constexpr std::string_view ROOM_MOVING = "the room is moving, try again";

struct NewRoom {
  std::string id;
  std::vector<std::string> tokens;  // seat 1 first; the only copy
  std::vector<std::string> codes;   // the same
};
// The seat a code lets in.
struct CodeSeat {
  std::string id;
  int seat = 0;
};
// Why no room was made: an HTTP status and what to say.
struct Refusal {
  int status = 503;
  std::string reason;
  int retry_after = 0;  // seconds; 0 for none
};

// What the rooms of all the server's threads share: the count of open
// rooms, for the limit, and the rates of making them.
struct RoomsShared {
  RoomsShared(int per_minute_each, int per_second_all, int open_logs)
      : logs(open_logs), rates(per_minute_each, per_second_all) {}
  std::atomic<int> open{0};
  OpenLogs logs;  // the rooms' logs kept open, in a folder store
  std::mutex rates_mutex;
  CreationRates rates;
  std::vector<class Rooms*> all;  // each thread's, by share
  Thinking* thinking = nullptr;   // where the rooms' computers think
  // Every room's code digests -> its ID and seat; and the wrong codes
  // guessed from each address.
  std::mutex codes_mutex;
  std::map<std::string, CodeSeat, std::less<>> codes;
  GuessRates guesses{10, 10};
  // The records downloaded from each address, each counted as a guess
  // would be: a few at once, then a few a minute.
  GuessRates downloads{10, 20};
};

// The rooms of one of the server's threads and what happens to them,
// shared by that thread's sessions; all of it runs on that thread. The
// rooms are dealt over the threads by their IDs: this one holds share
// `share` of `shares`.
class Rooms {
 public:
  // The rooms' logs are synced on threads of `disk`; a shared store's
  // rooms are looked up, taken and read on threads of `store`, so that a
  // server taking over many rooms goes on answering on this one.
  Rooms(const Config& config,
        boost::asio::io_context& io,
        boost::asio::thread_pool& disk,
        boost::asio::thread_pool& store,
        RoomsShared& shared,
        std::size_t share,
        std::size_t shares);
  // The disk's work posts to the network: the rooms stop before it goes.
  ~Rooms();
  Rooms(const Rooms&) = delete;
  Rooms& operator=(const Rooms&) = delete;

  // Reads the rooms of the data folder; opens those in play of late.
  void load();
  // Now and then, for good: closes the rooms nobody is at whose games
  // wait for a person, and ends the rooms no seat ever came to.
  void sweep();

  // A room this server knows.
  RoomEntry* find(std::string_view id);
  // `then` on this thread once the room is known, if it is: at once,
  // unless it is one another server of a shared store made.
  void look_up(std::string_view id, std::function<void()> then);
  // Makes and opens a room for a client at `address`, or says why not, to
  // `then` on this thread (at once, but for a shared store).
  using Made = std::variant<NewRoom, Refusal>;
  void create(const RoomRequest& request,
              std::string_view address,
              std::function<void(Made)> then);

  // The session has shown its token: it joins the room (opened if closed),
  // or is told why not, by its admitted() (at once, unless the room is to
  // be taken from a shared store first). A seat always gets in, and takes
  // the place of a link that seat had; watchers only up to their cap.
  void join(RoomEntry& entry, const std::shared_ptr<WebsocketSession>& session);
  void leave(RoomEntry& entry, WebsocketSession& session);
  void type(RoomEntry& entry, int seat, std::span<const console::Key> keys);
  // A line of chat from the session, to everyone in the room once it is
  // cleaned, or a word to the session alone why not.
  void say(RoomEntry& entry, WebsocketSession& session, std::string_view text);
  // The host gives a seat that has been away long enough to a computer of
  // the level, or is told why not.
  void give(RoomEntry& entry,
            WebsocketSession& session,
            int seat,
            strategy::Level level);
  // The host turns the room's chat on or off.
  void switch_chat(RoomEntry& entry, WebsocketSession& session, bool on);
  // Keys typed while the seat's link was down, when the game had taken
  // `answers` answers: taken only if it still waits at that answer, else
  // the session is told they were not.
  void type_late(RoomEntry& entry,
                 WebsocketSession& session,
                 std::uint32_t answers,
                 std::span<const console::Key> keys);

  // Which room and seat a code typed at `address` opens, or why none
  // (not found, or too many wrong guesses from there). Any thread.
  std::variant<CodeSeat, Refusal> find_code(std::string_view typed,
                                            std::string_view address);
  // Wrong codes in hellos count as guesses too: the seconds to wait, or 0.
  int code_wait(std::string_view address);
  void wrong_code(std::string_view address);

  // The room's record so far for a seat's token or code (none for a
  // watcher) shown from `address`, or why not, given to `then` on this
  // thread once the store's threads have read it. A wrong token counts as
  // a wrong code would.
  using Record = std::variant<std::string, Refusal>;
  void record_of(const RoomEntry& entry,
                 int seat,
                 const std::string& token,
                 std::string_view address,
                 std::function<void(const Record&)> then);

 private:
  RoomEntry& add(std::string id, const RoomRequest& counts);
  void index_codes(const RoomEntry& entry);
  // False when the server has not what it takes (descriptors, memory, a
  // thread): that room stays closed, the rest go on. `unreachable` is set
  // when it was the store that failed, which a client tries again. `log`
  // is the room's record if it was read already.
  bool open(RoomEntry& entry,
            bool* unreachable = nullptr,
            std::unique_ptr<RoomLog> log = nullptr);
  // The rest of join, once the room is open.
  void admit(RoomEntry& entry, WebsocketSession& session);
  // A shared store's room taken and read on the store's threads, then
  // opened here for the sessions that waited for it.
  void take_and_open(const std::string& id);
  // Work of the store's for the room `id`, after the room's earlier work
  // (so that a letting go and the next taking keep their order), on a
  // thread of the store's; what it gives back runs on this thread.
  using StoreWork = std::function<std::function<void()>()>;
  void store_work(const std::string& id, StoreWork work);
  void next_store_work(const std::string& id);
  void release(const std::string& id);
  void close(RoomEntry& entry);
  void flush(RoomEntry& room_entry);
  // Another server plays the room now: this one closes it and sends its
  // clients to try again.
  void lose(const std::string& id);
  void tell_status(RoomEntry& entry);
  void load_chat(RoomEntry& entry);
  void keep_chat(const RoomEntry& entry, std::string line);
  void tell_all(RoomEntry& entry, Bytes message);

  const Config& config_;
  std::shared_ptr<RoomStore> store_;
  boost::asio::io_context& io_;
  boost::asio::thread_pool& disk_;
  boost::asio::thread_pool& store_pool_;
  RoomsShared& shared_;
  std::size_t share_;
  std::size_t shares_;
  boost::asio::steady_timer sweeper_;
  // The chat's lines go to the disk one after another, in their order.
  boost::asio::strand<boost::asio::thread_pool::executor_type> chat_disk_;
  std::map<std::string, RoomEntry, std::less<>> rooms_;
  // The sessions waiting for their room to be taken, by its ID: held
  // here, since nothing else holds them until they read again.
  std::map<std::string,
           std::vector<std::shared_ptr<WebsocketSession>>,
           std::less<>>
      opening_;
  // Each room's store work, the first one under way.
  std::map<std::string, std::deque<StoreWork>, std::less<>> store_queue_;
};

// Which of `shares` threads holds the room.
std::size_t share_of(std::string_view id, std::size_t shares);

// One of the server's threads as the sessions see it.
struct Share {
  boost::asio::io_context& io;
  Rooms& rooms;
};

}  // namespace server
