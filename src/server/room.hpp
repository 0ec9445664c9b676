#pragma once

// The rooms' stacks switch by a few instructions of their own where they
// are written for the processor, else by swapcontext.
#if defined(__x86_64__) && !defined(NOVAROUTE_UCONTEXT)
#define NOVAROUTE_STACK_SWITCH 1
#else
#include <ucontext.h>
#endif

#include <array>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "console/platform.hpp"
#include "rules/strategy/levels.hpp"
#include "run/story.hpp"
#include "run/turns.hpp"
#include "server/protocol.hpp"

namespace record {
class Recorder;
class Store;
}  // namespace record

namespace server {

class RoomLog;
class Thinking;

struct RoomSettings {
  int players = 2;    // 2 to 4, computers included
  int computers = 0;  // the last seats; fewer than the players
  strategy::Level level = strategy::Level::NORMAL;  // a new room's computers
  int pace_ms = 125;                                // a computer's typing
  int stack_kb = 256;                               // the core's stack
  // Where its computers think, the server's; none: on the room's own
  // thread, each decision the level's fixed work.
  Thinking* thinking = nullptr;
  // How often a log that cannot be written is tried again.
  int retry_ms = 1000;
  int humans() const { return players - computers; }
};

// What the room has for its clients since they were last served.
struct RoomOutput {
  bool frame = false;  // the screen changed: screen() has it
  int turn = 0;
  bool ended = false;
  std::vector<int> beeps;  // for each, the seat whose key rang it
  std::vector<std::pair<int, int>> refused;       // seat, whose turn it was
  std::optional<std::string> notice;              // a new line for everyone
  std::optional<std::vector<std::string>> names;  // when they changed
  std::optional<std::string> story;               // after every move
  std::optional<MoveCount> move;                  // when it changed
  bool hands = false;  // a seat changed hands: computer_seats() has it
};

// One game on the server. Its core runs on a stack of its own, on the
// thread of `io`, and reads keys that the seats typed: it runs while it has
// work and gives the thread back whenever it waits for a key, a pause or
// the disk, so a thread serves many rooms. Only the seat whose answer the
// game waits for gets its keys through, the rest are dropped and reported.
// The server answers HOW MANY PLAYERS with the room's count. Everything
// here is called on the thread of `io`.
class Room : private run::Turns {
 public:
  // `record` is the file of the room's log, a game record: replayed first
  // when it holds anything, then appended to and synced at every accepted
  // answer, on a thread of `disk` while the core waits (the answer shows
  // once it is kept). `on_output` is called from inside the core when
  // there is output to take; it must only hand the work on.
  Room(RoomSettings settings,
       std::string record,
       boost::asio::io_context& io,
       boost::asio::thread_pool& disk,
       std::function<void()> on_output);
  // The same with the record wherever `log` keeps it.
  Room(RoomSettings settings,
       std::unique_ptr<RoomLog> log,
       boost::asio::io_context& io,
       boost::asio::thread_pool& disk,
       std::function<void()> on_output);
  // Stops the core; what it accepted is in the log.
  ~Room() override;
  Room(const Room&) = delete;
  Room& operator=(const Room&) = delete;

  const RoomSettings& settings() const { return settings_; }
  // Keys typed at a seat (1 to the players' count).
  void type(int seat, std::span<const console::Key> keys);
  RoomOutput take_output();
  // The screen as it stands, for a client that comes (back).
  const FrameState& screen() const;
  int turn() const;
  bool ended() const;
  // The answers the game has taken (and kept) so far.
  std::uint32_t answers() const { return answers_; }
  // What everyone in the room is told now (the log cannot be written);
  // empty when nothing.
  std::string notice() const;
  // Nothing is in progress: the game is over, or it waits for a person's
  // key and has none. Closing it then loses nothing but a line being typed.
  bool idle() const;
  // An idle room lets go of its log's file until its next answer.
  void rest();
  // The players' names in UTF-8, seat 1 first; empty before the game
  // knows them.
  const std::vector<std::string>& names() const { return names_; }
  // The game's story so far as JSON (run/story_json.hpp); empty before
  // its first move.
  const std::string& story() const { return story_; }
  // Expires with the room.
  std::weak_ptr<Room*> token() const { return alive_; }
  // A computer of the level plays a person's seat from the seat's next
  // wait on (at once when the game waits for it); false when one plays it
  // already.
  bool give(int seat, strategy::Level level);
  // The seats someone is at (bit s-1 for seat s): a seat a computer was
  // given is its person's again at its next wait once they are back.
  void seats_present(int seats);
  // Bit s-1 for each seat a computer plays, from the start or given.
  int computer_seats() const;

 private:
  class Live;
  class Log;
  struct Typed {
    int seat = 0;
    console::Key key{};
  };
  enum class Wait { NOTHING, KEY, PAUSE, DISK, THINK };
  struct Thought;

