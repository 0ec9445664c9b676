#include "server/pg_store.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

namespace server {
namespace {

// Made once, by whichever server starts first: the others wait on the lock.
constexpr const char* SCHEMA = R"(
SET client_min_messages = warning;
BEGIN;
SELECT pg_advisory_xact_lock(7147930);
CREATE TABLE IF NOT EXISTS novaroute_schema (version integer NOT NULL);
INSERT INTO novaroute_schema SELECT 1 WHERE NOT EXISTS
  (SELECT 1 FROM novaroute_schema);
CREATE TABLE IF NOT EXISTS novaroute_rooms (
  id text PRIMARY KEY,
  meta text NOT NULL,
  written timestamptz NOT NULL DEFAULT now(),
  owner text,
  fence bigint NOT NULL DEFAULT 0,
  lease_until timestamptz);  -- version 2's, left unused
ALTER TABLE novaroute_rooms
  ADD COLUMN IF NOT EXISTS wanted boolean NOT NULL DEFAULT false;
UPDATE novaroute_schema SET version = 2 WHERE version = 1;
CREATE TABLE IF NOT EXISTS novaroute_nodes (
  node text PRIMARY KEY,
  lease_until timestamptz NOT NULL);
CREATE INDEX IF NOT EXISTS novaroute_rooms_owner ON novaroute_rooms (owner);
UPDATE novaroute_schema SET version = 3 WHERE version = 2;
CREATE TABLE IF NOT EXISTS novaroute_lines (
  room text NOT NULL REFERENCES novaroute_rooms (id) ON DELETE CASCADE,
  at bigint NOT NULL,
  lines bytea NOT NULL,
  PRIMARY KEY (room, at));
CREATE TABLE IF NOT EXISTS novaroute_chat (
  room text NOT NULL REFERENCES novaroute_rooms (id) ON DELETE CASCADE,
  n bigserial,
  lines text NOT NULL,
  PRIMARY KEY (room, n));
COMMIT;
)";

// This server's lease renewed, or made: its name $1, its length $2 ms.
constexpr const char* BEAT =
    "INSERT INTO novaroute_nodes (node, lease_until) VALUES ($1, now() + "
    "$2 * interval '1 millisecond') ON CONFLICT (node) DO UPDATE SET "
    "lease_until = EXCLUDED.lease_until";

// The SQL state of a unique key already taken.
constexpr std::string_view UNIQUE_VIOLATION = "23505";

[[noreturn]] void fail(const std::string& what) {
  throw record::StoreError(EIO, std::generic_category(), what);
}

// libpq's messages are lines; the server's log wants one.
std::string one_line(std::string text) {
  for (char& c : text) {
    c = c == '\n' || c == '\t' ? ' ' : c;
  }
  while (!text.empty() && text.back() == ' ') {
    text.pop_back();
  }
  return text;
}

struct ResultDeleter {
  void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

struct ConnDeleter {
  void operator()(PGconn* conn) const { PQfinish(conn); }
};
using Conn = std::unique_ptr<PGconn, ConnDeleter>;

// libpq's connections, one per caller at a time: the rooms' threads
// append at once.
class Pool {
 public:
  Pool(std::string url, const PgCalls& calls)
      : url_(std::move(url)), calls_(calls) {}

  // A statement on a connection of the pool. A failed one closes its
  // connection, since after a lost link it is no good. A kept connection
  // found dead, as all of them are after the database restarted, has the
  // kept ones closed and the statement sent again on a new one: each
  // statement here may run twice, which they allow for; `sent_again`
  // says whether it was.
  Result run(const char* sql,
             const std::vector<std::string>& values,
             int binary_param = -1,
             int result_format = 0,
             const std::string& about = "",
             bool* sent_again = nullptr) {
    std::vector<const char*> texts;
    std::vector<int> lengths;
    std::vector<int> formats;
    for (std::size_t i = 0; i < values.size(); ++i) {
      texts.push_back(values[i].c_str());
      lengths.push_back(static_cast<int>(values[i].size()));
      formats.push_back(static_cast<int>(i) == binary_param ? 1 : 0);
    }
    for (bool again = false;; again = true) {
      bool kept = false;
      Conn conn = take(about, kept);
      Result result(calls_.exec(conn.get(), sql,
                                static_cast<int>(values.size()), texts.data(),
                                lengths.data(), formats.data(), result_format));
      const auto status =
          result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
      if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK ||
          (result && state(result.get()) == UNIQUE_VIOLATION)) {
        give_back(std::move(conn));
        if (sent_again != nullptr) {
          *sent_again = again;
        }
        return result;
      }
      if (kept && !again && PQstatus(conn.get()) == CONNECTION_BAD) {
        const std::lock_guard lock(mutex_);
        idle_.clear();
        continue;
      }
      fail(about + one_line(result ? PQresultErrorMessage(result.get())
                                   : PQerrorMessage(conn.get())));
    }
  }

