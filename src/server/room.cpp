#include "server/room.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/post.hpp>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <optional>
#include <stdexcept>

#if defined(__SANITIZE_ADDRESS__)
#define NOVAROUTE_FIBER_ANNOTATIONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NOVAROUTE_FIBER_ANNOTATIONS 1
#endif
#endif
#ifdef NOVAROUTE_FIBER_ANNOTATIONS
#include <sanitizer/common_interface_defs.h>
#endif

#include "console/clock.hpp"
#include "console/console.hpp"
#include "console/cp437.hpp"
#include "console/fatal.hpp"
#include "console/utf8.hpp"
#include "record/record.hpp"
#include "record/recording.hpp"
#include "record/store.hpp"
#include "run/kept_play.hpp"
#include "run/program.hpp"
#include "run/story_json.hpp"
#include "server/room_log.hpp"
#include "server/thinking.hpp"
#include "state/game.hpp"
#include "state/move_number.hpp"

namespace server {
namespace {

constexpr console::Key ENTER = console::char_key(13);
constexpr console::Key CTRL_C = console::char_key(3);

// The answer lines of a record's text: CHECKSUM a WHO ...
std::uint32_t answer_lines(std::string_view text) {
  std::uint32_t count = 0;
  for (std::size_t at = 0; at < text.size();) {
    const auto end = text.find('\n', at);
    const auto line = text.substr(
        at, end == std::string_view::npos ? std::string_view::npos : end - at);
    count += line.size() > 10 && line.substr(8, 3) == " a " ? 1 : 0;
    if (end == std::string_view::npos) {
      break;
    }
    at = end + 1;
  }
  return count;
}

// AddressSanitizer must be told of each switch of stacks, or it takes the
// core's frames for the thread's and reports what is not there.
void start_switch(void** fake_stack, const void* bottom, std::size_t size) {
#ifdef NOVAROUTE_FIBER_ANNOTATIONS
  __sanitizer_start_switch_fiber(fake_stack, bottom, size);
#else
  static_cast<void>(fake_stack);
  static_cast<void>(bottom);
  static_cast<void>(size);
#endif
}

void finish_switch(void* fake_stack,
                   const void** bottom_old,
                   std::size_t* size_old) {
#ifdef NOVAROUTE_FIBER_ANNOTATIONS
  __sanitizer_finish_switch_fiber(fake_stack, bottom_old, size_old);
#else
  static_cast<void>(fake_stack);
  static_cast<void>(bottom_old);
  static_cast<void>(size_old);
#endif
}

}  // namespace

#ifdef NOVAROUTE_STACK_SWITCH
// Saves the callee-saved registers and the floating-point control words on
// this stack, stores its pointer in *from and goes on at the stack `to`
// saved the same way; unlike swapcontext it leaves the signal mask alone,
// which costs two system calls a switch.
extern "C" void novaroute_switch_stack(void** from, void* to);
// Where a new core's stack starts: its room in r12, its entry in r13.
extern "C" void novaroute_stack_start();
asm(R"(
  .text
  .globl novaroute_switch_stack
  .hidden novaroute_switch_stack
  .type novaroute_switch_stack, @function
  .p2align 4
novaroute_switch_stack:
  pushq %rbp
  pushq %rbx
  pushq %r12
  pushq %r13
  pushq %r14
  pushq %r15
  subq $8, %rsp
  stmxcsr (%rsp)
  fnstcw 4(%rsp)
  movq %rsp, (%rdi)
  movq %rsi, %rsp
  ldmxcsr (%rsp)
  fldcw 4(%rsp)
  addq $8, %rsp
  popq %r15
  popq %r14
  popq %r13
  popq %r12
  popq %rbx
  popq %rbp
  ret
  .size novaroute_switch_stack, .-novaroute_switch_stack

  .globl novaroute_stack_start
  .hidden novaroute_stack_start
  .type novaroute_stack_start, @function
  .p2align 4
novaroute_stack_start:
  .cfi_startproc
  .cfi_undefined rip
  movq %r12, %rdi
  callq *%r13
  ud2
  .cfi_endproc
  .size novaroute_stack_start, .-novaroute_stack_start
)");
#endif

// The room's side of the platform: keys from the seats, the screen to the
// clients, the server's clock.
class Room::Live : public console::Platform {
 public:
  explicit Live(Room& room) : room_(room) {}
  void present(const console::Frame& frame) override { room_.publish(frame); }
  console::Key wait_key() override { return *room_.take_key(true); }
  std::optional<console::Key> poll_key() override {
    return room_.take_key(false);
  }
  std::optional<console::Key> wait_key_at(int seat) override {
    return room_.take_key(true, seat);
  }
  std::optional<console::Hands> hands(int seat) override {
    return room_.take_hands(seat);
  }
  console::TimeOfDay time_of_day() override {
    return console::local_time_of_day();
  }
  void sleep_ms(int milliseconds) override { room_.sleep(milliseconds); }
  int pause_for_key(int milliseconds, int slice_ms) override {
    return room_.pause_for_key(milliseconds, slice_ms);
  }
  void beep() override { room_.ring(); }
  std::optional<double> steady_ms() override { return room_.think_clock(); }
  void think(const console::Frame& shown,
             bool held,
             const std::function<void(bool away)>& search) override {
    room_.think(shown, held, search);
  }
  bool enough_thought() override { return room_.enough_thought(); }

