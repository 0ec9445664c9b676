/*
 * Keeps the game in play, the last few finished ones and the ones put aside as record files in one
 * folder, and reads them back. A KeptGames locks the folder before it touches a record. The caller
 * then moves the current record away, goes on with it or starts it from a text, and write()
 * appends to the store that is open. Both methods that rename the current record close that store
 * first, so later lines cannot follow the moved file. Loading and listing take no lock: they read
 * a file, replay it and describe where it stands.
 */
#include "terminal/kept_games.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <system_error>
#include <utility>

#include "console/cp437.hpp"
#include "console/utf8.hpp"
#include "state/move_number.hpp"

namespace terminal {
namespace {

namespace fs = std::filesystem;

std::string path_text(const fs::path& file) {
  return file.string();
}

[[noreturn]] void fail_system(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// Like mkdir -p, each folder made private to its owner.
void make_folders(const fs::path& folder) {
  // The error_code overloads answer false instead of throwing, so a path that cannot be examined
  // goes on to mkdir, whose errno tells why.
  std::error_code unknown;
  if (fs::is_directory(folder, unknown)) {
    return;  // as at every start but the first
  }
  fs::path partial;
  for (const fs::path& part : folder) {
    // For /home/ann/games this grows through /, /home and /home/ann to the whole path, so each
    // parent exists before its child is made.
    partial /= part;
    std::error_code ignored;
    if (fs::is_directory(partial, ignored)) {
      continue;
    }
    // EEXIST passes because another process may have made the folder since the check above. It
    // also comes when a plain file has the name, which the check after the loop catches for the
    // last part.
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      throw RecordFileError("novaroute: cannot make " + path_text(partial) +
                            " to keep the games in: " + std::strerror(errno));
    }
  }
  if (!fs::is_directory(folder)) {
    throw RecordFileError("novaroute: " + path_text(folder) +
                          " is not a folder to keep the games in");
  }
}

std::string read_whole(const fs::path& file) {
  // The path may name anything, and its type is known only after the open. O_NONBLOCK keeps a FIFO
  // without a writer from hanging the program here, and O_NOCTTY keeps a terminal device from
  // becoming the controlling one.
  const int fd =
      ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    throw RecordFileError("novaroute: " + path_text(file) + ": " +
                          std::strerror(errno));
  }
  // Asked of the descriptor, not the path, so the type and size belong to the very file that is
  // read below.
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    throw RecordFileError("novaroute: " + path_text(file) +
                          ": not a file, so not a game record");
  }
  // The limit is 4 << 20, or 4,194,304 bytes, and a file of just that size still passes. The test
  // must come before the string below is allocated from st_size.
  if (static_cast<std::uintmax_t>(info.st_size) > MAX_RECORD_BYTES) {
    ::close(fd);
    throw RecordFileError("novaroute: " + path_text(file) +
                          ": far too large to be a game record");
  }
  std::string text(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t got = 0;
  // One read may give fewer bytes than asked, so the loop goes on from got. A file that shrank
  // since fstat ends it early, and the resize drops the zero bytes left unfilled.
  while (got < text.size()) {
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  text.resize(got);
  return text;
}

}  // namespace

// Gives callers a single type to catch for a bad file: a RecordError from the replay is rethrown
// with the file's name in front, and read_whole already throws RecordFileError.
LoadedRecord load_record(const fs::path& file) {
  const std::string text = read_whole(file);
  try {
    return run::read_kept(text);
  } catch (const record::RecordError& error) {
    throw RecordFileError("novaroute: " + path_text(file) + ", " +
                          error.what());
  }
}

fs::path kept_games_folder(const char* xdg_state_home, const char* home) {
  // An empty variable fails the test for '/' on its terminator, so it counts as not set.
  if (xdg_state_home != nullptr && xdg_state_home[0] == '/') {
    return fs::path(xdg_state_home) / "novaroute";
  }
  if (home != nullptr && home[0] == '/') {
    return fs::path(home) / ".local" / "state" / "novaroute";
  }
  throw RecordFileError(
      "novaroute: neither XDG_STATE_HOME nor HOME says where to keep the "
      "games");
}

fs::path finished_game(const fs::path& folder, int n) {
  return folder / ("last-" + std::to_string(n) + ".rec");
}

KeptGames::KeptGames(fs::path folder) : folder_(std::move(folder)) {
  make_folders(folder_);
  const fs::path lock = folder_ / "lock";
  // The lock belongs to the open descriptor, not to the file's existence, so a lock file left by
  // an earlier run holds nobody up. O_CLOEXEC keeps a program started from here from inheriting
  // the descriptor and the lock with it.
  lock_fd_ =
      ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_fd_ < 0) {
    throw RecordFileError("novaroute: cannot open " + path_text(lock) + ": " +
                          std::strerror(errno));
  }
  if (::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    // Saved at once, since close may change errno. The descriptor is closed by hand because a
    // constructor that throws never gets its destructor run.
    const int error = errno;
    ::close(lock_fd_);
    lock_fd_ = -1;
    throw RecordFileError(
        error == EWOULDBLOCK
            ? "novaroute: another novaroute is playing the game kept in " +
                  path_text(folder_) +
                  "; finish that one first, or set XDG_STATE_HOME to keep "
                  "this one elsewhere"
            : "novaroute: cannot lock " + path_text(lock) + ": " +
                  std::strerror(error));
  }
}

