// Servers on one PostgreSQL, started as players start them: a room made
// at one is played at another, and a killed server's rooms go on at the
// others from the database, every answer kept.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sys/wait.h>

#include <string>
#include <thread>
#include <vector>

#include "cluster_support.hpp"

namespace {

using cluster_test::at_port;
using cluster_test::get_status;
using cluster_test::make_room;
using cluster_test::Node;
using cluster_test::OneLink;
using cluster_test::Seat;
using cluster_test::TempPostgres;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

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
  EXPECT_NE(first.log().find("schema version 3"), std::string::npos)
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

// A room whose lease waits on the database (its row held by another
// session): meanwhile the server answers, and its other rooms play on.
TEST_F(ClusterTest, ARoomWaitingForItsLeaseHoldsUpNothingElse) {
  Node& server = node({"--threads", "1"});
  const auto playing = make_room(server.port(), 2);
  const auto waiting = make_room(server.port(), 2);
  ASSERT_EQ(playing.size(), 3U);
  ASSERT_EQ(waiting.size(), 3U);
  Seat one(playing[0]);
  Seat two(playing[1]);
  const int mover = name_both(one, two);

  const std::unique_ptr<PGconn, decltype(&PQfinish)> holder(
      PQconnectdb(database_->url().c_str()), &PQfinish);
  const auto run = [&holder](const std::string& sql) {
    PQclear(PQexec(holder.get(), sql.c_str()));
  };
  run("BEGIN");
  const std::string& path = waiting[0].path;  // /room/ID/seat/1
  run("SELECT 1 FROM novaroute_rooms WHERE id = '" +
      path.substr(6, path.find('/', 6) - 6) + "' FOR UPDATE");
  // A client that tries once: its one link waits for the room.
  OneLink held(waiting[0]);
  // Until the server's taking of it waits on the row.
  for (int tries = 0; database_->query("SELECT count(*) FROM "
                                       "pg_stat_activity WHERE "
                                       "wait_event_type = 'Lock'") != "1";
       ++tries) {
    ASSERT_LT(tries, 200);
    std::this_thread::sleep_for(50ms);
  }
  (mover == 1 ? one : two).type("M\r");
  EXPECT_TRUE(one.wait_for_text("MAP OF THE GALAXY", 10s));
  EXPECT_EQ(get_status(server.port(), "/"), 200);
  EXPECT_TRUE(held.first_message(100ms).empty());
  run("COMMIT");
  const server::Bytes& first = held.first_message(10s);
  ASSERT_FALSE(first.empty()) << "the link ended";
  EXPECT_NE(first[0], static_cast<std::uint8_t>(server::Tag::ERROR));
}

// `make cluster` as a process: its three servers, its PostgreSQL and its
// HAProxy, all stopped with it. The servers' time of day stands still, so
// that rooms given the same answers play the same game.
class LocalCluster {
 public:
  explicit LocalCluster(const fs::path& logs) {
    const fs::path said = logs / "cluster.err";
    const auto spawned = server_test::spawn_and_read_first_line(
        {"/bin/sh", std::string(NOVAROUTE_SOURCE_DIR) + "/cluster/run.sh",
         NOVAROUTE_SERVER_BINARY, "0"},
        {"NOVAROUTE_LEASE=1000",  // a dead server's rooms free in a second
         std::string("LD_PRELOAD=") + NOVAROUTE_FAKETIME_LIB,
         "FAKETIME=2026-12-20 12:34:56", "FAKETIME_ONLY_CMDS=novaroute-server",
         "FAKETIME_DONT_FAKE_MONOTONIC=1",
         // a sanitized build's runtime wants to be loaded first
         "ASAN_OPTIONS=verify_asan_link_order=0"},
        said, O_TRUNC);
    pid_ = spawned.pid;
    const std::string_view line = spawned.first_line;
    constexpr std::string_view SAID = "listening on http://127.0.0.1:";
    if (pid_ <= 0 || !line.starts_with(SAID)) {
      return;
    }
    port_ = std::stoi(std::string(line.substr(SAID.size())));
    for (int tries = 0; tries < 100 && dir_.empty(); ++tries) {
      const std::string text = cluster_test::read_text(said);
      const auto at = text.find("in /tmp/");
      if (at != std::string::npos) {
        dir_ = text.substr(at + 3, text.find(')', at) - at - 3);
      } else {
        std::this_thread::sleep_for(50ms);
      }
    }
  }
  ~LocalCluster() {
    if (::testing::Test::HasFailure() && !dir_.empty()) {
      // What the servers and the database said, before the folder goes.
      for (int n = 1; n <= 3; ++n) {
        std::fprintf(stderr, "--- node %d:\n%s", n, log(n).c_str());
      }
      std::fprintf(
          stderr, "--- leases:\n%s\n",
          query("SELECT id, owner, fence, n.lease_until, wanted, now() "
                "FROM novaroute_rooms LEFT JOIN novaroute_nodes n "
                "ON n.node = owner")
              .c_str());
    }
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }
  LocalCluster(const LocalCluster&) = delete;
  LocalCluster& operator=(const LocalCluster&) = delete;

