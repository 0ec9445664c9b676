#include "server/room.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "rules/strategy/strategy.hpp"
#include "run/kept_play.hpp"
#include "server/room_log.hpp"
#include "server/thinking.hpp"
#include "texts.hpp"

namespace {

using namespace std::chrono_literals;

using server_test::keys_of;
using server_test::offered_square;
using server_test::screen_text;

// A room in a folder of its own, run on the test's thread, with what it
// refused kept for the test.
class RoomFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep test processes that run side by side out of each other's
    // folders.
    folder_ = std::filesystem::temp_directory_path() /
              ("novaroute-room-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A record left by an earlier run would make the new room resume that game instead of starting
    // one.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    // The room goes before the folder that holds its record.
    room_.reset();
    std::filesystem::remove_all(folder_);
  }

  void open(int players,
            int computers,
            int pace_ms = 0,
            server::Thinking* thinking = nullptr,
            strategy::Level level = strategy::Level::NORMAL) {
    server::RoomSettings settings;
    settings.players = players;
    settings.computers = computers;
    settings.pace_ms = pace_ms;
    settings.level = level;
    settings.thinking = thinking;
    room_ = std::make_unique<server::Room>(
        settings, (folder_ / "record").string(), io_, disk_, [] {});
  }

  // Takes the room's output until `done` holds of the screen.
  bool wait_for(const std::function<bool(const std::string&)>& done) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < until) {
      const server::RoomOutput output = room_->take_output();
      for (const auto& [seat, turn] : output.refused) {
        refused_.emplace_back(seat, turn);
      }
      if (output.names) {
        names_ = *output.names;
      }
      if (output.move) {
        moves_.push_back(*output.move);
      }
      if (done(screen_text(room_->screen()))) {
        return true;
      }
      run_for(5ms);
    }
    ADD_FAILURE() << "gave up waiting; the screen:\n"
                  << screen_text(room_->screen());
    return false;
  }

  bool wait_for_text(const std::string& text) {
    return wait_for([&text](const std::string& screen) {
      return screen.find(text) != std::string::npos;
    });
  }

  // Plays seat 1's turns (the first square offered, no shares) until
  // `done` holds.
  bool play_host_until(const std::function<bool(const std::string&)>& done) {
    return wait_for([&](const std::string& screen) {
      if (done(screen)) {
        return true;
      }
      if (room_->turn() == 1 && room_->idle()) {
        if (screen.find("BUY ") != std::string::npos) {
          type(1, "0\r");
        } else if (screen.find("ANN M=MAP") != std::string::npos) {
          type(1, offered_square(screen) + "\r");
        }
      }
      return false;
    });
  }

  void type(int seat, std::string_view text) {
    const auto keys = keys_of(text);
    room_->type(seat, keys);
  }

  // Lets the room's pauses and syncs run.
  void run_for(std::chrono::milliseconds time) { io_.run_for(time); }

  std::filesystem::path folder_;
  boost::asio::io_context io_;
  // run_for waits its whole time even when the room waits for a key.
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type>
      work_ = boost::asio::make_work_guard(io_);
  boost::asio::thread_pool disk_{2};
  std::unique_ptr<server::Room> room_;
  std::vector<std::pair<int, int>> refused_;
  // as the room told them
  std::vector<std::string> names_;
  std::vector<server::MoveCount> moves_;
};

TEST_F(RoomFixture, EachSeatNamesItselfAndTheOtherSeatsKeysAreDropped) {
  open(2, 0);
  ASSERT_TRUE(wait_for_text("PLAYER  1 WHAT IS YOUR NAME"));
  EXPECT_EQ(room_->turn(), 1);
  // Typed ahead of ANN on purpose: if these keys were let through, they would land in player 1's
  // name.
  type(2, "BOB\r");
  type(1, "ANN\r");
  ASSERT_TRUE(wait_for_text("PLAYER  2 WHAT IS YOUR NAME"));
  // Each pair is the seat that typed and the seat whose turn it was; "BOB\r" is four keys, hence
  // four pairs.
  EXPECT_EQ(refused_,
            (std::vector<std::pair<int, int>>{{2, 1}, {2, 1}, {2, 1}, {2, 1}}));
  EXPECT_EQ(screen_text(room_->screen()).find("BOB"), std::string::npos);
  type(2, "BOB\r");
  ASSERT_TRUE(wait_for_text("WHAT IS YOUR MOVE"));
  // Either seat may move first, so the test asks the room rather than assuming seat 1.
  const std::string mover = room_->turn() == 1 ? "ANN" : "BOB";
  EXPECT_NE(screen_text(room_->screen()).find(mover + " M=MAP"),
            std::string::npos);
}