 private:
  Room& room_;
};

// A search handed to the server's thinking, and what the room waits on.
struct Room::Thought {
  std::chrono::steady_clock::time_point asked;
  std::promise<void> done;
  std::exception_ptr failed;
  std::atomic<bool> abandoned{false};  // the room is closing
  bool held = false;                   // a move, held for a thought
  bool back = false;                   // the room's thread knows it is done
};

Room::Room(RoomSettings settings,
           std::string record,
           boost::asio::io_context& io,
           boost::asio::thread_pool& disk,
           std::function<void()> on_output)
    : Room(settings,
           file_room_log(std::move(record)),
           io,
           disk,
           std::move(on_output)) {}

Room::Room(RoomSettings settings,
           std::unique_ptr<RoomLog> log,
           boost::asio::io_context& io,
           boost::asio::thread_pool& disk,
           std::function<void()> on_output)
    : settings_(settings),
      log_(std::move(log)),
      record_(log_->name()),
      io_(io),
      disk_(disk),
      on_output_(std::move(on_output)),
      alive_(std::make_shared<Room*>(this)),
      pause_(io) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  stack_bytes_ = static_cast<std::size_t>(settings_.stack_kb) * 1024;
  // Only the pages the core touches take memory.
  void* mapped =
      mmap(nullptr, stack_bytes_ + page, PROT_READ | PROT_WRITE,
           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  if (mapped == MAP_FAILED) {
    throw std::bad_alloc();
  }
  mprotect(mapped, page, PROT_NONE);
  stack_ = static_cast<std::byte*>(mapped) + page;
#ifdef NOVAROUTE_STACK_SWITCH
  // What novaroute_switch_stack takes off a stack, from its lowest word:
  // the control words, r15 to r12, rbx, rbp and the address it returns to.
  // The start is 16-aligned as a call leaves it.
  auto* words = reinterpret_cast<std::uint64_t*>(  // NOLINT
      stack_ + stack_bytes_ - 10 * sizeof(std::uint64_t));
  constexpr std::uint64_t MXCSR = 0x1f80;  // the defaults: all masked
  constexpr std::uint64_t X87_CONTROL = 0x037f;
  words[0] = MXCSR | X87_CONTROL << 32U;
  words[1] = 0;                                              // r15
  words[2] = 0;                                              // r14
  words[3] = reinterpret_cast<std::uint64_t>(&enter_stack);  // r13 NOLINT
  words[4] = reinterpret_cast<std::uint64_t>(this);          // r12 NOLINT
  words[5] = 0;                                              // rbx
  words[6] = 0;                                              // rbp
  words[7] = reinterpret_cast<std::uint64_t>(&novaroute_stack_start);  // NOLINT
  core_sp_ = words;
#else
  getcontext(&core_);
  core_.uc_stack.ss_sp = stack_;
  core_.uc_stack.ss_size = stack_bytes_;
  core_.uc_link = &caller_;
  // makecontext passes ints only: the room in two halves.
  const auto address = reinterpret_cast<std::uintptr_t>(this);
  makecontext(&core_, reinterpret_cast<void (*)()>(&Room::enter),  // NOLINT
              2, static_cast<unsigned int>(address >> 32U),
              static_cast<unsigned int>(address & 0xffffffffU));
#endif
  boost::asio::post(io_, [this, alive = std::weak_ptr(alive_)] {
    if (!alive.expired()) {
      resume();
    }
  });
}

Room::~Room() {
  closing_ = true;
  alive_.reset();
  boost::system::error_code ignored;
  pause_.cancel(ignored);  // its handler finds the room gone
  if (written_.valid()) {
    written_.wait();
  }
  if (thought_) {
    thought_->abandoned = true;
  }
  // Unwinds the core through its break.
  while (started_ && !finished_) {
    resume();
  }
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  munmap(stack_ - page, stack_bytes_ + page);
}

#ifdef NOVAROUTE_STACK_SWITCH
void Room::enter_stack(Room* room) {
  room->run_whole();
  novaroute_switch_stack(&room->core_sp_, room->caller_sp_);
  __builtin_unreachable();  // nobody comes back to a finished core
}
#else
void Room::enter(unsigned int high, unsigned int low) {
  reinterpret_cast<Room*>(  // NOLINT
      static_cast<std::uintptr_t>(high) << 32U | low)
      ->run_whole();
}
#endif

void Room::run_whole() {
  finish_switch(nullptr, &caller_bottom_, &caller_size_);
  try {
    run_core();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "novaroute-server: %s: %s\n", record_.c_str(),
                 error.what());
    end_room();
  }
  finished_ = true;
  running_ = false;
  // Back on the thread's stack for good.
  start_switch(nullptr, caller_bottom_, caller_size_);
}

