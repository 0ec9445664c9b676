/*
 * Runs a server::Room inside the test process, with no socket between. Keys go in through type(),
 * and wait_for() drains the room's output and looks at the screen until the expected text shows,
 * since the room answers in its own time. A test opens a room first and waits for a prompt before
 * it types the answer, because keys from a seat that is not being asked are dropped. The record in
 * the fixture's folder outlives the room, which lets a second room take up the game.
 */
#include "server/room.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "texts.hpp"

namespace {

using namespace std::chrono_literals;

using server_test::keys_of;
using server_test::screen_text;

// A room in a folder of its own, with what it refused kept for the test.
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

  void open(int players, int computers) {
    server::RoomSettings settings;
    settings.players = players;
    settings.computers = computers;
    settings.pace_ms = 0;
    // The callback does nothing because wait_for() polls. make_unique builds the new room before
    // the assignment destroys an old one, so reset room_ before opening the same record again.
    room_ = std::make_unique<server::Room>(
        settings, (folder_ / "record").string(), [] {});
  }

  // Takes the room's output until `done` holds of the screen.
  bool wait_for(const std::function<bool(const std::string&)>& done) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < until) {
      const server::RoomOutput output = room_->take_output();
      // Refusals are gathered only while waiting, so check refused_ after a wait that follows the
      // typing.
      for (const auto& [seat, turn] : output.refused) {
        refused_.emplace_back(seat, turn);
      }
      if (done(screen_text(room_->screen()))) {
        return true;
      }
      std::this_thread::sleep_for(5ms);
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

  void type(int seat, std::string_view text) {
    const auto keys = keys_of(text);
    room_->type(seat, keys);
  }

  std::filesystem::path folder_;
  std::unique_ptr<server::Room> room_;
  std::vector<std::pair<int, int>> refused_;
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
  // The words can appear before the rest of the screen is drawn; the pause lets it settle before
  // it is copied.
  std::this_thread::sleep_for(100ms);
  const std::string before = screen_text(room_->screen());
  room_.reset();

  open(3, 0);
  // Nothing is typed into the second room, so an equal screen can only come from the record.
  ASSERT_TRUE(
      wait_for([&before](const std::string& s) { return s == before; }));
  EXPECT_EQ(room_->turn(), mover);
}

}  // namespace