TEST_F(RoomFixture, OnlyTheHostOpensTheGameLengthAndNoSeatBreaksTheGame) {
  open(2, 0);
  ASSERT_TRUE(wait_for_text("PLAYER  1 WHAT IS YOUR NAME"));
  type(1, "ANN\r");
  ASSERT_TRUE(wait_for_text("PLAYER  2 WHAT IS YOUR NAME"));
  const std::vector<console::Key> f1 = {console::Key::F1};
  const std::vector<console::Key> ctrl_c = {console::char_key(3)};
  // None of these three may disturb the name prompt: F1 from a seat that is not the host, and
  // Ctrl-C from either seat.
  room_->type(2, f1);
  room_->type(2, ctrl_c);
  room_->type(1, ctrl_c);
  type(2, "BOB\r");
  ASSERT_TRUE(wait_for_text("WHAT IS YOUR MOVE"));
  EXPECT_EQ(screen_text(room_->screen()).find("New maximum"),
            std::string::npos);
  // The host's F1 opens the dialogue at the next Enter, whoever's turn it
  // is, and the host answers it.
  room_->type(1, f1);
  const int mover = room_->turn();
  type(mover, "M\r");
  ASSERT_TRUE(wait_for_text("New maximum="));
  // The dialogue moves the turn to seat 1 even when seat 2 pressed the Enter that opened it.
  EXPECT_EQ(room_->turn(), 1);
  type(1, "5\r");
  ASSERT_TRUE(wait_for([](const std::string& s) {
    return s.find("New maximum") == std::string::npos &&
           s.find("WHAT IS YOUR MOVE") != std::string::npos;
  }));
  EXPECT_FALSE(room_->ended());
}

TEST_F(RoomFixture, AComputerSeatPlaysItsTurnsAndThePersonWaits) {
  open(2, 1);
  ASSERT_TRUE(wait_for_text("PLAYER  1 WHAT IS YOUR NAME"));
  type(1, "ANN\r");
  // No name is typed for seat 2, as the computer holds it.
  ASSERT_TRUE(wait_for_text("WHAT IS YOUR MOVE"));
  // Whoever moves first, the person gets a move prompt of their own.
  ASSERT_TRUE(wait_for([this](const std::string& s) {
    return room_->turn() == 1 && s.find("ANN M=MAP") != std::string::npos;
  }));
}

// A computer's pause is one wait, cut short by a key: the person's key is
// refused and the host's F1 gets through while the computer types, and the
// log keeps them where a replay finds them again.
TEST_F(RoomFixture, KeysTypedWhileAComputerTypesAreSeenAndKept) {
  open(2, 1, 40);
  ASSERT_TRUE(wait_for_text("PLAYER  1 WHAT IS YOUR NAME"));
  type(1, "ANN\r");
  ASSERT_TRUE(wait_for_text("PLAYER  2 WHAT IS YOUR NAME"));
  run_for(60ms);
  type(1, "Q");
  room_->type(1, std::vector<console::Key>{console::Key::F1});
  ASSERT_TRUE(wait_for_text("New maximum="));
  EXPECT_EQ(refused_, (std::vector<std::pair<int, int>>{{1, 2}}));
  EXPECT_EQ(room_->turn(), 1);
  const std::string before = screen_text(room_->screen());
  room_.reset();

  open(2, 1, 40);
  ASSERT_TRUE(
      wait_for([&before](const std::string& s) { return s == before; }));
  EXPECT_FALSE(room_->ended());
}

