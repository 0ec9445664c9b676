/*
 * Keeps text on disk through POSIX calls, with size_ marking how much of the file counts. An
 * append writes at that offset, syncs, then moves size_ forward; on failure the file is cut back
 * to size_ and the error thrown, and cut_pending_ carries a failed cut over to the next append.
 * replace_file uses the same append on a new file, then renames it into place.
 */
#include "record/store.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

namespace record {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail_system(int error, const std::string& what) {
  throw StoreError(error, std::generic_category(), what);
}

int datasync(const FileCalls& calls, int fd) {
  int result = 0;
  // A signal can interrupt the sync, so EINTR means ask again; any other failure goes back with
  // errno set.
  do {
    result = calls.fdatasync(fd);
  } while (result != 0 && errno == EINTR);
  return result;
}

// Writes all of `text` at `at`: false (errno set) when the file takes no
// more of it.
bool write_all(const FileCalls& calls,
               int fd,
               std::string_view text,
               std::uintmax_t at) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = calls.pwrite(fd, text.data() + done, text.size() - done,
                                   static_cast<off_t>(at + done));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      // A write of zero bytes sets no errno, yet the caller reports errno, so it gets one here.
      if (n == 0) {
        errno = ENOSPC;
      }
      return false;
    }
    // After a short write the rest follows: 10 bytes for offset 100 with 4 taken go on with 6 at
    // 104.
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

ssize_t FileCalls::pwrite(int fd,
                          const void* data,
                          size_t size,
                          off_t at) const {
  return ::pwrite(fd, data, size, at);
}

int FileCalls::fdatasync(int fd) const {
  return ::fdatasync(fd);
}

int FileCalls::ftruncate(int fd, off_t size) const {
  return ::ftruncate(fd, size);
}

const FileCalls& system_file_calls() {
  static const FileCalls SYSTEM_CALLS;
  return SYSTEM_CALLS;
}

FileStore::FileStore(int fd,
                     fs::path file,
                     std::uintmax_t size,
                     const FileCalls& calls)
    : fd_(fd), file_(std::move(file)), size_(size), calls_(&calls) {}

FileStore FileStore::create(const fs::path& file, const FileCalls& calls) {
  const int fd = ::open(
      file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    fail_system(errno, "cannot make " + file.string());
  }
  FileStore store(fd, file, 0, calls);
  sync_folder(file.has_parent_path() ? file.parent_path() : fs::path("."));
  return store;
}

FileStore FileStore::open(const fs::path& file,
                          std::uintmax_t keep,
                          const FileCalls& calls) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    fail_system(errno, "cannot write " + file.string());
  }
  // The store owns fd from here, so a throw below closes it through the destructor.
  FileStore store(fd, file, 0, calls);
  const off_t end = ::lseek(fd, 0, SEEK_END);
  if (end < 0) {
    fail_system(errno, "cannot write " + file.string());
  }
  // In a file of 80 bytes, a keep of 50 cuts it to 50; a keep of 100 gives 80 and no cut.
  store.size_ = std::min(keep, static_cast<std::uintmax_t>(end));
  if (store.size_ < static_cast<std::uintmax_t>(end) &&
      (calls.ftruncate(fd, static_cast<off_t>(store.size_)) != 0 ||
       datasync(calls, fd) != 0)) {
    fail_system(errno, "cannot cut the torn line off " + file.string());
  }
  return store;
}

// The source is left with -1, which its destructor skips; otherwise both would close one
// descriptor.
FileStore::FileStore(FileStore&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      file_(std::move(other.file_)),
      size_(other.size_),
      cut_pending_(other.cut_pending_),
      calls_(other.calls_) {}

FileStore& FileStore::operator=(FileStore&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    fd_ = std::exchange(other.fd_, -1);
    file_ = std::move(other.file_);
    size_ = other.size_;
    cut_pending_ = other.cut_pending_;
    calls_ = other.calls_;
  }
  return *this;
}

FileStore::~FileStore() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

// The error comes in by value because the cut below may overwrite errno.
void FileStore::fail(int error) {
  // No half line stays behind: the file ends at its last whole append. When
  // this fails too, the next append cuts it first.
  cut_pending_ = calls_->ftruncate(fd_, static_cast<off_t>(size_)) != 0 ||
                 datasync(*calls_, fd_) != 0;
  fail_system(error, "cannot keep the game in " + file_.string());
}

void FileStore::append(std::string_view lines) {
  if (cut_pending_) {
    // A cut that fails again throws with the flag still set, so the next append tries it again
    // before writing.
    if (calls_->ftruncate(fd_, static_cast<off_t>(size_)) != 0) {
      fail_system(errno, "cannot keep the game in " + file_.string());
    }
    cut_pending_ = false;
  }
  if (!write_all(*calls_, fd_, lines, size_)) {
    fail(errno);
  }
  if (datasync(*calls_, fd_) != 0) {
    fail(errno);
  }
  // Counted after the sync, so that a failure before this point cuts back to the old end.
  size_ += lines.size();
}

std::size_t whole_length(std::string_view text) {
  // For "ab", a line end and "cd", the end is at 2 and the result 3.
  const std::size_t end = text.rfind('\n');
  return end == std::string_view::npos ? 0 : end + 1;
}

void sync_folder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    fail_system(errno, "cannot open the folder " + folder.string());
  }
  int result = 0;
  do {
    result = ::fsync(fd);
  } while (result != 0 && errno == EINTR);
  // Saved first, since close may change errno.
  const int error = errno;
  ::close(fd);
  if (result != 0) {
    fail_system(error, "cannot sync the folder " + folder.string());
  }
}

void replace_file(const fs::path& file, std::string_view text) {
  // The new file sits beside the old one because rename cannot cross file systems. A leftover of
  // that name is unlinked, since create refuses an existing file.
  const fs::path temporary = file.string() + ".new";
  ::unlink(temporary.c_str());
  {
    // The block closes the file before the rename.
    FileStore out = FileStore::create(temporary);
    out.append(text);
  }
  if (::rename(temporary.c_str(), file.c_str()) != 0) {
    fail_system(errno, "cannot put " + temporary.string() + " in place");
  }
  sync_folder(file.has_parent_path() ? file.parent_path() : fs::path("."));
}

}  // namespace record
