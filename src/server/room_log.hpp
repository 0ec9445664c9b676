#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "record/store.hpp"
#include "server/room_file.hpp"

namespace server {

// Where one room's record is kept: a file in the data folder, or rows in
// a database that other servers share.
class RoomLog {
 public:
  virtual ~RoomLog() = default;
  // Names the room's record in the server's log.
  virtual std::string name() const = 0;
  // Everything kept so far; nullopt when nothing was ever made.
  virtual std::optional<std::string> read() = 0;
  // The store the game appends to, after the first `keep` bytes of what
  // read() gave. Throws record::StoreError.
  virtual std::unique_ptr<record::Store> open(std::uintmax_t keep) = 0;
};

// How many of the rooms' logs may stay open between their answers, which
// saves opening each for every answer; shared by every thread's rooms.
class OpenLogs {
 public:
  explicit OpenLogs(int most) : left_(most) {}
  // False when all are taken: that log is opened for each answer.
  bool take();
  void give();

 private:
  std::atomic<int> left_;
};

// With `open` null, the file is opened for each answer.
std::unique_ptr<RoomLog> file_room_log(std::filesystem::path record,
                                       OpenLogs* open = nullptr);

// A room the store holds, as the server finds it.
struct KeptRoom {
  std::string id;
  RoomMeta meta;
  bool recent = false;  // written within the idle time
};

// Every room of the server: made once, listed at the start, looked up
// when a client names one this server has not seen (made by another).
class RoomStore {
 public:
  virtual ~RoomStore() = default;
  // Throws on failure, leaving nothing behind.
  virtual void make(const std::string& id, const RoomMeta& meta) = 0;
  // A room made here and never opened.
  virtual void forget(const std::string& id) = 0;
  virtual std::vector<KeptRoom> list(int idle_seconds) = 0;
  virtual std::optional<RoomMeta> find(const std::string& id) = 0;
  // A shared store's room with a seat's code of this digest: its ID.
  virtual std::optional<std::string> find_code(const std::string& /*digest*/) {
    return std::nullopt;
  }
  // A database's reads the record at once: throws record::StoreError.
  virtual std::unique_ptr<RoomLog> log(const std::string& id) = 0;
  // Whether another server may hold rooms of this store: then a room is
  // opened only at a visit, never all of them at the start, and only
  // once this server has taken it.
  virtual bool shared() const = 0;
  // A shared store's hold on a room: false while another server plays
  // it (asked to let it go) or the store cannot be reached.
  virtual bool take(const std::string& /*id*/) { return true; }
  virtual void release(const std::string& /*id*/) {}
  // `lost` is called, from a thread of the store's, with each room whose
  // hold this server lost or was asked to give up; an empty one stops it.
  // By value: a store that watches keeps it.
  // NOLINTNEXTLINE(performance-unnecessary-value-param)
  virtual void watch(std::function<void(const std::string&)> /*lost*/) {}
  // The room's chat, kept beside its record and no part of the game: what
  // append_chat added so far (empty where the store keeps none), and lines
  // to add. Both throw on failure.
  virtual std::string read_chat(const std::string& /*id*/) { return {}; }
  virtual void append_chat(const std::string& /*id*/,
                           std::string_view /*lines*/) {}
};

std::unique_ptr<RoomStore> folder_room_store(const std::filesystem::path& data,
                                             OpenLogs* open = nullptr);

}  // namespace server