  static std::string state(const PGresult* result) {
    const char* code = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    return code != nullptr ? code : "";
  }

 private:
  // `kept` says whether it is one the pool had.
  Conn take(const std::string& about, bool& kept) {
    {
      const std::lock_guard lock(mutex_);
      if (!idle_.empty()) {
        Conn conn = std::move(idle_.back());
        idle_.pop_back();
        if (PQstatus(conn.get()) == CONNECTION_OK) {
          kept = true;
          return conn;
        }
      }
    }
    Conn conn(calls_.connect(url_));
    if (!conn || PQstatus(conn.get()) != CONNECTION_OK) {
      fail(about + "cannot reach the database: " +
           one_line(conn ? PQerrorMessage(conn.get()) : "out of memory"));
    }
    return conn;
  }
  void give_back(Conn conn) {
    const std::lock_guard lock(mutex_);
    idle_.push_back(std::move(conn));
  }

  std::string url_;
  const PgCalls& calls_;
  std::mutex mutex_;
  std::vector<Conn> idle_;
};

// The rooms this server holds, each by its name and a fencing number in
// the room's row, which every append checks in its own statement: once
// another server has taken the room, nothing this one sends gets in. The
// lease is the server's, one row renewed for all its rooms: renewing a
// row a room would hold up that room's appends.
class Leases {
 public:
  Leases(std::shared_ptr<Pool> pool, int lease_ms)
      : pool_(std::move(pool)),
        node_(random_node()),
        lease_ms_(std::to_string(lease_ms)) {}

  const std::string& node() const { return node_; }
  const std::string& lease_ms() const { return lease_ms_; }
  void beat() { pool_->run(BEAT, {node_, lease_ms_}); }

  // Takes a room free or whose holder's lease lapsed, renewing this
  // server's; else asks its holder to hand it over.
  bool take(const std::string& id) {
    // A lapsed lease of this server's is renewed with it; a live one is
    // left alone, since writing its row would hold up the other takes.
    const Result taken = pool_->run(
        "WITH beat AS (UPDATE novaroute_nodes SET lease_until = now() + "
        "$3 * interval '1 millisecond' WHERE node = $2 AND lease_until <= "
        "now()) "
        "UPDATE novaroute_rooms r SET owner = $2, fence = fence + 1, "
        "wanted = false WHERE id = $1 AND (owner IS NULL OR owner = $2 OR "
        "NOT EXISTS (SELECT 1 FROM novaroute_nodes n WHERE n.node = r.owner "
        "AND n.lease_until > now())) RETURNING fence",
        {id, node_, lease_ms_}, -1, 0, "room " + id + ": ");
    if (PQntuples(taken.get()) == 1) {
      const std::lock_guard lock(mutex_);
      held_[id] = PQgetvalue(taken.get(), 0, 0);
      return true;
    }
    pool_->run("UPDATE novaroute_rooms SET wanted = true WHERE id = $1", {id});
    return false;
  }
  void release(const std::string& id) {
    std::string fence;
    {
      const std::lock_guard lock(mutex_);
      const auto found = held_.find(id);
      if (found == held_.end()) {
        return;
      }
      fence = found->second;
      held_.erase(found);
    }
    pool_->run(
        "UPDATE novaroute_rooms SET owner = NULL "
        "WHERE id = $1 AND owner = $2 AND fence = $3",
        {id, node_, fence});
  }
  std::string fence(const std::string& id) {
    const std::lock_guard lock(mutex_);
    const auto found = held_.find(id);
    return found == held_.end() ? "0" : found->second;
  }
  // Renews the lease: the rooms another server took or wants, which this
  // one must let go. A lease that lapsed while the database was away is
  // renewed as well, keeping the rooms nobody took since (the owner is
  // still this server, so the fencing number too).
  std::vector<std::string> renew() {
    std::map<std::string, std::string> held;
    {
      const std::lock_guard lock(mutex_);
      held = held_;
    }
    pool_->run(BEAT, {node_, lease_ms_});
    const Result renewed = pool_->run(
        "SELECT id, fence, wanted FROM novaroute_rooms WHERE owner = $1",
        {node_});
    std::vector<std::string> lost;
    std::map<std::string, std::string> kept;
    for (int row = 0; row < PQntuples(renewed.get()); ++row) {
      if (PQgetvalue(renewed.get(), row, 2)[0] != 't') {
        kept[PQgetvalue(renewed.get(), row, 0)] =
            PQgetvalue(renewed.get(), row, 1);
      }
    }
    for (const auto& [id, fence] : held) {
      const auto found = kept.find(id);
      if (found == kept.end() || found->second != fence) {
        lost.push_back(id);
      }
    }
    return lost;
  }

