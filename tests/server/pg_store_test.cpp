// The rooms' database store against a PostgreSQL of the test's own: what
// one server keeps another reads, two writers of one room never both get
// in, and a connection lost at any call keeps each append exactly once.
#include "server/pg_store.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cluster_support.hpp"

namespace {

using cluster_test::TempPostgres;
using namespace std::chrono_literals;

// Cuts the link to the database at one call: before it goes out, or after
// the database did it and before its answer is read.
class Dropping : public server::PgCalls {
 public:
  int at = -1;         // the call to cut, counting from 0
  bool after = false;  // once the database has done it
  mutable int calls = 0;

  PGconn* connect(const std::string& url) const override {
    if (calls++ == at) {
      return PQconnectdb("host=/nonexistent connect_timeout=1");
    }
    return PgCalls::connect(url);
  }
  PGresult* exec(PGconn* conn,
                 const char* sql,
                 int count,
                 const char* const* values,
                 const int* lengths,
                 const int* formats,
                 int result_format) const override {
    const bool cut = calls++ == at;
    if (cut && !after) {
      shutdown(PQsocket(conn), SHUT_RDWR);
    }
    PGresult* result = PgCalls::exec(conn, sql, count, values, lengths, formats,
                                     result_format);
    if (cut && after) {
      PQclear(result);
      shutdown(PQsocket(conn), SHUT_RDWR);
      PQconsumeInput(conn);
      return nullptr;
    }
    return result;
  }
};

server::RoomMeta two_people() {
  server::RoomMeta meta;
  meta.players = 2;
  meta.digests = {std::string(64, 'a'), std::string(64, 'b')};
  return meta;
}

class PgStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TempPostgres::installed()) {
      GTEST_SKIP() << "PostgreSQL's server is not installed";
    }
    database_ = std::make_unique<TempPostgres>();
    ASSERT_FALSE(database_->url().empty()) << "PostgreSQL did not start";
    store_ = server::pg_room_store(database_->url(), 60000);
  }

  std::unique_ptr<TempPostgres> database_;
  std::shared_ptr<server::RoomStore> store_;
};

TEST_F(PgStoreTest, ASecondServerSharesTheRoomsAndTheirRecords) {
  store_->make("r1", two_people());
  ASSERT_TRUE(store_->take("r1"));
  store_->log("r1")->open(0)->append("one\n");
  const auto other = server::pg_room_store(database_->url(), 60000);
  const auto meta = other->find("r1");
  ASSERT_TRUE(meta);
  EXPECT_EQ(meta->digests, two_people().digests);
  EXPECT_FALSE(other->find("r2"));
  EXPECT_EQ(other->log("r1")->read(), "one\n");
  EXPECT_THROW(other->make("r1", two_people()), record::StoreError);
  const auto listed = other->list(60);
  ASSERT_EQ(listed.size(), 1U);
  EXPECT_TRUE(listed[0].recent);
}

TEST_F(PgStoreTest, ARoomsChatIsOneForEveryServerAndGoesWithTheRoom) {
  store_->make("r1", two_people());
  store_->make("r2", two_people());
  EXPECT_EQ(store_->read_chat("r1"), "");
  store_->append_chat("r1", "C\t1\tANN\thi\n");
  store_->append_chat("r2", "C\t2\tBOB\telsewhere\n");
  const auto other = server::pg_room_store(database_->url(), 60000);
  other->append_chat("r1", "O\t0\n");
  EXPECT_EQ(store_->read_chat("r1"), "C\t1\tANN\thi\nO\t0\n");
  store_->forget("r1");
  EXPECT_EQ(other->read_chat("r1"), "");
  EXPECT_THROW(other->append_chat("r1", "O\t1\n"), record::StoreError);
  EXPECT_EQ(other->read_chat("r2"), "C\t2\tBOB\telsewhere\n");
}

TEST_F(PgStoreTest, TwoWritersAtOnePlaceNeverBothGetIn) {
  store_->make("r1", two_people());
  ASSERT_TRUE(store_->take("r1"));
  auto first = store_->log("r1")->open(0);
  auto second = store_->log("r1")->open(0);
  first->append("mine\n");
  EXPECT_THROW(second->append("theirs\n"), record::StoreError);
  EXPECT_EQ(store_->log("r1")->read(), "mine\n");
}

// A server that stopped renewing (frozen, cut off) keeps its room until
// the lease lapses, and once another took it, its appends add nothing.
TEST_F(PgStoreTest, ALapsedLeaseGoesToTheNextServerAndFencesTheFirst) {
  store_->make("r1", two_people());
  const auto frozen = server::pg_room_store(database_->url(), 300);
  const auto next = server::pg_room_store(database_->url(), 300);
  ASSERT_TRUE(frozen->take("r1"));
  auto stale = frozen->log("r1")->open(0);
  stale->append("a\n");
  EXPECT_FALSE(next->take("r1"));
  EXPECT_THROW(next->log("r1")->open(2)->append("x\n"), record::StoreError);
  std::this_thread::sleep_for(400ms);  // the database's clock, not ours
  ASSERT_TRUE(next->take("r1"));
  EXPECT_THROW(stale->append("b\n"), record::StoreError);
  next->log("r1")->open(2)->append("c\n");
  EXPECT_EQ(store_->log("r1")->read(), "a\nc\n");
}