TEST_F(RoomFixture, ARoomOpenedAgainOnItsRecordShowsTheScreenItStoppedAt) {
  open(3, 0);
  ASSERT_TRUE(wait_for_text("PLAYER  1 WHAT IS YOUR NAME"));
  type(1, "ANN\r");
  ASSERT_TRUE(wait_for_text("PLAYER  2 WHAT IS YOUR NAME"));
  type(2, "BOB\r");
  ASSERT_TRUE(wait_for_text("PLAYER  3 WHAT IS YOUR NAME"));
  type(3, "CY\r");
  ASSERT_TRUE(wait_for_text("WHAT IS YOUR MOVE"));
  const int mover = room_->turn();
  type(mover, "T\r");
  ASSERT_TRUE(wait_for_text("NET WORTH"));
  run_for(100ms);
  const std::string before = screen_text(room_->screen());
  room_.reset();

  open(3, 0);
  ASSERT_TRUE(
      wait_for([&before](const std::string& s) { return s == before; }));
  EXPECT_EQ(room_->turn(), mover);
}

TEST_F(RoomFixture,
       TheRoomTellsTheMoveOfTheGamesLengthOnceThePlayersAreSeated) {
  open(2, 0);
  ASSERT_TRUE(wait_for_text("PLAYER  1 WHAT IS YOUR NAME"));
  type(1, "ANN\r");
  ASSERT_TRUE(wait_for_text("PLAYER  2 WHAT IS YOUR NAME"));
  EXPECT_TRUE(moves_.empty()) << "told before the players are seated";
  type(2, "BOB\r");
  ASSERT_TRUE(wait_for_text("WHAT IS YOUR MOVE"));
  ASSERT_EQ(moves_, (std::vector{server::MoveCount{0, 48}}));
  EXPECT_EQ(names_, (std::vector<std::string>{"ANN", "BOB"}));

  // The host makes the game 5 moves long; the mover places a square.
  room_->type(1, std::vector<console::Key>{console::Key::F1});
  const int mover = room_->turn();
  type(mover, "M\r");
  ASSERT_TRUE(wait_for_text("New maximum="));
  type(1, "5\r");
  ASSERT_TRUE(wait_for([](const std::string& s) {
    return s.find("New maximum") == std::string::npos &&
           s.find("WHAT IS YOUR MOVE") != std::string::npos &&
           !offered_square(s).empty();
  }));
  type(mover, offered_square(screen_text(room_->screen())) + "\r");
  ASSERT_TRUE(wait_for(
      [&](const std::string&) { return moves_.back().max_moves == 5; }));
  const server::MoveCount last = moves_.back();

  // Opened again on its record, it tells the same.
  room_.reset();
  moves_.clear();
  open(2, 0);
  ASSERT_TRUE(wait_for([&](const std::string&) { return !moves_.empty(); }));
  EXPECT_EQ(moves_.back(), last);
}

// The descriptors of this process open on `file`.
int open_on(const std::filesystem::path& file) {
  int count = 0;
  std::error_code error;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    count += std::filesystem::read_symlink(fd.path(), error) == file ? 1 : 0;
  }
  return count;
}

// Logs kept open between answers are few: a room that finds none free
// opens its log for each answer, one at rest or gone gives its back, and
// every answer is kept whichever way it went.
TEST_F(RoomFixture, ALogKeptOpenIsGivenBackAtRestAndEveryAnswerIsKept) {
  server::OpenLogs open_logs(1);
  const std::filesystem::path a = folder_ / "a";
  const std::filesystem::path b = folder_ / "b";
  std::filesystem::create_directories(a);
  std::filesystem::create_directories(b);
  server::RoomSettings settings;
  settings.pace_ms = 0;
  const auto make = [&](const std::filesystem::path& place) {
    return std::make_unique<server::Room>(
        settings, server::file_room_log(place / "record", &open_logs), io_,
        disk_, [] {});
  };
  const auto shows = [this](const server::Room& room, const std::string& text) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (screen_text(room.screen()).find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > until) {
        ADD_FAILURE() << "no " << text << " in\n" << screen_text(room.screen());
        return false;
      }
      run_for(5ms);
    }
    return true;
  };
  room_ = make(a);  // takes the one open log at its first answer
  ASSERT_TRUE(shows(*room_, "PLAYER  1 WHAT IS YOUR NAME"));
  auto other = make(b);
  ASSERT_TRUE(shows(*other, "PLAYER  1 WHAT IS YOUR NAME"));
  room_->type(1, keys_of("ANN\r"));
  other->type(1, keys_of("ANN\r"));
  ASSERT_TRUE(shows(*room_, "PLAYER  2 WHAT IS YOUR NAME"));
  ASSERT_TRUE(shows(*other, "PLAYER  2 WHAT IS YOUR NAME"));
  EXPECT_EQ(open_on(a / "record"), 1);
  EXPECT_EQ(open_on(b / "record"), 0);

  room_->rest();
  EXPECT_EQ(open_on(a / "record"), 0);
  other->type(2, keys_of("BOB\r"));
  ASSERT_TRUE(shows(*other, "WHAT IS YOUR MOVE"));
  EXPECT_EQ(open_on(b / "record"), 1) << "the log given back is taken";
  room_->type(2, keys_of("BOB\r"));
  ASSERT_TRUE(shows(*room_, "WHAT IS YOUR MOVE"));
  EXPECT_EQ(open_on(a / "record"), 0) << "opened for its answer and closed";
  const std::vector<std::string> screens = {screen_text(room_->screen()),
                                            screen_text(other->screen())};
  other.reset();
  EXPECT_EQ(open_on(b / "record"), 0);
  room_.reset();

  // Each opened again on its record stands where it stopped.
  for (std::size_t k = 0; k < 2; ++k) {
    room_ = make(k == 0 ? a : b);
    ASSERT_TRUE(shows(*room_, "WHAT IS YOUR MOVE"));
    EXPECT_EQ(screen_text(room_->screen()), screens[k]) << k;
    room_.reset();
  }
}