 private:
  static std::string random_node() {
    std::random_device device;
    std::ostringstream out;
    out << std::hex << device() << device();
    return out.str();
  }

  std::shared_ptr<Pool> pool_;
  std::string node_;
  std::string lease_ms_;
  std::mutex mutex_;
  std::map<std::string, std::string> held_;  // room -> fence
};

// One room's record as rows, one an append, each at the offset of its
// first byte: two writers can never both add at the same place.
class PgStore : public record::Store {
 public:
  PgStore(std::shared_ptr<Pool> pool,
          std::string id,
          std::string node,
          std::string fence,
          std::uintmax_t size)
      : pool_(std::move(pool)),
        id_(std::move(id)),
        node_(std::move(node)),
        fence_(std::move(fence)),
        size_(size) {}

  void append(std::string_view lines) override {
    const std::string at = std::to_string(size_);
    const std::string text(lines);
    // One statement, committed before it returns; the lease's row is
    // locked by it, so a server taking the room waits for it and then
    // finds its lines, or it finds the new fence and adds nothing.
    const Result result = pool_->run(
        "WITH held AS (UPDATE novaroute_rooms SET written = now() "
        "WHERE id = $1 AND owner = $4 AND fence = $5 AND EXISTS (SELECT 1 "
        "FROM novaroute_nodes WHERE node = $4 AND lease_until > now()) "
        "RETURNING 1) "
        "INSERT INTO novaroute_lines (room, at, lines) "
        "SELECT $1, $2, $3 WHERE EXISTS (SELECT 1 FROM held)",
        {id_, at, text, node_, fence_}, 2, 0, "room " + id_ + ": ");
    if (Pool::state(result.get()) == UNIQUE_VIOLATION) {
      if (!already(at, text)) {
        fail("room " + id_ + ": its record went on elsewhere");
      }
    } else if (std::string_view(PQcmdTuples(result.get())) != "1") {
      fail("room " + id_ + ": its lease is lost, another server plays it");
    }
    size_ += lines.size();
  }

 private:
  // A link lost after the commit: the retry finds its own lines there.
  bool already(const std::string& at, const std::string& text) {
    const Result result = pool_->run(
        "SELECT lines FROM novaroute_lines WHERE room = $1 AND at = $2",
        {id_, at}, -1, 1);
    return PQntuples(result.get()) == 1 &&
           std::string_view(PQgetvalue(result.get(), 0, 0),
                            static_cast<std::size_t>(
                                PQgetlength(result.get(), 0, 0))) == text;
  }

  std::shared_ptr<Pool> pool_;
  std::string id_;
  std::string node_;
  std::string fence_;
  std::uintmax_t size_;
};

class PgRoomLog : public RoomLog {
 public:
  PgRoomLog(std::shared_ptr<Pool> pool,
            std::shared_ptr<Leases> leases,
            std::string id)
      : pool_(std::move(pool)),
        leases_(std::move(leases)),
        id_(std::move(id)) {}
  std::string name() const override { return "room " + id_; }
  // Read when the log is made, on the thread's own stack: a room's core
  // runs on a small one, too small for libpq's connecting.
  void fetch() {
    const Result result = pool_->run(
        "SELECT lines FROM novaroute_lines WHERE room = $1 ORDER BY at", {id_},
        -1, 1, name() + ": ");
    std::string text;
    for (int row = 0; row < PQntuples(result.get()); ++row) {
      text.append(PQgetvalue(result.get(), row, 0),
                  static_cast<std::size_t>(PQgetlength(result.get(), row, 0)));
    }
    fetched_ = std::move(text);
  }
  std::optional<std::string> read() override {
    if (!fetched_) {
      fetch();
    }
    return std::exchange(fetched_, std::nullopt);
  }
  std::unique_ptr<record::Store> open(std::uintmax_t keep) override {
    return std::make_unique<PgStore>(pool_, id_, leases_->node(),
                                     leases_->fence(id_), keep);
  }

