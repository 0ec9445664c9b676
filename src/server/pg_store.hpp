#pragma once

#include <libpq-fe.h>

#include <memory>
#include <string>

#include "server/room_log.hpp"

namespace server {

// The calls the database store makes on its connections, so that a test
// can drop a connection before or after any of them. The real ones are
// shared.
class PgCalls {
 public:
  virtual ~PgCalls() = default;
  virtual PGconn* connect(const std::string& url) const;
  // As PQexecParams; every parameter text, the third one (the lines)
  // bytes.
  virtual PGresult* exec(PGconn* conn,
                         const char* sql,
                         int count,
                         const char* const* values,
                         const int* lengths,
                         const int* formats,
                         int result_format) const;
};
const PgCalls& system_pg_calls();

// Rooms kept in PostgreSQL, which every server given the same database
// shares, each played by one server at a time: the one holding its lease
// of `lease_ms`, which a server that dies gives up when it lapses. The
// tables are made at the first start; `url` is libpq's
// (postgresql://USER@HOST/DB). Throws record::StoreError when the
// database cannot be reached or holds a schema of another version.
std::shared_ptr<RoomStore> pg_room_store(
    const std::string& url,
    int lease_ms,
    const PgCalls& calls = system_pg_calls());

// The schema version the store's tables have.
constexpr int PG_SCHEMA_VERSION = 3;

}  // namespace server