// The rooms' computers think on the server's thinking threads, here the
// test's own, one search when it says. While one room's search waits to
// be run, another room on the same thread takes its person's keys; the
// first goes on once its search has run, and opened again on its record
// types what it thought without thinking again.
TEST_F(RoomFixture, AComputersSearchHoldsNoOtherRoomAndIsNeverRunAgain) {
  server::Thinking thinking(0, 250);
  open(2, 1, 0, &thinking, strategy::Level::HARD);
  server::RoomSettings two_people;
  two_people.players = 2;
  two_people.thinking = &thinking;
  server::Room other(two_people, (folder_ / "other").string(), io_, disk_,
                     [] {});
  ASSERT_TRUE(wait_for_text("PLAYER  1 WHAT IS YOUR NAME"));
  type(1, "ANN\r");
  // The person plays until the computer has a search to run: the first
  // offered square, Enter at anything else.
  std::string answered;
  const auto play_until = [&](const std::function<bool()>& done) {
    return wait_for([&](const std::string& screen) {
      if (done()) {
        return true;
      }
      if (room_->turn() == 1 && screen != answered &&
          room_->screen().cursor.visible) {
        answered = screen;
        const bool move = screen.find("WHAT IS YOUR MOVE") != std::string::npos;
        type(1, (move ? offered_square(screen) : "") + "\r");
      }
      return false;
    });
  };
  ASSERT_TRUE(play_until([&] { return thinking.waiting() == 1; }));
  const std::string thinking_screen = screen_text(room_->screen());

  const auto other_text = [&other] { return screen_text(other.screen()); };
  const auto other_shows = [&](const std::string& text) {
    for (int k = 0; k < 400; ++k) {
      if (other_text().find(text) != std::string::npos) {
        return true;
      }
      run_for(5ms);
    }
    return false;
  };
  ASSERT_TRUE(other_shows("PLAYER  1 WHAT IS YOUR NAME"));
  other.type(1, keys_of("ANN\r"));
  ASSERT_TRUE(other_shows("PLAYER  2 WHAT IS YOUR NAME")) << other_text();
  EXPECT_EQ(thinking.waiting(), 1U);
  EXPECT_EQ(screen_text(room_->screen()), thinking_screen);
  EXPECT_FALSE(room_->idle());

  // Its searches run, it plays on to the person's next move.
  const std::uint32_t answers = room_->answers();
  ASSERT_TRUE(play_until([&] {
    while (thinking.run_one()) {
    }
    return room_->answers() > answers + 1 && room_->turn() == 1 &&
           room_->idle() &&
           screen_text(room_->screen()).find("WHAT IS YOUR MOVE") !=
               std::string::npos;
  }));
  const std::string before = screen_text(room_->screen());
  room_.reset();

  server::Thinking again(0, 250);
  open(2, 1, 0, &again, strategy::Level::HARD);
  ASSERT_TRUE(
      wait_for([&before](const std::string& s) { return s == before; }));
  EXPECT_EQ(again.waiting(), 0U);
  room_.reset();  // before its thinking
}

