#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace record {

// Where a kept game's lines go: a file, a room's log, the browser's
// storage. An append returns once its lines are kept for good; one that
// cannot keep them throws StoreError and leaves the store holding what it
// held before, never half a line.
class Store {
 public:
  virtual ~Store() = default;
  virtual void append(std::string_view lines) = 0;
  // Nothing is appended for a while: a store that keeps a file open
  // between appends may let it go, and takes it again at the next one.
  virtual void rest() {}
};

class StoreError : public std::system_error {
 public:
  using std::system_error::system_error;
};

// The calls a file store makes on its file, so that a test can fail any
// of them. Stateless: the real ones are shared.
class FileCalls {
 public:
  virtual ~FileCalls() = default;
  virtual ssize_t pwrite(int fd, const void* data, size_t size, off_t at) const;
  virtual int fdatasync(int fd) const;
  virtual int ftruncate(int fd, off_t size) const;
};
const FileCalls& system_file_calls();

// A file that lines are appended to, each append on the disk (fdatasync)
// before it returns. Short writes and interrupted calls go on; an append
// that fails is cut off again, so that the file ends at its last whole
// append.
class FileStore : public Store {
 public:
  // Creates the file, which must not exist yet, and syncs its folder.
  static FileStore create(const std::filesystem::path& file,
                          const FileCalls& calls = system_file_calls());
  // An existing file, written after its first `keep` bytes: what follows
  // them (a torn line) is cut off first. All of it when `keep` is past its
  // end.
  static FileStore open(const std::filesystem::path& file,
                        std::uintmax_t keep = UINTMAX_MAX,
                        const FileCalls& calls = system_file_calls());
  FileStore(FileStore&& other) noexcept;
  FileStore& operator=(FileStore&& other) noexcept;
  FileStore(const FileStore&) = delete;
  FileStore& operator=(const FileStore&) = delete;
  ~FileStore() override;

  void append(std::string_view lines) override;
  std::uintmax_t size() const { return size_; }

 private:
  FileStore(int fd,
            std::filesystem::path file,
            std::uintmax_t size,
            const FileCalls& calls);
  [[noreturn]] void fail(int error);

  int fd_ = -1;
  std::filesystem::path file_;
  std::uintmax_t size_ = 0;
  // A failed append could not be cut off: the next one does it first.
  bool cut_pending_ = false;
  const FileCalls* calls_;
};

// How much of a kept text is whole lines: what follows its last line end
// is a line torn by a crash inside an append, which nobody was told was
// kept.
std::size_t whole_length(std::string_view text);

// The folder's own entry on the disk too, after a file in it was made or
// renamed; throws StoreError.
void sync_folder(const std::filesystem::path& folder);

// Puts `text` in place of the file all at once (a new file, synced, then
// renamed over it, and the folder synced); throws StoreError.
void replace_file(const std::filesystem::path& file, std::string_view text);

}  // namespace record