  static bool installed() {
    return TempPostgres::installed() && fs::exists(NOVAROUTE_FAKETIME_LIB) &&
           cluster_test::shell("command -v haproxy || ls /usr/sbin/haproxy");
  }

  int port() const { return port_; }  // 0 when it did not start
  void signal(int n, int number) const {
    kill(std::stoi(cluster_test::read_text(
             dir_ / ("node" + std::to_string(n) + ".pid"))),
         number);
  }
  std::string log(int n) const {
    return cluster_test::read_text(dir_ /
                                   ("node" + std::to_string(n) + ".log"));
  }
  // The server holding `id`'s lease, 0 for none.
  int owner(const std::string& id) const {
    const std::string holder =
        query("SELECT owner FROM novaroute_rooms WHERE id = '" + id + "'");
    for (int n = 1; n <= 3; ++n) {
      if (!holder.empty() && log(n).find("holds its rooms as " + holder +
                                         "\n") != std::string::npos) {
        return n;
      }
    }
    return 0;
  }
  std::string query(const std::string& sql) const {
    return cluster_test::shell(
               "psql -qAt 'postgresql://novaroute@/novaroute?host=" +
               (dir_ / "db").string() + "&port=5432' -c \"" + sql + "\"")
        .value_or("?");
  }
  // Stops the database (its clients cut off), or starts it again.
  bool database(bool up) const {
    return cluster_test::shell(
               std::string(NOVAROUTE_SOURCE_DIR) + "/cluster/postgres.sh " +
               (up ? "start-again " : "stop ") + (dir_ / "db").string())
        .has_value();
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  fs::path dir_;
};

struct Game {
  std::string id;
  std::vector<server::Link> links;
  std::unique_ptr<Seat> one;
  std::unique_ptr<Seat> two;
  int mover = 0;
  std::vector<int> links_before;  // each seat's comebacks at the fault
  bool moves = false;             // its server is the one at fault
  Seat& moving() const { return mover == 1 ? *one : *two; }
  std::vector<Seat*> seats() const { return {one.get(), two.get()}; }
};

// The move prompt's answer `key` shows `wanted` at both seats.
void plays_on(Game& game, const std::string& key, const std::string& wanted) {
  game.moving().type(key + "\r");
  EXPECT_TRUE(game.one->wait_for_text(wanted)) << "room " << game.id;
  EXPECT_TRUE(game.two->wait_for_text(wanted)) << "room " << game.id;
}

// Three rooms through the proxy, each given the same answers: both seats
// named and the table of net worths shown, at the move prompt.
class LocalClusterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!LocalCluster::installed()) {
      GTEST_SKIP() << "PostgreSQL's server, HAProxy or libfaketime is not "
                      "installed";
    }
    logs_ = fs::path(::testing::TempDir()) /
            ("novaroute-local-cluster-" + std::to_string(getpid()));
    fs::create_directories(logs_);
    cluster_ = std::make_unique<LocalCluster>(logs_);
    ASSERT_GT(cluster_->port(), 0)
        << cluster_test::read_text(logs_ / "cluster.err");
    games_.resize(3);
    for (Game& game : games_) {
      game.links = make_room(cluster_->port(), 2);
      ASSERT_EQ(game.links.size(), 3U);
      game.id =
          game.links[0].path.substr(6, game.links[0].path.find('/', 6) - 6);
      game.one = std::make_unique<Seat>(game.links[0]);
      game.two = std::make_unique<Seat>(game.links[1]);
    }
    for (Game& game : games_) {
      game.mover = name_both(*game.one, *game.two);
      plays_on(game, "T", "NET WORTH");
    }
    before_ = games_[0].one->text();
  }
  void TearDown() override {
    games_.clear();
    cluster_.reset();
    std::error_code ignored;
    fs::remove_all(logs_, ignored);
  }

  // The server of the first room, whose rooms are marked to move.
  int at_fault() {
    const int n = cluster_->owner(games_[0].id);
    for (Game& game : games_) {
      game.links_before = {game.one->comebacks(), game.two->comebacks()};
      game.moves = cluster_->owner(game.id) == n;
    }
    return n;
  }
  // Every seat back by itself, on a server other than `gone` for the rooms
  // that had to move, connected and showing the screen as it stood.
  void come_back(int gone) {
    for (Game& game : games_) {
      for (std::size_t s = 0; s < 2; ++s) {
        Seat& seat = *game.seats()[s];
        EXPECT_TRUE(seat.wait_for(
            [&](const std::string& text, const server::Status&) {
              return text == before_ && seat.connected() &&
                     (!game.moves || (seat.comebacks() > game.links_before[s] &&
                                      cluster_->owner(game.id) != gone &&
                                      cluster_->owner(game.id) != 0));
            },
            30s))
            << "room " << game.id;
      }
    }
  }
  // The same screen in every room, at every seat: the game without the
  // fault.
  void screens_agree() {
    const std::string first = games_[0].one->text();
    for (const Game& game : games_) {
      for (const Seat* seat : game.seats()) {
        EXPECT_EQ(seat->text(), first) << "room " << game.id;
      }
    }
  }
  // Each room's record holds the same answers, once each, and no two
  // servers ever added to one: each line is at the end of the one before.
  void records_agree() {
    EXPECT_EQ(cluster_->query(
                  "SELECT count(DISTINCT t) FROM (SELECT string_agg(encode("
                  "lines, 'hex'), '' ORDER BY at) AS t FROM novaroute_lines "
                  "GROUP BY room) AS records"),
              "1");
    EXPECT_EQ(
        cluster_->query(
            "SELECT count(*) FROM novaroute_lines l WHERE at > 0 AND NOT "
            "EXISTS (SELECT 1 FROM novaroute_lines p WHERE p.room = l.room "
            "AND p.at + length(p.lines) = l.at)"),
        "0");
  }

  fs::path logs_;
  std::unique_ptr<LocalCluster> cluster_;
  std::vector<Game> games_;
  std::string before_;
};

