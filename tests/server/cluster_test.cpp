// Servers on one PostgreSQL, started as players start them: a room made
// at one is played at another, and a killed server's rooms go on at the
// others from the database, every answer kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cluster_support.hpp"

namespace {

using cluster_test::at_port;
using cluster_test::make_room;
using cluster_test::Node;
using cluster_test::Seat;
using cluster_test::TempPostgres;
namespace fs = std::filesystem;

class ClusterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TempPostgres::installed()) {
      GTEST_SKIP() << "PostgreSQL's server is not installed";
    }
    database_ = std::make_unique<TempPostgres>();
    ASSERT_FALSE(database_->url().empty()) << "PostgreSQL did not start";
    logs_ = fs::path(::testing::TempDir()) /
            ("novaroute-cluster-" + std::to_string(::getpid()));
    fs::create_directories(logs_);
  }
  void TearDown() override {
    nodes_.clear();
    database_.reset();
    std::error_code ignored;
    fs::remove_all(logs_, ignored);
  }

  Node& node(std::vector<std::string> extra = {}) {
    // A short lease: a dead server's rooms are free within a second.
    std::vector<std::string> args = {"--store", database_->url(), "--lease",
                                     "1000"};
    args.insert(args.end(), extra.begin(), extra.end());
    nodes_.push_back(std::make_unique<Node>(
        args, logs_ / ("node" + std::to_string(nodes_.size()) + ".log")));
    EXPECT_TRUE(nodes_.back()->start()) << nodes_.back()->log();
    return *nodes_.back();
  }

  std::unique_ptr<TempPostgres> database_;
  fs::path logs_;
  std::vector<std::unique_ptr<Node>> nodes_;
};

// Both named, at the first move; the seat whose move it is, from the
// screen and from the status that follows it.
int name_both(Seat& one, Seat& two) {
  EXPECT_TRUE(one.wait_for_text("PLAYER  1 WHAT IS YOUR NAME"));
  one.type("ANN\r");
  EXPECT_TRUE(two.wait_for_text("PLAYER  2 WHAT IS YOUR NAME"));
  two.type("BOB\r");
  int mover = 0;
  EXPECT_TRUE(
      one.wait_for([&mover](const std::string& s, const server::Status& st) {
        mover = s.find("ANN M=MAP") != std::string::npos   ? 1
                : s.find("BOB M=MAP") != std::string::npos ? 2
                                                           : 0;
        return mover > 0 && st.turn == mover;
      }));
  return mover;
}

TEST_F(ClusterTest, AKilledServersRoomGoesOnAtAnotherFromTheDatabase) {
  Node& first = node();
  Node& second = node();
  EXPECT_NE(first.log().find("schema version 2"), std::string::npos)
      << first.log();
  const auto links = make_room(first.port(), 2);
  ASSERT_EQ(links.size(), 3U);
  std::string before;
  int mover = 0;
  {
    Seat one(links[0]);
    Seat two(links[1]);
    mover = name_both(one, two);
    (mover == 1 ? one : two).type("T\r");
    ASSERT_TRUE(one.wait_for_text("NET WORTH"));
    before = one.text();
    first.stop(SIGKILL);
  }
  // The same links at the other server: the game as it stood.
  Seat one(at_port(links[0], second.port()));
  Seat two(at_port(links[1], second.port()));
  for (Seat* seat : {&one, &two}) {
    ASSERT_TRUE(
        seat->wait_for([&before](const std::string& s, const server::Status&) {
          return s == before;
        }));
  }
  (mover == 1 ? one : two).type("M\r");
  ASSERT_TRUE(one.wait_for_text("MAP OF THE GALAXY"));
  EXPECT_EQ(database_->query("SELECT count(*) FROM novaroute_rooms"), "1");
}

}  // namespace