void Room::resume() {
  if (running_ || finished_) {
    return;
  }
  started_ = true;
  running_ = true;
  waiting_ = Wait::NOTHING;
  void* fake_stack = nullptr;
  start_switch(&fake_stack, stack_, stack_bytes_);
#ifdef NOVAROUTE_STACK_SWITCH
  novaroute_switch_stack(&caller_sp_, core_sp_);
#else
  swapcontext(&caller_, &core_);
#endif
  finish_switch(fake_stack, nullptr, nullptr);
}

void Room::suspend(Wait wait) {
  waiting_ = wait;
  running_ = false;
  start_switch(&core_fake_stack_, caller_bottom_, caller_size_);
#ifdef NOVAROUTE_STACK_SWITCH
  novaroute_switch_stack(&core_sp_, caller_sp_);
#else
  swapcontext(&core_, &caller_);
#endif
  finish_switch(core_fake_stack_, &caller_bottom_, &caller_size_);
}

// The room's log: the game's record in a file, each answer synced before
// the game goes on. When the file takes no more (a full disk, an I/O
// error), the game waits at that answer, shown to nobody as taken, and
// tries again until it can keep it. Nothing goes in once the room is
// closing: the core's break is no part of the game.
class Room::Log : public record::Store {
 public:
  Log(Room& room, std::unique_ptr<record::Store> store)
      : room_(room), store_(std::move(store)) {
    room_.log_open_ = this;
  }
  ~Log() override { room_.log_open_ = nullptr; }
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;
  void rest() override { store_->rest(); }
  void append(std::string_view lines) override {
    bool failed = false;
    while (!room_.stopped_logging_) {
      try {
        room_.keep(*store_, lines);
        if (const std::uint32_t answers = answer_lines(lines); answers > 0) {
          room_.answers_ += answers;
          room_.output_changed();
        }
        if (failed) {
          std::fprintf(stderr,
                       "novaroute-server: %s: kept again; the room goes on\n",
                       room_.record_.c_str());
          room_.set_unkept("");
        }
        return;
      } catch (const record::StoreError& error) {
        if (!failed) {
          failed = true;
          std::fprintf(stderr,
                       "novaroute-server: %s; the room takes no answers until "
                       "it can keep them\n",
                       error.what());
          room_.set_unkept("The server cannot keep this game (" +
                           error.code().message() +
                           "): it goes on when it can.");
        }
      }
      if (!room_.wait_to_retry()) {
        return;
      }
    }
  }