TEST_F(LocalClusterTest,
       AKilledServersRoomsComeBackThroughTheProxyAsTheyStood) {
  const int killed = at_fault();
  ASSERT_GT(killed, 0);
  cluster_->signal(killed, SIGKILL);
  come_back(killed);
  for (Game& game : games_) {
    plays_on(game, "M", "MAP OF THE GALAXY");
  }
  screens_agree();
  records_agree();
}

// Frozen past its leases: its rooms play elsewhere meanwhile, and thawed
// it adds nothing, not even an answer that reached it before the freeze.
TEST_F(LocalClusterTest, AFrozenServersRoomsPlayElsewhereAndItAddsNothing) {
  const int frozen = at_fault();
  ASSERT_GT(frozen, 0);
  const auto stopped = std::chrono::steady_clock::now();
  cluster_->signal(frozen, SIGSTOP);
  games_[0].moving().type("M\r");
  come_back(frozen);
  for (Game& game : games_) {
    plays_on(game, "M", "MAP OF THE GALAXY");
  }
  screens_agree();
  std::this_thread::sleep_until(stopped + 20s);
  const std::string lines =
      cluster_->query("SELECT count(*) FROM novaroute_lines");
  cluster_->signal(frozen, SIGCONT);
  const std::string let_go =
      "room " + games_[0].id + ": another server plays it now";
  for (int tries = 0;
       tries < 100 && cluster_->log(frozen).find(let_go) == std::string::npos;
       ++tries) {
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_NE(cluster_->log(frozen).find(let_go), std::string::npos)
      << cluster_->log(frozen);
  EXPECT_EQ(cluster_->query("SELECT count(*) FROM novaroute_lines"), lines);
  for (Game& game : games_) {
    plays_on(game, "T", "NET WORTH");
    EXPECT_NE(cluster_->owner(game.id), game.moves ? frozen : 0);
  }
  screens_agree();
  records_agree();
}

// Without the database no answer is taken and the room says it waits;
// the answer given meanwhile is taken once the database is back.
TEST_F(LocalClusterTest, WithoutTheDatabaseRoomsTakeNoAnswerUntilItIsBack) {
  ASSERT_TRUE(cluster_->database(false));
  const auto stopped = std::chrono::steady_clock::now();
  for (Game& game : games_) {
    game.moving().type("M\r");
  }
  for (const Game& game : games_) {
    for (Seat* seat : game.seats()) {
      EXPECT_TRUE(seat->wait_for([seat](const std::string& text,
                                        const server::Status&) {
        return seat->notice().find("cannot keep") != std::string::npos &&
               text.find("MAP OF THE GALAXY") == std::string::npos;
      })) << "room "
          << game.id;
    }
  }
  std::this_thread::sleep_until(stopped + 10s);
  for (const Game& game : games_) {
    for (Seat* seat : game.seats()) {
      seat->listen();
      EXPECT_EQ(seat->text().find("MAP OF THE GALAXY"), std::string::npos);
      EXPECT_NE(seat->notice().find("cannot keep"), std::string::npos);
    }
  }
  ASSERT_TRUE(cluster_->database(true));
  for (const Game& game : games_) {
    for (Seat* seat : game.seats()) {
      EXPECT_TRUE(seat->wait_for([seat](const std::string& text,
                                        const server::Status&) {
        return seat->notice().empty() &&
               text.find("MAP OF THE GALAXY") != std::string::npos;
      })) << "room "
          << game.id;
    }
  }
  screens_agree();
  for (Game& game : games_) {
    plays_on(game, "T", "NET WORTH");
  }
  screens_agree();
  records_agree();
}

}  // namespace