// The searches run in the order they were asked, each told whether
// another waits for a thread (then it stops at its least work).
TEST(Thinking, SearchesRunInTheirOrderKnowingWhoElseWaits) {
  server::Thinking thinking(0, 100);
  std::vector<std::pair<int, bool>> ran;
  for (int k = 1; k <= 3; ++k) {
    thinking.ask([&ran, &thinking, k] {
      ran.emplace_back(k, thinking.crowded());
      return true;
    });
  }
  EXPECT_TRUE(thinking.crowded());
  while (thinking.run_one()) {
  }
  EXPECT_EQ(ran, (std::vector<std::pair<int, bool>>{
                     {1, true}, {2, true}, {3, false}}));
  EXPECT_FALSE(thinking.crowded());
  EXPECT_NE(thinking.take_figures().find("thought 3 times"), std::string::npos);
  EXPECT_EQ(thinking.take_figures(), "");
}

std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// A room's log as a crash can leave it, and as damage does: a torn last
// line goes, with a line in the server's log, and the room goes on; a
// damaged line keeps the room closed, its log as it was.
TEST_F(RoomFixture, ATornLogGoesOnAndADamagedOneStaysClosedUntouched) {
  open(2, 0);
  ASSERT_TRUE(wait_for_text("PLAYER  1 WHAT IS YOUR NAME"));
  type(1, "ANN\r");
  ASSERT_TRUE(wait_for_text("PLAYER  2 WHAT IS YOUR NAME"));
  type(2, "BOB\r");
  ASSERT_TRUE(wait_for_text("WHAT IS YOUR MOVE"));
  const std::string before = screen_text(room_->screen());
  room_.reset();
  const std::filesystem::path log = folder_ / "record";
  const std::string whole = read_file(log);

  write_file(log, whole + "0c0ffee0 a 1");
  testing::internal::CaptureStderr();
  open(2, 0);
  ASSERT_TRUE(
      wait_for([&before](const std::string& s) { return s == before; }));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("record: its last line was cut short"), std::string::npos)
      << said;
  EXPECT_EQ(read_file(log), whole);
  EXPECT_FALSE(room_->ended());
  room_.reset();

  std::string damaged = whole;
  const std::size_t last = damaged.rfind('\n', damaged.size() - 2) + 1;
  damaged[last + 12] = damaged[last + 12] == '0' ? '1' : '0';
  write_file(log, damaged);
  testing::internal::CaptureStderr();
  open(2, 0);
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (!room_->ended() && std::chrono::steady_clock::now() < until) {
    run_for(5ms);
  }
  const std::string refused = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(room_->ended());
  EXPECT_NE(refused.find("line 9: the checksum does not match"),
            std::string::npos)
      << refused;
  EXPECT_NE(refused.find("; the room stays closed"), std::string::npos)
      << refused;
  EXPECT_EQ(std::count(refused.begin(), refused.end(), '\n'), 1) << refused;
  room_.reset();
  EXPECT_EQ(read_file(log), damaged);
}

// What a room's core has shown of its screen, run on `io` until `done`
// holds of it; false after ten seconds.
bool room_shows(boost::asio::io_context& io,
                const server::Room& room,
                const std::function<bool(const std::string&)>& done) {
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < until) {
    if (done(screen_text(room.screen()))) {
      return true;
    }
    io.run_for(2ms);
  }
  return false;
}

bool has(const std::string& screen, const std::string& text) {
  return screen.find(text) != std::string::npos;
}