KeptGames::~KeptGames() {
  // The store goes before the lock, so the next holder of the folder never meets a record still
  // open here. A header still in held_ is dropped unwritten.
  file_.reset();
  if (lock_fd_ >= 0) {
    ::close(lock_fd_);
  }
}

bool KeptGames::has_current() const {
  // symlink_status looks at the entry itself, so even a link that leads nowhere counts as a
  // current record.
  std::error_code ignored;
  return fs::exists(fs::symlink_status(current(), ignored));
}

bool KeptGames::current_is_file() const {
  std::error_code ignored;
  return fs::is_regular_file(fs::symlink_status(current(), ignored));
}

fs::path KeptGames::set_aside() {
  file_.reset();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::array<char, 32> stamp{};
  std::strftime(stamp.data(), stamp.size(), "%Y%m%d-%H%M%S", &local);
  fs::path aside;
  // rename would silently replace a file of the same name, so a free one is looked for first. A
  // second game put aside within the same second gets -2 before .rec, the next -3.
  for (int n = 1;; ++n) {
    // Appended piece by piece: g++ 12 warns falsely on a chain of + here.
    std::string name = "aside-";
    name += stamp.data();
    if (n > 1) {
      name += '-';
      name += std::to_string(n);
    }
    name += ".rec";
    aside = folder_ / name;
    std::error_code ignored;
    if (!fs::exists(fs::symlink_status(aside, ignored))) {
      break;
    }
  }
  if (::rename(current().c_str(), aside.c_str()) != 0) {
    fail_system("cannot move " + path_text(current()) + " aside");
  }
  record::sync_folder(folder_);
  return aside;
}

void KeptGames::keep_finished() {
  file_.reset();
  held_.clear();
  // Without a current record the finished games must not shift, or last-1 would be left empty for
  // nothing.
  if (!has_current()) {
    return;
  }
  const auto last = [this](int n) { return finished_game(folder_, n); };
  // Runs from the oldest down: last-2 replaces last-3, then last-1 becomes last-2, which frees
  // last-1 for the current record. The other way round, one record would overwrite the rest. A
  // number not yet in use only makes its own rename fail.
  for (int n = FINISHED_KEPT - 1; n >= 1; --n) {
    ::rename(last(n).c_str(), last(n + 1).c_str());
  }
  if (::rename(current().c_str(), last(1).c_str()) != 0) {
    fail_system("cannot keep the finished game as " + path_text(last(1)));
  }
  record::sync_folder(folder_);
}