 private:
  std::shared_ptr<Pool> pool_;
  std::shared_ptr<Leases> leases_;
  std::string id_;
  std::optional<std::string> fetched_;
};

std::optional<RoomMeta> meta_of(const char* text) {
  std::istringstream in(text);
  return parse_room_file(in);
}

class PgRoomStore : public RoomStore {
 public:
  PgRoomStore(std::shared_ptr<Pool> pool, int lease_ms)
      : pool_(std::move(pool)),
        leases_(std::make_shared<Leases>(pool_, lease_ms)),
        period_(std::max(lease_ms / 3, 50)) {}
  ~PgRoomStore() override {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    woken_.notify_all();
    if (renewer_.joinable()) {
      renewer_.join();
    }
  }
  PgRoomStore(const PgRoomStore&) = delete;
  PgRoomStore& operator=(const PgRoomStore&) = delete;

  bool take(const std::string& id) override {
    try {
      return leases_->take(id);
    } catch (const record::StoreError& error) {
      std::fprintf(stderr, "novaroute-server: %s\n", error.what());
      return false;
    }
  }
  void release(const std::string& id) override {
    try {
      leases_->release(id);
    } catch (const record::StoreError& error) {
      std::fprintf(stderr, "novaroute-server: room %s not let go: %s\n",
                   id.c_str(), error.what());
    }
  }
  // The leases are renewed on a thread of their own, on the monotonic
  // clock and the database's: the time of day plays no part.
  void watch(std::function<void(const std::string&)> lost) override {
    if (renewer_.joinable()) {
      {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
      }
      woken_.notify_all();
      renewer_.join();
      stopping_ = false;
    }
    if (!lost) {
      return;
    }
    renewer_ = std::thread([this, lost = std::move(lost)] {
      std::unique_lock lock(mutex_);
      bool failing = false;
      while (!woken_.wait_for(lock, period_, [this] { return stopping_; })) {
        lock.unlock();
        try {
          for (const std::string& id : leases_->renew()) {
            lost(id);
          }
          if (std::exchange(failing, false)) {
            std::fprintf(stderr, "novaroute-server: leases renewed again\n");
          }
        } catch (const record::StoreError& error) {
          // The database is away: each append finds that out for itself.
          // Said once, not at every try.
          if (!std::exchange(failing, true)) {
            std::fprintf(stderr, "novaroute-server: leases not renewed: %s\n",
                         error.what());
          }
        }
        lock.lock();
      }
    });
  }