  void run_core();
  // The game is over (or its log cannot be played): the room says so.
  void end_room();
#ifdef NOVAROUTE_STACK_SWITCH
  [[noreturn]] static void enter_stack(Room* room);
#else
  static void enter(unsigned int high, unsigned int low);
#endif
  // The whole of the core's life, on its stack.
  void run_whole();
  // The core's own stack, from the thread of io_ and back.
  void resume();
  void suspend(Wait wait);
  // From inside the core.
  void answer_of(int player) override;
  void dialogue(bool open) override;
  void move_asked(const game::GameState& state) override;
  void purchases_asked(const game::GameState& state) override;
  void game_ended(const game::GameState& state) override;
  void seat_changed_hands(int seat, bool computer) override;
  // The change of hands waiting for the seat, taken as the game reads it.
  std::optional<console::Hands> take_hands(int seat);
  // The story as it stands, for the room's clients.
  void tell_story();
  void count_move(const game::GameState& state);
  // A wait for a key at the prompt of `hands_seat` (0: none) ends without
  // one when that seat is to change hands.
  std::optional<console::Key> take_key(bool wait, int hands_seat = 0);
  bool accepted(const Typed& typed);
  void publish(const console::Frame& frame);
  void sleep(int milliseconds);
  // A computer's pause between its keys: one timer, cut short at the end of
  // the slice in which a key came.
  int pause_for_key(int milliseconds, int slice_ms);
  // The pause's timer, running out at `slept` milliseconds of it.
  void wake_after(int slept);
  void wait_pause();
  void ring();
  // A computer's search, on a thread of the server's thinking while the
  // core waits; its clock and when it has had enough.
  void think(const console::Frame& shown,
             bool held,
             const std::function<void(bool away)>& search);
  std::optional<double> think_clock() const;
  bool enough_thought() const;
  // The store's append, on a thread of disk_ while the core waits.
  void keep(record::Store& store, std::string_view lines);
  void output_changed();
  // The log cannot take the game's lines (`why`), or takes them again
  // (empty): no answers are taken meanwhile.
  void set_unkept(const std::string& why);
  // Waits for the next try at the log; false when the room is closing.
  bool wait_to_retry();

  RoomSettings settings_;
  std::unique_ptr<RoomLog> log_;
  std::string record_;  // its name, for the server's log
  boost::asio::io_context& io_;
  boost::asio::thread_pool& disk_;
  std::function<void()> on_output_;
  // What the handlers posted for this room hold: gone with the room.
  std::shared_ptr<Room*> alive_;

  std::deque<Typed> keys_;
  // Seats given to a computer as the game has it, and the changes asked for
  // that it has not read yet.
  int given_ = 0;
  int present_ = 0;
  std::array<std::optional<console::Hands>, MAX_SEATS + 1> hands_{};
  bool closing_ = false;
  int turn_ = 0;
  bool dialogue_ = false;
  int key_seat_ = 0;  // whose key the core took last
  std::uint32_t answers_ = 0;
  bool ended_ = false;
  std::string notice_;
  std::vector<std::string> names_;
  run::StoryTeller teller_;
  std::string story_;
  MoveCount move_;  // as last told
  FrameState screen_;
  bool shown_ = false;  // screen_ is the core's
  RoomOutput output_;
  bool output_posted_ = false;

  Log* log_open_ = nullptr;  // while the core plays
  // Set while closing: the core's break is no part of its log.
  bool stopped_logging_ = false;
  bool break_polled_ = false;  // the last look found the break

#ifdef NOVAROUTE_STACK_SWITCH
  void* caller_sp_ = nullptr;  // where each stack was left
  void* core_sp_ = nullptr;
#else
  ucontext_t caller_{};
  ucontext_t core_{};
#endif
  std::byte* stack_ = nullptr;  // below its lowest page, a guard page
  std::size_t stack_bytes_ = 0;
  bool started_ = false;
  bool running_ = false;
  bool finished_ = false;
  Wait waiting_ = Wait::NOTHING;
  boost::asio::steady_timer pause_;
  struct KeyPause {
    std::chrono::steady_clock::time_point start;
    int milliseconds = 0;
    int slice_ms = 0;
    int slept = 0;  // when it ends
    bool cut = false;
  };
  std::optional<KeyPause> key_pause_;
  unsigned int pauses_ = 0;    // waits for the timer so far
  std::future<void> written_;  // the disk's work for the core, if any
  bool kept_ = false;          // that work is done

  // The search away, if any.
  std::shared_ptr<Thought> thought_;
  // The sanitizers follow the switches between the two stacks.
  void* core_fake_stack_ = nullptr;
  const void* caller_bottom_ = nullptr;
  std::size_t caller_size_ = 0;
};

}  // namespace server