void KeptGames::go_on(std::uintmax_t keep) {
  // A header held from an earlier write belongs to another start of the game and must not get into
  // this record.
  held_.clear();
  file_ = record::FileStore::open(current(), keep);
}

void KeptGames::start_from(std::string_view text) {
  held_.clear();
  file_ = record::FileStore::create(current());
  file_->append(text);
}

// With no store open, the first call only fills held_; the second creates the file and appends the
// held text, then its own lines. Later calls append directly. The whole header must therefore come
// in one call.
void KeptGames::write(std::string_view lines) {
  if (!file_) {
    if (held_.empty()) {
      held_ = lines;
      return;
    }
    file_ = record::FileStore::create(current());
    file_->append(held_);
    held_.clear();
  }
  file_->append(lines);
}

std::string kept_game_about(const game::GameState& state, bool finished) {
  // Names are the game's own code page; a terminal shows UTF-8.
  const auto shown = [](const std::string& name) {
    std::string out;
    for (const char c : name) {
      console::append_utf8(
          out, console::CP437_TO_UNICODE[static_cast<unsigned char>(c)]);
    }
    return out;
  };
  std::string names;
  for (int p = 1; p <= state.player_count; ++p) {
    const std::string& name = state.players[p].name;
    if (name.empty()) {
      return "still in its set-up";
    }
    // Three players come out as "A, B and C", two as "A and B": the last name takes " and " even
    // when it is the second.
    names += (p == 1                    ? ""
              : p == state.player_count ? " and "
                                        : ", ") +
             shown(name);
  }
  if (names.empty()) {
    return "still in its set-up";
  }
  std::string about = names + ", move " +
                      std::to_string(game::move_number(state)) + " of " +
                      std::to_string(state.max_moves);
  if (finished) {
    about += ", finished";
  } else if (state.current_player >= 1 &&
             state.current_player <= state.player_count) {
    about += ", " + shown(state.players[state.current_player].name) + "'s turn";
  }
  return about;
}

std::vector<KeptEntry> list_kept_games(const fs::path& folder) {
  std::vector<KeptEntry> entries;
  // A record that fails to load still gets its entry, with the reason as its text, so one bad file
  // does not hide the others.
  const auto add = [&entries](KeptEntry::Kind kind, const fs::path& file) {
    KeptEntry entry{kind, file, ""};
    try {
      const LoadedRecord loaded = load_record(file);
      entry.about = kept_game_about(loaded.checked.state,
                                    kind == KeptEntry::Kind::FINISHED);
    } catch (const RecordFileError& error) {
      entry.about = std::string("cannot be read: ") + error.what();
    }
    entries.push_back(std::move(entry));
  };
  std::error_code absent;
  if (fs::exists(fs::symlink_status(folder / "game.rec", absent))) {
    add(KeptEntry::Kind::IN_PLAY, folder / "game.rec");
  }
  // Gathered before any is loaded, because a directory iterator promises no order. Sorting through
  // reverse iterators puts the greatest name first.
  std::vector<fs::path> aside;
  for (const auto& item : fs::directory_iterator(folder, absent)) {
    const std::string name = item.path().filename().string();
    if (name.starts_with("aside-") && name.ends_with(".rec")) {
      aside.push_back(item.path());
    }
  }
  // Their names hold the time they were put aside.
  std::sort(aside.rbegin(), aside.rend());
  for (const fs::path& file : aside) {
    add(KeptEntry::Kind::ASIDE, file);
  }
  for (int n = 1; n <= KeptGames::FINISHED_KEPT; ++n) {
    if (fs::exists(fs::symlink_status(finished_game(folder, n), absent))) {
      add(KeptEntry::Kind::FINISHED, finished_game(folder, n));
    }
  }
  return entries;
}

}  // namespace terminal
