/*
 * Keeps each room as a folder under data/rooms with its settings, record and chat in separate
 * files. The store hands out a log for a room, and that log's open() gives a writer which
 * remembers the path and the size between appends. A shared count of slots decides whether the
 * writer's file stays open in between; a slot taken with the file must go back when the file
 * closes. Whoever owns that count must keep it alive longer than the writers.
 */
#include "server/room_log.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>
#include <utility>

#include "server/requests.hpp"

namespace server {
namespace {

namespace fs = std::filesystem;

// The log's file, written after the size it last kept (which cuts off
// what a failed append left). It stays open while the room plays if one of
// `open` is free, else it is opened for each append and closed again; a
// room at rest holds no descriptor.
class ReopenedFile : public record::Store {
 public:
  ReopenedFile(fs::path file, std::uintmax_t size, OpenLogs* open)
      : file_(std::move(file)), size_(size), open_(open) {}
  ~ReopenedFile() override { rest(); }
  ReopenedFile(const ReopenedFile&) = delete;
  ReopenedFile& operator=(const ReopenedFile&) = delete;

  // size_ moves only after an append succeeds. If 100 bytes were kept and a failed append left 7
  // more, the next one opens the file at 100.
  void append(std::string_view lines) override {
    if (!file_open_ && open_ != nullptr && open_->take()) {
      try {
        file_open_.emplace(record::FileStore::open(file_, size_));
      } catch (...) {
        // No file holds the slot yet, so rest() wouldn't give it back.
        open_->give();
        throw;
      }
    }
    if (!file_open_) {
      record::FileStore store = record::FileStore::open(file_, size_);
      store.append(lines);
      size_ = store.size();
      return;
    }
    try {
      file_open_->append(lines);
    } catch (...) {
      // The next try opens the file afresh, as one that was never kept open.
      rest();
      throw;
    }
    size_ = file_open_->size();
  }
  // Does nothing when no file is held, so a slot is never given twice. The file closes first, so
  // that whoever takes the slot doesn't open one beside it.
  void rest() override {
    if (file_open_) {
      file_open_.reset();
      open_->give();
    }
  }

 private:
  fs::path file_;
  std::uintmax_t size_;
  OpenLogs* open_;
  std::optional<record::FileStore> file_open_;
};

class FileRoomLog : public RoomLog {
 public:
  FileRoomLog(fs::path record, OpenLogs* open)
      : record_(std::move(record)), open_(open) {}
  std::string name() const override { return record_.string(); }
  std::optional<std::string> read() override {
    std::ifstream in(record_, std::ios::binary);
    // A record that can't be opened gives nullopt; an empty one gives an empty string.
    if (!in) {
      return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::unique_ptr<record::Store> open(std::uintmax_t keep) override {
    std::error_code absent;
    // The error code keeps exists() from throwing; on an error it is false and create() is tried.
    // This file closes on return, and the first append opens it again by path and size.
    const record::FileStore file = fs::exists(record_, absent)
                                       ? record::FileStore::open(record_, keep)
                                       : record::FileStore::create(record_);
    return std::make_unique<ReopenedFile>(record_, file.size(), open_);
  }

 private:
  fs::path record_;
  OpenLogs* open_;
};

// Each room a folder of the data folder: its room file and its record.
class FolderRoomStore : public RoomStore {
 public:
  FolderRoomStore(const fs::path& data, OpenLogs* open)
      : top_(data / "rooms"), open_(open) {}

  void make(const std::string& id, const RoomMeta& meta) override {
    const fs::path place = top_ / id;
    try {
      fs::create_directories(place);
      write_room_file(place / "room", meta);
    } catch (...) {
      forget(id);
      throw;
    }
  }
  void forget(const std::string& id) override {
    std::error_code ignored;
    fs::remove_all(top_ / id, ignored);
  }
  std::vector<KeptRoom> list(int idle_seconds) override {
    std::vector<KeptRoom> rooms;
    // Makes the folder at the first start, since the iterator throws on a missing one.
    fs::create_directories(top_);
    for (const auto& item : fs::directory_iterator(top_)) {
      const std::string id = item.path().filename().string();
      if (!valid_room_id(id)) {
        continue;
      }
      auto meta = read_room_file(item.path() / "room");
      if (!meta) {
        std::fprintf(stderr,
                     "novaroute-server: room %s has a damaged room file; left "
                     "closed\n",
                     id.c_str());
        continue;
      }
      std::error_code error;
      // A room without a record sets `error` and so isn't recent.
      const auto written = fs::last_write_time(item.path() / "record", error);
      const auto age = fs::file_time_type::clock::now() - written;
      rooms.push_back({id, std::move(*meta),
                       !error && age < std::chrono::seconds(idle_seconds)});
    }
    return rooms;
  }
  // Every room of the folder was listed at the start.
  std::optional<RoomMeta> find(const std::string&) override {
    return std::nullopt;
  }
  std::unique_ptr<RoomLog> log(const std::string& id) override {
    return file_room_log(top_ / id / "record", open_);
  }
  bool shared() const override { return false; }
  std::string read_chat(const std::string& id) override {
    std::ifstream in(top_ / id / "chat", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Opened for each line, as the record is: an open room holds no file.
  void append_chat(const std::string& id, std::string_view lines) override {
    const std::string name = (top_ / id / "chat").string();
    // O_NOFOLLOW makes this fail when the chat file is a symbolic link.
    const int fd =
        ::open(name.c_str(),
               O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      throw std::system_error(errno, std::generic_category(), name);
    }
    const ssize_t wrote = ::write(fd, lines.data(), lines.size());
    // Saved now, as close() may change errno.
    const int error = errno;
    ::close(fd);
    // A short write sets no errno, so it is reported as a full disk.
    if (wrote != static_cast<ssize_t>(lines.size())) {
      throw std::system_error(wrote < 0 ? error : ENOSPC,
                              std::generic_category(), name);
    }
  }

 private:
  fs::path top_;
  OpenLogs* open_;
};

}  // namespace

bool OpenLogs::take() {
  // A failed exchange loads the current count into `left` and the loop tries again. With one slot
  // and two threads, one swaps 1 for 0 and returns true; the other then sees 0 and returns false.
  int left = left_.load(std::memory_order_relaxed);
  while (left > 0 && !left_.compare_exchange_weak(left, left - 1,
                                                  std::memory_order_relaxed)) {
  }
  return left > 0;
}

void OpenLogs::give() {
  left_.fetch_add(1, std::memory_order_relaxed);
}

std::unique_ptr<RoomLog> file_room_log(fs::path record, OpenLogs* open) {
  return std::make_unique<FileRoomLog>(std::move(record), open);
}

std::unique_ptr<RoomStore> folder_room_store(const fs::path& data,
                                             OpenLogs* open) {
  return std::make_unique<FolderRoomStore>(data, open);
}

}  // namespace server