 private:
  Room& room_;
  std::unique_ptr<record::Store> store_;
};

void Room::run_core() {
  Live live(*this);
  run::Options options;
  options.computers = settings_.computers;
  options.pace_ms = settings_.pace_ms;
  options.level = settings_.level;
  options.turns = this;
  std::optional<run::Kept> kept;
  std::string text;
  try {
    text = log_->read().value_or("");
  } catch (const record::StoreError& error) {
    std::fprintf(stderr, "novaroute-server: %s: %s\n", record_.c_str(),
                 error.what());
    end_room();
    return;
  }
  // Nothing whole in it: a new room that was stopped as it began.
  if (record::whole_length(text) > 0) {
    try {
      kept = run::read_kept(text);
    } catch (const record::RecordError& error) {
      // Left as it is, for whoever looks into it; the other rooms go on.
      std::fprintf(stderr, "novaroute-server: %s, %s; the room stays closed\n",
                   record_.c_str(), error.what());
      end_room();
      return;
    }
    answers_ = answer_lines(kept->text);
    if (kept->torn) {
      std::fprintf(stderr,
                   "novaroute-server: %s: its last line was cut short as it "
                   "was written, and is dropped\n",
                   record_.c_str());
    }
    if (kept->screens_set_aside) {
      std::fprintf(stderr, "novaroute-server: %s, %s\n", record_.c_str(),
                   kept->screens_set_aside->c_str());
    }
  }
  std::optional<Log> log;
  try {
    log.emplace(*this, log_->open(kept ? kept->text.size() : 0));
  } catch (const record::StoreError& error) {
    std::fprintf(stderr, "novaroute-server: %s\n", error.what());
    end_room();
    return;
  }
  if (!kept) {
    // A new room: the server answers HOW MANY PLAYERS.
    keys_.push_back({0, console::char_key(static_cast<std::uint8_t>(
                            '0' + settings_.players))});
    keys_.push_back({0, ENTER});
  }
  const run::KeptHooks hooks{
      .stopped =
          [this](console::Console& con, const console::FatalError& error) {
            if (!stopped_logging_) {
              console::report_fatal(con, error);
            }
          },
      .over = {},
  };
  try {
    run::play_kept(live, *log, kept ? &*kept : nullptr, options, hooks);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "novaroute-server: %s: %s\n", record_.c_str(),
                 error.what());
  }
  if (stopped_logging_) {
    return;  // a stopped room, not a game that ended
  }
  end_room();
}

void Room::end_room() {
  ended_ = true;
  output_.ended = true;
  output_.turn = turn_ = 0;
  output_changed();
}

void Room::answer_of(int player) {
  turn_ = player;
  if (!dialogue_) {
    output_.turn = player;
  }
  output_changed();
}

void Room::dialogue(bool open) {
  dialogue_ = open;
  output_.turn = open ? 1 : turn_;
  output_changed();
}

void Room::move_asked(const game::GameState& state) {
  std::vector<std::string> names;
  for (int player = 1; player <= state.player_count; ++player) {
    std::string name;
    for (const char c : state.players[player].name) {
      console::append_utf8(
          name, console::CP437_TO_UNICODE[static_cast<unsigned char>(c)]);
    }
    names.push_back(std::move(name));
  }
  if (names != names_) {
    names_ = names;
    output_.names = std::move(names);
    output_changed();
  }
  teller_.move_asked(state);
  tell_story();
  count_move(state);
}

