// The durable append: whatever a call on the file does (a short write, an
// interruption, a full disk, an I/O error), the file holds exactly the
// appends that returned, never half of one, and the store goes on once the
// file takes lines again.

#include "record/store.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

enum class Fault { SHORT, INTERRUPTED, FULL, IO_ERROR };

// The real calls, with one kind of fault at the chosen calls (counted over
// all three kinds of call from 0).
class FaultyCalls : public record::FileCalls {
 public:
  FaultyCalls(Fault fault, std::vector<int> at)
      : fault_(fault), at_(std::move(at)) {}

  ssize_t pwrite(int fd,
                 const void* data,
                 size_t size,
                 off_t at) const override {
    if (!faulty()) {
      return FileCalls::pwrite(fd, data, size, at);
    }
    switch (fault_) {
      case Fault::SHORT:
        return FileCalls::pwrite(fd, data, (size + 1) / 2, at);
      case Fault::INTERRUPTED:
        errno = EINTR;
        return -1;
      case Fault::FULL:
      case Fault::IO_ERROR:
        // Part of it reached the file before the error.
        FileCalls::pwrite(fd, data, size / 2, at);
        errno = fault_ == Fault::FULL ? ENOSPC : EIO;
        return -1;
    }
    return -1;
  }
  int fdatasync(int fd) const override {
    if (!faulty()) {
      return FileCalls::fdatasync(fd);
    }
    if (fault_ == Fault::SHORT) {
      return FileCalls::fdatasync(fd);
    }
    errno = fault_ == Fault::INTERRUPTED ? EINTR
            : fault_ == Fault::FULL      ? ENOSPC
                                         : EIO;
    return -1;
  }
  int ftruncate(int fd, off_t size) const override {
    if (!faulty() || fault_ == Fault::SHORT || fault_ == Fault::INTERRUPTED) {
      return FileCalls::ftruncate(fd, size);
    }
    errno = EIO;
    return -1;
  }
  int calls() const { return calls_; }

 private:
  bool faulty() const {
    const int call = calls_++;
    return std::find(at_.begin(), at_.end(), call) != at_.end();
  }

  Fault fault_;
  std::vector<int> at_;
  mutable int calls_ = 0;
};

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class StoreTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(testing::TempDir()) /
              ("novaroute-store-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Appends the lines one at a time through the faulty calls; returns the
  // errors of the appends that failed, and checks after each append that
  // the file holds the appends that returned, exactly (after one that
  // failed, only when the file could be cut).
  std::vector<int> append_through(const FaultyCalls& calls,
                                  bool cut_fails = false) {
    const fs::path file = folder_ / "game.rec";
    fs::remove(file);
    record::FileStore store = record::FileStore::create(file, calls);
    std::string kept;
    std::vector<int> errors;
    for (const std::string& lines : lines_) {
      try {
        store.append(lines);
        kept += lines;
      } catch (const record::StoreError& error) {
        errors.push_back(error.code().value());
        if (cut_fails) {
          EXPECT_TRUE(read_file(file).starts_with(kept));
          continue;
        }
      }
      EXPECT_EQ(read_file(file), kept);
      EXPECT_EQ(store.size(), kept.size());
    }
    return errors;
  }

  fs::path folder_;
  const std::vector<std::string> lines_ = {
      "novaroute-record 2\n0badf00d program 1.0.0\n", "12345678 a 1 x\n",
      "9abcdef0 a 2 yy\n", "0fedcba9 a 3 zzz\n", "87654321 end\n"};
};

TEST_F(StoreTest, AFaultAtAnyCallLeavesOnlyWholeAppends) {
  const FaultyCalls clean(Fault::SHORT, {});
  EXPECT_TRUE(append_through(clean).empty());
  const int every = clean.calls();
  struct Case {
    Fault fault;
    int error;  // what the failed append says; 0: none fails
  };
  for (const Case& c :
       {Case{Fault::SHORT, 0}, Case{Fault::INTERRUPTED, 0},
        Case{Fault::FULL, ENOSPC}, Case{Fault::IO_ERROR, EIO}}) {
    for (int at = 0; at <= every; ++at) {
      SCOPED_TRACE("fault " + std::to_string(static_cast<int>(c.fault)) +
                   " at call " + std::to_string(at));
      const FaultyCalls faulty(c.fault, {at});
      const std::vector<int> errors = append_through(faulty);
      if (c.error == 0 || at == every) {
        EXPECT_TRUE(errors.empty());
      } else {
        EXPECT_EQ(errors, std::vector<int>{c.error});
      }
    }
  }
}

TEST_F(StoreTest, ACutThatFailsIsMadeBeforeTheNextAppend) {
  // The write fails halfway (call 2 is the second line's write), and so
  // does cutting it off (call 3); the next append must not leave it behind.
  for (const Fault fault : {Fault::FULL, Fault::IO_ERROR}) {
    const FaultyCalls faulty(fault, {2, 3});
    EXPECT_EQ(append_through(faulty, true).size(), 1U);
  }
  // And when the second cut fails as well, that append fails too.
  const FaultyCalls faulty(Fault::IO_ERROR, {2, 3, 4});
  EXPECT_EQ(append_through(faulty, true).size(), 2U);
}

TEST_F(StoreTest, OpenCutsATornLineAndGoesOnAfterIt) {
  const fs::path file = folder_ / "log";
  {
    std::ofstream out(file, std::ios::binary);
    out << "whole\nto";
  }
  {
    record::FileStore store = record::FileStore::open(file, 6);
    EXPECT_EQ(read_file(file), "whole\n");
    store.append("next\n");
  }
  EXPECT_EQ(read_file(file), "whole\nnext\n");
  // Kept whole, and written at its end.
  record::FileStore store = record::FileStore::open(file);
  store.append("last\n");
  EXPECT_EQ(read_file(file), "whole\nnext\nlast\n");
}

TEST_F(StoreTest, AFileIsReplacedWholeAndCreateRefusesOneThatExists) {
  const fs::path file = folder_ / "room";
  record::replace_file(file, "one\n");
  record::replace_file(file, "two\n");
  EXPECT_EQ(read_file(file), "two\n");
  EXPECT_FALSE(fs::exists(folder_ / "room.new"));
  try {
    (void)record::FileStore::create(file);
    ADD_FAILURE() << "made a file that was there";
  } catch (const record::StoreError& error) {
    EXPECT_EQ(error.code().value(), EEXIST);
  }
  EXPECT_EQ(read_file(file), "two\n");
}

}  // namespace
