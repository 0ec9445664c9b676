#include "server/room.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>

#include "console/clock.hpp"
#include "console/console.hpp"
#include "console/fatal.hpp"
#include "record/record.hpp"
#include "record/recording.hpp"
#include "record/store.hpp"
#include "run/kept_play.hpp"
#include "run/program.hpp"
#include "server/room_log.hpp"
#include "state/game.hpp"

namespace server {
namespace {

constexpr console::Key ENTER = console::char_key(13);
constexpr console::Key CTRL_C = console::char_key(3);

}  // namespace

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
  console::TimeOfDay time_of_day() override {
    return console::local_time_of_day();
  }
  void sleep_ms(int milliseconds) override { room_.sleep(milliseconds); }
  void beep() override { room_.ring(); }

 private:
  Room& room_;
};

Room::Room(RoomSettings settings,
           std::string record,
           std::function<void()> on_output)
    : Room(settings, file_room_log(std::move(record)), std::move(on_output)) {}

Room::Room(RoomSettings settings,
           std::unique_ptr<RoomLog> log,
           std::function<void()> on_output)
    : settings_(settings),
      log_(std::move(log)),
      record_(log_->name()),
      on_output_(std::move(on_output)) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(
      &attributes, static_cast<std::size_t>(settings_.stack_kb) * 1024);
  const int failed = pthread_create(&thread_, &attributes, &Room::start, this);
  pthread_attr_destroy(&attributes);
  if (failed != 0) {
    throw std::runtime_error("cannot start a room's thread");
  }
  started_ = true;
}

Room::~Room() {
  {
    const std::lock_guard lock(mutex_);
    closing_ = true;
  }
  woken_.notify_all();
  if (started_) {
    pthread_join(thread_, nullptr);
  }
}

void* Room::start(void* room) {
  static_cast<Room*>(room)->run_core();
  return nullptr;
}

// The room's log: the game's record in a file, each answer synced before
// the game goes on. When the file takes no more (a full disk, an I/O
// error), the game waits at that answer, shown to nobody as taken, and
// tries again until it can keep it. Nothing goes in once the room is
// closing: the core's break is no part of the game.
class Room::Log : public record::Store {
 public:
  Log(Room& room, std::unique_ptr<record::Store> store)
      : room_(room), store_(std::move(store)) {}
  void append(std::string_view lines) override {
    bool failed = false;
    while (!room_.stopped_logging_) {
      try {
        store_->append(lines);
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
    const std::lock_guard lock(mutex_);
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
  {
    const std::lock_guard lock(mutex_);
    ended_ = true;
    output_.ended = true;
    output_.turn = turn_ = 0;
  }
  output_changed();
}

void Room::answer_of(int player) {
  {
    const std::lock_guard lock(mutex_);
    turn_ = player;
    if (!dialogue_) {
      output_.turn = player;
    }
  }
  output_changed();
}

void Room::dialogue(bool open) {
  {
    const std::lock_guard lock(mutex_);
    dialogue_ = open;
    output_.turn = open ? 1 : turn_;
  }
  output_changed();
}

void Room::type(int seat, std::span<const console::Key> keys) {
  {
    const std::lock_guard lock(mutex_);
    if (!notice_.empty()) {
      return;  // no answer can be kept now
    }
    for (const console::Key key : keys) {
      keys_.push_back({seat, key});
    }
  }
  woken_.notify_all();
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
  return typed.seat == owner && owner <= settings_.humans();
}

std::optional<console::Key> Room::take_key(bool wait) {
  std::optional<console::Key> key;
  {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (closing_) {
        // Unwinds the core through its break, which is no part of the game.
        stopped_logging_ = true;
        key = CTRL_C;
        break;
      }
      if (!keys_.empty()) {
        const Typed typed = keys_.front();
        keys_.pop_front();
        if (accepted(typed)) {
          key = typed.key;
          key_seat_ = typed.seat;
          break;
        }
        if (typed.seat != 0 && typed.key != CTRL_C) {
          output_.refused.emplace_back(typed.seat, dialogue_ ? 1 : turn_);
          output_changed();  // now, not after the wait for the next key
        }
        continue;
      }
      if (!wait) {
        break;
      }
      woken_.wait(lock);
    }
  }
  return key;
}

void Room::publish(const console::Frame& frame) {
  {
    const std::lock_guard lock(mutex_);
    screen_.screen = frame.screen;
    screen_.cursor = frame.cursor;
    screen_.border = frame.border;
    output_.frame = screen_;
  }
  output_changed();
}

void Room::sleep(int milliseconds) {
  // The monotonic clock: a change of the time of day moves no pause.
  const auto until = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(milliseconds);
  std::unique_lock lock(mutex_);
  woken_.wait_until(lock, until, [this] { return closing_; });
}

void Room::ring() {
  {
    const std::lock_guard lock(mutex_);
    output_.beeps.push_back(key_seat_);
  }
  output_changed();
}

void Room::set_unkept(const std::string& why) {
  {
    const std::lock_guard lock(mutex_);
    notice_ = why;
    output_.notice = why;
    // The seats' keys typed ahead are no answers now; the server's own
    // answer to HOW MANY PLAYERS stays.
    std::erase_if(keys_, [](const Typed& typed) { return typed.seat != 0; });
  }
  output_changed();
}

bool Room::wait_to_retry() {
  std::unique_lock lock(mutex_);
  woken_.wait_for(lock, std::chrono::milliseconds(settings_.retry_ms),
                  [this] { return closing_; });
  if (closing_) {
    stopped_logging_ = true;
    return false;
  }
  return true;
}

std::string Room::notice() const {
  const std::lock_guard lock(mutex_);
  return notice_;
}

void Room::output_changed() {
  if (!output_posted_.exchange(true)) {
    on_output_();
  }
}

RoomOutput Room::take_output() {
  output_posted_ = false;
  const std::lock_guard lock(mutex_);
  RoomOutput taken = std::move(output_);
  output_ = RoomOutput();
  output_.turn = taken.turn;
  output_.ended = taken.ended;
  return taken;
}

FrameState Room::screen() const {
  const std::lock_guard lock(mutex_);
  return screen_;
}

int Room::turn() const {
  const std::lock_guard lock(mutex_);
  return dialogue_ ? 1 : turn_;
}

bool Room::ended() const {
  const std::lock_guard lock(mutex_);
  return ended_;
}

}  // namespace server