void Room::purchases_asked(const game::GameState& state) {
  teller_.purchases_asked(state);
  count_move(state);
}

void Room::game_ended(const game::GameState& state) {
  teller_.game_ended(state);
  tell_story();
  count_move(state);
}

void Room::seat_changed_hands(int seat, bool computer) {
  const int bit = 1 << (seat - 1);
  given_ = computer ? given_ | bit : given_ & ~bit;
  // Given before the server stopped, to a person who is back since.
  if (computer && (present_ & bit) != 0) {
    hands_.at(static_cast<std::size_t>(seat)) = console::Hands{seat, {}};
  }
  output_.hands = true;
  output_changed();
}

bool Room::give(int seat, strategy::Level level) {
  auto& pending = hands_.at(static_cast<std::size_t>(seat));
  if ((given_ & (1 << (seat - 1))) != 0) {
    if (pending && !pending->level) {
      pending.reset();  // its person came and went before the game knew
      return true;
    }
    return false;
  }
  if (pending) {
    return false;
  }
  pending = console::Hands{seat, static_cast<int>(level)};
  if (waiting_ == Wait::KEY) {
    resume();  // a wait for this seat's key ends here
  }
  return true;
}

void Room::seats_present(int seats) {
  for (int seat = 1; seat <= MAX_SEATS; ++seat) {
    const int bit = 1 << (seat - 1);
    if ((seats & bit) == 0 || (present_ & bit) != 0) {
      continue;
    }
    auto& pending = hands_.at(static_cast<std::size_t>(seat));
    if ((given_ & bit) != 0) {
      pending = console::Hands{seat, std::nullopt};
    } else {
      pending.reset();
    }
  }
  present_ = seats;
}

std::optional<console::Hands> Room::take_hands(int seat) {
  if (seat < 1 || seat > MAX_SEATS) {
    return std::nullopt;
  }
  return std::exchange(hands_[static_cast<std::size_t>(seat)], std::nullopt);
}

int Room::computer_seats() const {
  int seats = given_;
  for (int seat = settings_.humans() + 1; seat <= settings_.players; ++seat) {
    seats |= 1 << (seat - 1);
  }
  return seats;
}

void Room::tell_story() {
  // The lead's swings are chosen as a story closes: a copy is closed, and
  // the teller goes on with the game.
  run::StoryTeller told = teller_;
  told.close();
  if (told.stories().empty()) {
    return;
  }
  story_ = run::story_json(told.stories().back());
  output_.story = story_;
  output_changed();
}

void Room::count_move(const game::GameState& state) {
  const MoveCount count{game::move_number(state), state.max_moves};
  if (count != move_) {
    move_ = count;
    output_.move = count;
    output_changed();
  }
}

void Room::type(int seat, std::span<const console::Key> keys) {
  if (!notice_.empty()) {
    return;  // no answer can be kept now
  }
  for (const console::Key key : keys) {
    keys_.push_back({seat, key});
  }
  if (waiting_ == Wait::KEY) {
    resume();
  } else if (key_pause_ && !key_pause_->cut && !keys.empty()) {
    // The look after this slice finds the key.
    key_pause_->cut = true;
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - key_pause_->start)
            .count();
    const int slices = static_cast<int>(elapsed / key_pause_->slice_ms) + 1;
    wake_after(
        std::min(key_pause_->milliseconds, slices * key_pause_->slice_ms));
  }
}

bool Room::accepted(const Typed& typed) {
  // Only the server ends a room: a seat's Ctrl-C would end it for all.
  if (typed.key == CTRL_C) {
    return false;
  }
  if (typed.seat == 0) {
    return turn_ == 0;
  }
  if (typed.key == console::Key::F1) {
    return typed.seat == 1;
  }
  const int owner = dialogue_ ? 1 : turn_;
  return typed.seat == owner && (computer_seats() & (1 << (owner - 1))) == 0;
}