// Plays a room in this process, forever, telling `told` the number of
// answers it has seen taken (their result on the screen) after each.
[[noreturn]] void play_room_telling(const std::filesystem::path& log,
                                    int told) {
  server::RoomSettings settings;
  settings.pace_ms = 0;
  boost::asio::io_context io;
  const auto work = boost::asio::make_work_guard(io);
  boost::asio::thread_pool disk(2);
  server::Room room(settings, log.string(), io, disk, [] {});
  int taken = 1;  // the server's own answer to HOW MANY PLAYERS
  const auto answer =
      [&](int seat, std::string_view keys,
          const std::function<bool(const std::string&)>& shows) {
        const auto typed = keys_of(keys);
        room.type(seat, typed);
        if (!room_shows(io, room, shows)) {
          _exit(3);
        }
        ++taken;
        if (write(told, &taken, sizeof taken) != sizeof taken) {
          _exit(4);
        }
      };
  if (!room_shows(io, room, [](const std::string& s) {
        return has(s, "PLAYER  1 WHAT IS YOUR NAME");
      })) {
    _exit(3);
  }
  answer(1, "ANN\r", [](const std::string& s) {
    return has(s, "PLAYER  2 WHAT IS YOUR NAME");
  });
  answer(2, "BOB\r",
         [](const std::string& s) { return has(s, "WHAT IS YOUR MOVE"); });
  for (;;) {
    const int mover = room.turn();
    answer(mover, "T\r",
           [](const std::string& s) { return has(s, "NET WORTH"); });
    answer(mover, "M\r", [](const std::string& s) {
      return !has(s, "NET WORTH") && has(s, "MAP OF THE GALAXY");
    });
  }
}

// A room's process killed with SIGKILL at random moments of its game: its
// log keeps every answer the room showed as taken, in whole lines but for
// at most a torn last one, and a room opened on it goes on and takes more.
TEST_F(RoomFixture, KilledAnywhereItsLogKeepsWhatItShowedAndGoesOn) {
  const std::filesystem::path log = folder_ / "record";
  std::minstd_rand dice(2027);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::filesystem::remove(log);
    int told[2];
    ASSERT_EQ(pipe(told), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(told[0]);
      play_room_telling(log, told[1]);
    }
    close(told[1]);
    // The start-up's pauses take about two seconds; then the answers come.
    std::this_thread::sleep_for(
        std::chrono::milliseconds(2000 + dice() % 1500));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the room's process ended by itself";
    int shown = 0;
    for (int taken = 0; read(told[0], &taken, sizeof taken) == sizeof taken;) {
      shown = taken;
    }
    close(told[0]);

    const std::string kept = read_file(log);
    if (kept.empty()) {
      EXPECT_EQ(shown, 0);
      continue;
    }
    const std::size_t whole = kept.rfind('\n') + 1;
    const run::Kept read = run::read_kept(kept);
    EXPECT_GE(static_cast<int>(read.record.blocks.size()), shown) << kept;

    open(2, 0);
    ASSERT_TRUE(wait_for([](const std::string& s) {
      return has(s, "WHAT IS YOUR NAME") || has(s, "WHAT IS YOUR MOVE");
    }));
    EXPECT_FALSE(room_->ended());
    EXPECT_EQ(read_file(log), kept.substr(0, whole));
    const std::string screen = screen_text(room_->screen());
    const int seat = room_->turn();
    type(seat, !has(screen, "WHAT IS YOUR MOVE") ? "CY\r"
               : has(screen, "NET WORTH")        ? "M\r"
                                                 : "T\r");
    ASSERT_TRUE(
        wait_for([&screen](const std::string& s) { return s != screen; }));
    room_.reset();
    EXPECT_EQ(run::read_kept(read_file(log)).record.blocks.size(),
              read.record.blocks.size() + 1);
  }
}