// A live holder hears that another server wants its room and lets it go.
TEST_F(PgStoreTest, AHolderAskedForItsRoomIsToldToLetItGo) {
  store_->make("r1", two_people());
  const auto holder = server::pg_room_store(database_->url(), 600);
  std::promise<std::string> lost;
  holder->watch([&lost, told = false](const std::string& id) mutable {
    if (!std::exchange(told, true)) {
      lost.set_value(id);
    }
  });
  ASSERT_TRUE(holder->take("r1"));
  const auto other = server::pg_room_store(database_->url(), 600);
  EXPECT_FALSE(other->take("r1"));
  auto told = lost.get_future();
  ASSERT_EQ(told.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(told.get(), "r1");
  holder->release("r1");
  EXPECT_TRUE(other->take("r1"));
  holder->watch({});
}

TEST_F(PgStoreTest, ALinkCutAtAnyCallKeepsEachAppendOnce) {
  for (const bool after : {false, true}) {
    for (int at = 0;; ++at) {
      SCOPED_TRACE(::testing::Message()
                   << "cut at call " << at
                   << (after ? " after it" : " before it"));
      const std::string id = "r" + std::to_string(at) + (after ? "a" : "b");
      store_->make(id, two_people());
      Dropping calls;
      const auto cut = server::pg_room_store(database_->url(), 60000, calls);
      ASSERT_TRUE(cut->take(id));
      auto log = cut->log(id)->open(0);
      calls.at = calls.calls + at;  // counted from the first append's
      calls.after = after;
      int failures = 0;
      for (const std::string_view lines : {"one\n", "two\n"}) {
        // As the room does: the same lines again until they are kept.
        for (int tries = 0;; ++tries) {
          ASSERT_LT(tries, 3);
          try {
            log->append(lines);
            break;
          } catch (const record::StoreError&) {
            ++failures;
          }
        }
      }
      EXPECT_EQ(store_->log(id)->read(), "one\ntwo\n");
      if (calls.calls <= calls.at) {
        break;  // every call was cut once
      }
      EXPECT_LE(failures, 1);
    }
  }
}

// A room made with the link cut at any call, the cut after the commit
// among them: it is made exactly when the server says so.
TEST_F(PgStoreTest, ALinkCutAtAnyCallOfAMakingAnswersWhatWasStored) {
  for (const bool after : {false, true}) {
    for (int at = 0;; ++at) {
      SCOPED_TRACE(::testing::Message()
                   << "cut at call " << at
                   << (after ? " after it" : " before it"));
      const std::string id = "m" + std::to_string(at) + (after ? "a" : "b");
      Dropping calls;
      const auto cut = server::pg_room_store(database_->url(), 60000, calls);
      calls.at = calls.calls + at;  // counted from the making's first
      calls.after = after;
      bool made = true;
      try {
        cut->make(id, two_people());
      } catch (const record::StoreError&) {
        made = false;
      }
      const auto found = store_->find(id);
      EXPECT_EQ(found.has_value(), made);
      if (found) {
        EXPECT_EQ(found->digests, two_people().digests);
      }
      // Another room of the same ID is refused, its own link cut or not.
      auto other = two_people();
      other.digests[0] = std::string(64, 'c');
      if (made) {
        EXPECT_THROW(cut->make(id, other), record::StoreError);
      }
      if (calls.calls <= calls.at) {
        break;  // every call was cut once
      }
    }
  }
}

// A lease taken, used and let go with the link cut at any call: while it
// is held nobody else gets it, once let go (or lapsed, when the letting go
// was cut off) the next server takes it, and the first adds nothing more.
TEST_F(PgStoreTest, ALinkCutAtAnyCallOfALeaseKeepsOneHolder) {
  for (const bool after : {false, true}) {
    for (int at = 0;; ++at) {
      SCOPED_TRACE(::testing::Message()
                   << "cut at call " << at
                   << (after ? " after it" : " before it"));
      const std::string id = "l" + std::to_string(at) + (after ? "a" : "b");
      store_->make(id, two_people());
      Dropping calls;
      const auto cut = server::pg_room_store(database_->url(), 60000, calls);
      calls.at = calls.calls + at;  // counted from the take's first
      calls.after = after;
      // As a client does: again until the room is taken.
      bool held = false;
      for (int tries = 0; tries < 3 && !held; ++tries) {
        held = cut->take(id);
      }
      ASSERT_TRUE(held);
      auto log = cut->log(id)->open(0);
      for (int tries = 0;; ++tries) {
        ASSERT_LT(tries, 3);
        try {
          log->append("one\n");
          break;
        } catch (const record::StoreError&) {
        }
      }
      EXPECT_FALSE(store_->take(id));
      cut->release(id);
      if (!store_->take(id)) {
        // Not let go: the lease lapses.
        database_->query(
            "UPDATE novaroute_nodes SET lease_until = now() WHERE node = "
            "(SELECT owner FROM novaroute_rooms WHERE id = '" +
            id + "')");
        ASSERT_TRUE(store_->take(id));
      }
      EXPECT_THROW(log->append("two\n"), record::StoreError);
      EXPECT_EQ(store_->log(id)->read(), "one\n");
      if (calls.calls <= calls.at) {
        break;  // every call was cut once
      }
    }
  }
}

}  // namespace