std::optional<console::Key> Room::take_key(bool wait, int hands_seat) {
  for (;;) {
    if (closing_) {
      // Unwinds the core through its break, which is no part of the game.
      stopped_logging_ = true;
      // Every look at the keyboard finds one break, as every wait does: a
      // look that gathers keys until none comes must come to an end.
      if (!wait) {
        break_polled_ = !break_polled_;
        if (!break_polled_) {
          return std::nullopt;
        }
      }
      return CTRL_C;
    }
    if (hands_seat > 0 && hands_seat <= MAX_SEATS &&
        hands_[static_cast<std::size_t>(hands_seat)]) {
      return std::nullopt;
    }
    if (!keys_.empty()) {
      const Typed typed = keys_.front();
      keys_.pop_front();
      if (accepted(typed)) {
        key_seat_ = typed.seat;
        return typed.key;
      }
      if (typed.seat != 0 && typed.key != CTRL_C) {
        output_.refused.emplace_back(typed.seat, dialogue_ ? 1 : turn_);
        output_changed();  // now, not after the wait for the next key
      }
      continue;
    }
    if (!wait) {
      return std::nullopt;
    }
    suspend(Wait::KEY);
  }
}

void Room::publish(const console::Frame& frame) {
  // A pause presents its frame at each slice: the clients have it.
  static_assert(sizeof(console::Cell) == 2, "cells compare as bytes");
  if (shown_ && frame.cursor == screen_.cursor &&
      frame.border == screen_.border &&
      frame.screen.width == screen_.screen.width &&
      std::memcmp(frame.screen.cells.data(), screen_.screen.cells.data(),
                  sizeof screen_.screen.cells) == 0) {
    return;
  }
  shown_ = true;
  screen_.screen = frame.screen;
  screen_.cursor = frame.cursor;
  screen_.border = frame.border;
  output_.frame = true;
  output_changed();
}

void Room::sleep(int milliseconds) {
  if (closing_) {
    return;
  }
  // The monotonic clock: a change of the time of day moves no pause.
  pause_.expires_after(std::chrono::milliseconds(milliseconds));
  wait_pause();
  suspend(Wait::PAUSE);
}

int Room::pause_for_key(int milliseconds, int slice_ms) {
  if (closing_ || slice_ms <= 0 || !keys_.empty()) {
    const int slept = std::min(milliseconds, slice_ms);
    sleep(slept);
    return slept;
  }
  key_pause_ = KeyPause{.start = std::chrono::steady_clock::now(),
                        .milliseconds = milliseconds,
                        .slice_ms = slice_ms};
  wake_after(milliseconds);
  suspend(Wait::PAUSE);
  const int slept = key_pause_->slept;
  key_pause_.reset();
  return slept;
}

void Room::wake_after(int slept) {
  key_pause_->slept = slept;
  // Moving the timer cancels its wait: that handler does nothing.
  pause_.expires_at(key_pause_->start + std::chrono::milliseconds(slept));
  wait_pause();
}

void Room::wait_pause() {
  // A handler of a timer since moved may already be on its way: only the
  // newest wait ends the pause.
  pause_.async_wait([this, alive = std::weak_ptr(alive_), serial = ++pauses_](
                        const boost::system::error_code& error) {
    if (!error && !alive.expired() && serial == pauses_ &&
        waiting_ == Wait::PAUSE) {
      resume();
    }
  });
}

void Room::ring() {
  output_.beeps.push_back(key_seat_);
  output_changed();
}