// The rooms of a thread take turns, each core left in the middle of its
// frames while the others run: rooms typed at in turn, one with a computer
// that types between them, and one closed while its answer is kept, each go
// on with their own game, and each log plays on from where its room stood.
TEST_F(RoomFixture, RoomsOnOneThreadEachGoOnWithTheirOwnGame) {
  server::RoomSettings people;
  people.pace_ms = 0;
  server::RoomSettings with_computer = people;
  with_computer.computers = 1;
  with_computer.pace_ms = 5;
  const std::vector<server::RoomSettings> settings = {people, with_computer,
                                                      people, people};
  std::vector<std::unique_ptr<server::Room>> rooms;
  const auto open_all = [&] {
    rooms.clear();
    for (std::size_t k = 0; k < settings.size(); ++k) {
      rooms.push_back(std::make_unique<server::Room>(
          settings[k], (folder_ / ("record" + std::to_string(k))).string(), io_,
          disk_, [] {}));
    }
  };
  const auto all_show = [&](const std::string& text) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < until) {
      if (std::all_of(rooms.begin(), rooms.end(), [&text](const auto& room) {
            return !room || has(screen_text(room->screen()), text);
          })) {
        return true;
      }
      run_for(2ms);
    }
    return false;
  };
  open_all();
  ASSERT_TRUE(all_show("PLAYER  1 WHAT IS YOUR NAME"));
  const std::vector<std::string> names = {"QAJ", "QBJ", "QCJ", "QDJ"};
  // Half a name in each room: every core waits inside its line editor
  // with its own line while the others run.
  for (std::size_t k = 0; k < rooms.size(); ++k) {
    rooms[k]->type(1, keys_of(names[k].substr(0, 2)));
  }
  rooms[3]->type(1, keys_of(names[3].substr(2) + "\r"));
  // The last one to run closes while its answer is synced.
  rooms[3].reset();
  for (std::size_t k = 0; k < 3; ++k) {
    rooms[k]->type(1, keys_of(names[k].substr(2) + "\r"));
  }
  for (const std::size_t k : {0, 2}) {
    ASSERT_TRUE(room_shows(io_, *rooms[k], [](const std::string& screen) {
      return has(screen, "PLAYER  2 WHAT IS YOUR NAME");
    }));
  }
  rooms[0]->type(2, keys_of("ZED\r"));
  rooms[2]->type(2, keys_of("ZOE\r"));
  ASSERT_TRUE(all_show("WHAT IS YOUR MOVE"));
  run_for(50ms);
  std::vector<std::string> screens;
  for (std::size_t k = 0; k < 3; ++k) {
    screens.push_back(screen_text(rooms[k]->screen()));
    ASSERT_FALSE(rooms[k]->names().empty()) << screens[k];
    EXPECT_EQ(rooms[k]->names()[0], names[k]);
    for (std::size_t other = 0; other < names.size(); ++other) {
      EXPECT_TRUE(other == k || !has(screens[k], names[other])) << screens[k];
    }
  }
  EXPECT_EQ(rooms[0]->names()[1], "ZED");
  EXPECT_EQ(rooms[2]->names()[1], "ZOE");

  // The people's rooms wait for a key and show the same again; the
  // computer's goes on with its game.
  open_all();
  rooms[3].reset();
  ASSERT_TRUE(all_show("WHAT IS YOUR MOVE"));
  run_for(50ms);
  EXPECT_EQ(screen_text(rooms[0]->screen()), screens[0]);
  EXPECT_EQ(screen_text(rooms[2]->screen()), screens[2]);
  EXPECT_EQ(rooms[1]->names()[0], "QBJ");
}

TEST_F(RoomFixture, AGivenSeatIsTheComputersUntilItsPersonIsBack) {
  open(2, 0);
  ASSERT_TRUE(wait_for_text("PLAYER  1 WHAT IS YOUR NAME"));
  type(1, "ANN\r");
  ASSERT_TRUE(wait_for_text("PLAYER  2 WHAT IS YOUR NAME"));
  type(2, "BO");
  run_for(20ms);
  // The wait for the seat's name ends, and what its person began is gone.
  ASSERT_TRUE(room_->give(2, strategy::Level::EASY));
  EXPECT_FALSE(room_->give(2, strategy::Level::HARD));
  ASSERT_TRUE(wait_for_text("WHAT IS YOUR MOVE"));
  EXPECT_EQ(names_, (std::vector<std::string>{
                        "ANN", std::string(strategy::seat_name(2))}));
  EXPECT_EQ(room_->computer_seats(), 0b10);
  EXPECT_FALSE(room_->give(2, strategy::Level::HARD));

  // Opened again on its log, the computer still has the seat; its person
  // comes back, and has it at its next prompt.
  room_.reset();
  open(2, 0);
  ASSERT_TRUE(wait_for([this](const std::string& s) {
    return room_->computer_seats() == 0b10 &&
           s.find("WHAT IS YOUR MOVE") != std::string::npos;
  }));
  room_->seats_present(0b11);
  const std::string name(strategy::seat_name(2));
  ASSERT_TRUE(play_host_until([&](const std::string& s) {
    return room_->turn() == 2 && room_->idle() &&
           s.find(name + " M=MAP") != std::string::npos;
  }));
  EXPECT_EQ(room_->computer_seats(), 0);
  const std::uint32_t answers = room_->answers();
  type(2, offered_square(screen_text(room_->screen())) + "\r");
  ASSERT_TRUE(
      wait_for([&](const std::string&) { return room_->answers() > answers; }));
}

}  // namespace