  // A link lost after the commit, or the statement sent again after it,
  // leaves the room made: read by its ID, its own text says so (the
  // digests are fresh), and then it is made.
  void make(const std::string& id, const RoomMeta& meta) override {
    const std::string text = room_file_text(meta);
    bool again = false;
    try {
      const Result result =
          pool_->run("INSERT INTO novaroute_rooms (id, meta) VALUES ($1, $2)",
                     {id, text}, -1, 0, "", &again);
      if (Pool::state(result.get()) != UNIQUE_VIOLATION) {
        return;
      }
    } catch (const record::StoreError&) {
      bool made = false;
      try {
        made = holds(id, text);
      } catch (const record::StoreError&) {
        // Still away: not known to be made, so not.
      }
      if (!made) {
        throw;
      }
      return;
    }
    if (!again || !holds(id, text)) {
      fail("room " + id + " exists");
    }
  }
  void forget(const std::string& id) override {
    pool_->run("DELETE FROM novaroute_rooms WHERE id = $1", {id});
  }
  std::vector<KeptRoom> list(int idle_seconds) override {
    const Result result = pool_->run(
        "SELECT id, meta, written > now() - $1 * interval '1 second' "
        "FROM novaroute_rooms",
        {std::to_string(idle_seconds)});
    std::vector<KeptRoom> rooms;
    for (int row = 0; row < PQntuples(result.get()); ++row) {
      auto meta = meta_of(PQgetvalue(result.get(), row, 1));
      if (meta) {
        rooms.push_back({PQgetvalue(result.get(), row, 0), std::move(*meta),
                         PQgetvalue(result.get(), row, 2)[0] == 't'});
      }
    }
    return rooms;
  }
  std::optional<RoomMeta> find(const std::string& id) override {
    const Result result =
        pool_->run("SELECT meta FROM novaroute_rooms WHERE id = $1", {id});
    if (PQntuples(result.get()) != 1) {
      return std::nullopt;
    }
    return meta_of(PQgetvalue(result.get(), 0, 0));
  }
  std::optional<std::string> find_code(const std::string& digest) override {
    // The digests are in the room's text, each after "code N ".
    const Result result = pool_->run(
        "SELECT id FROM novaroute_rooms WHERE strpos(meta, $1) > 0 LIMIT 1",
        {" " + digest + "\n"});
    if (PQntuples(result.get()) != 1) {
      return std::nullopt;
    }
    return std::string(PQgetvalue(result.get(), 0, 0));
  }
  bool holds(const std::string& id, const std::string& text) {
    const Result result =
        pool_->run("SELECT meta FROM novaroute_rooms WHERE id = $1", {id});
    return PQntuples(result.get()) == 1 &&
           PQgetvalue(result.get(), 0, 0) == text;
  }
  std::unique_ptr<RoomLog> log(const std::string& id) override {
    auto log = std::make_unique<PgRoomLog>(pool_, leases_, id);
    log->fetch();
    return log;
  }
  bool shared() const override { return true; }
  // Whichever server plays the room, its chat is one.
  std::string read_chat(const std::string& id) override {
    const Result result = pool_->run(
        "SELECT lines FROM novaroute_chat WHERE room = $1 ORDER BY n", {id});
    std::string text;
    for (int row = 0; row < PQntuples(result.get()); ++row) {
      text += PQgetvalue(result.get(), row, 0);
    }
    return text;
  }
  void append_chat(const std::string& id, std::string_view lines) override {
    pool_->run("INSERT INTO novaroute_chat (room, lines) VALUES ($1, $2)",
               {id, std::string(lines)});
  }
  const std::string& node() const { return leases_->node(); }
  void beat() { leases_->beat(); }

 private:
  std::shared_ptr<Pool> pool_;
  std::shared_ptr<Leases> leases_;
  std::chrono::milliseconds period_;
  std::mutex mutex_;
  std::condition_variable woken_;
  bool stopping_ = false;
  std::thread renewer_;
};

}  // namespace

PGconn* PgCalls::connect(const std::string& url) const {
  // A database that went away is noticed in seconds, not at TCP's pace.
  const char* const keys[] = {"dbname",
                              "connect_timeout",
                              "keepalives_idle",
                              "keepalives_interval",
                              "keepalives_count",
                              "tcp_user_timeout",
                              nullptr};
  const char* const values[] = {url.c_str(), "5",     "5",    "2",
                                "2",         "10000", nullptr};
  return PQconnectdbParams(keys, values, 1);
}

PGresult* PgCalls::exec(PGconn* conn,
                        const char* sql,
                        int count,
                        const char* const* values,
                        const int* lengths,
                        const int* formats,
                        int result_format) const {
  // The schema's script is several statements, which only PQexec takes.
  if (count == 0 && result_format == 0) {
    return PQexec(conn, sql);
  }
  return PQexecParams(conn, sql, count, nullptr, values, lengths, formats,
                      result_format);
}

const PgCalls& system_pg_calls() {
  static const PgCalls SYSTEM;
  return SYSTEM;
}

std::shared_ptr<RoomStore> pg_room_store(const std::string& url,
                                         int lease_ms,
                                         const PgCalls& calls) {
  auto pool = std::make_shared<Pool>(url, calls);
  pool->run(SCHEMA, {});
  const Result found = pool->run("SELECT version FROM novaroute_schema", {});
  const int version = PQntuples(found.get()) == 1
                          ? std::atoi(PQgetvalue(found.get(), 0, 0))
                          : 0;
  if (version != PG_SCHEMA_VERSION) {
    fail("the database's schema is version " + std::to_string(version) +
         ", this server's " + std::to_string(PG_SCHEMA_VERSION));
  }
  auto store = std::make_shared<PgRoomStore>(std::move(pool), lease_ms);
  store->beat();
  std::fprintf(stderr,
               "novaroute-server: rooms in PostgreSQL, schema version %d; "
               "this server holds its rooms as %s\n",
               version, store->node().c_str());
  return store;
}

}  // namespace server