void Room::think(const console::Frame& shown,
                 bool held,
                 const std::function<void(bool away)>& search) {
  Thinking* thinking = settings_.thinking;
  // The easy and normal levels decide in well under a millisecond: handing
  // that over would cost more than it spares the other rooms.
  if (thinking == nullptr || closing_ ||
      settings_.level != strategy::Level::HARD) {
    search(false);
    return;
  }
  // Other rooms on this thread go on meanwhile, and the seats see the
  // prompt; the search touches nothing of the room's but the clock and its
  // budget.
  publish(shown);
  auto thought = std::make_shared<Thought>();
  thought->asked = std::chrono::steady_clock::now();
  thought->held = held;
  std::future<void> done = thought->done.get_future();
  thought_ = thought;
  thinking->ask(
      [this, thought, &search, alive = std::weak_ptr(alive_), io = &io_] {
        try {
          search(true);
        } catch (...) {
          thought->failed = std::current_exception();
        }
        boost::asio::post(*io, [this, alive, thought] {
          if (!alive.expired()) {
            thought->back = true;
            if (waiting_ == Wait::THINK) {
              resume();
            }
          }
        });
        thought->done.set_value();  // the last use of anything of the room's
        return thought->held;
      });
  while (!thought->back && !closing_) {
    suspend(Wait::THINK);
  }
  done.wait();
  thought_.reset();
  if (thought->failed) {
    std::rethrow_exception(thought->failed);
  }
}

std::optional<double> Room::think_clock() const {
  // No budget, no clock: the level's fixed work, the same game from the
  // same seed.
  if (settings_.thinking == nullptr || settings_.thinking->room_ms() <= 0) {
    return std::nullopt;
  }
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool Room::enough_thought() const {
  if (settings_.thinking == nullptr || !thought_) {
    return false;
  }
  return thought_->abandoned || settings_.thinking->crowded() ||
         std::chrono::steady_clock::now() - thought_->asked >=
             std::chrono::milliseconds(settings_.thinking->room_ms());
}

void Room::keep(record::Store& store, std::string_view lines) {
  if (closing_) {
    store.append(lines);
    return;
  }
  // The disk's wait is a thread of the pool's, not this one, which serves
  // other rooms meanwhile.
  struct Work {
    std::promise<void> done;
    std::exception_ptr failed;
  };
  auto work = std::make_shared<Work>();
  written_ = work->done.get_future();
  kept_ = false;
  boost::asio::post(disk_, [this, work, &store, alive = std::weak_ptr(alive_),
                            io = &io_, text = std::string(lines)] {
    try {
      store.append(text);
    } catch (...) {
      work->failed = std::current_exception();
    }
    boost::asio::post(*io, [this, alive] {
      if (!alive.expired()) {
        kept_ = true;
        if (waiting_ == Wait::DISK) {
          resume();
        }
      }
    });
    work->done.set_value();  // the last use of anything of the room's
  });
  while (!kept_ && !closing_) {
    suspend(Wait::DISK);
  }
  written_.wait();
  written_ = {};
  if (work->failed) {
    std::rethrow_exception(work->failed);
  }
}

void Room::set_unkept(const std::string& why) {
  notice_ = why;
  output_.notice = why;
  // The seats' keys typed ahead are no answers now; the server's own
  // answer to HOW MANY PLAYERS stays.
  std::erase_if(keys_, [](const Typed& typed) { return typed.seat != 0; });
  output_changed();
}

bool Room::wait_to_retry() {
  sleep(settings_.retry_ms);
  if (closing_) {
    stopped_logging_ = true;
    return false;
  }
  return true;
}

std::string Room::notice() const {
  return notice_;
}

void Room::output_changed() {
  if (!output_posted_) {
    output_posted_ = true;
    on_output_();
  }
}

RoomOutput Room::take_output() {
  output_posted_ = false;
  RoomOutput taken = std::move(output_);
  output_ = RoomOutput();
  output_.turn = taken.turn;
  output_.ended = taken.ended;
  return taken;
}

const FrameState& Room::screen() const {
  return screen_;
}

int Room::turn() const {
  return dialogue_ ? 1 : turn_;
}

bool Room::ended() const {
  return ended_;
}

bool Room::idle() const {
  return finished_ || (started_ && waiting_ == Wait::KEY && keys_.empty());
}

void Room::rest() {
  // Only while it waits for a key: no append is on a disk thread then.
  if (log_open_ != nullptr && waiting_ == Wait::KEY) {
    log_open_->rest();
  }
}

}  // namespace server
