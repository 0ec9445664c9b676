#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "record/record.hpp"
#include "record/recording.hpp"
#include "record/store.hpp"
#include "run/kept_play.hpp"
#include "state/state.hpp"

namespace terminal {

// Far more than the record of any game (a whole game is a few kilobytes):
// a larger file is not a record, and is not read into memory.
constexpr std::uintmax_t MAX_RECORD_BYTES = 4U << 20U;

// A record file that cannot be used, or a folder of kept games that
// cannot: the text names the file and what is wrong with it.
class RecordFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A record file read (a torn last line dropped) and its game replayed
// headless to where it stands.
using LoadedRecord = run::Kept;

// Throws RecordFileError ("FILE, line N: what is wrong").
LoadedRecord load_record(const std::filesystem::path& file);

// $XDG_STATE_HOME/novaroute, or ~/.local/state/novaroute when that is not
// set (or not an absolute path, which does not count). Throws
// RecordFileError when neither it nor HOME says where.
std::filesystem::path kept_games_folder(const char* xdg_state_home,
                                        const char* home);

// The nth most recent finished game kept in the folder, from 1.
std::filesystem::path finished_game(const std::filesystem::path& folder, int n);

// A game the folder keeps, as `novaroute --list` tells of it.
struct KeptEntry {
  enum class Kind { IN_PLAY, ASIDE, FINISHED };
  Kind kind = Kind::IN_PLAY;
  std::filesystem::path file;  // what --resume FILE takes
  // The players, move N of M and whose turn; or why it cannot be read.
  std::string about;
};
// The game in play, then those put aside (the newest first), then the
// finished ones (the last first). Each is read and replayed headless, so
// that what it says is where the game stands; nothing is written.
std::vector<KeptEntry> list_kept_games(const std::filesystem::path& folder);
// Where a kept game stands, in UTF-8: "ANN and BOB, move 3 of 48, BOB's
// turn", the turn left out of a finished game.
std::string kept_game_about(const game::GameState& state, bool finished);

// The folder of kept games, held (an exclusive lock) for as long as this
// lives, so that two games started at once never write one record:
// game.rec is the game being played, aside-*.rec games that were not
// finished when a new one was started, last-1.rec to last-3.rec the most
// recent finished games. Nothing here deletes a record that was not
// finished.
class KeptGames {
 public:
  static constexpr int FINISHED_KEPT = 3;

  // Makes the folder if need be and takes the lock; throws RecordFileError
  // when another game holds it.
  explicit KeptGames(std::filesystem::path folder);
  KeptGames(const KeptGames&) = delete;
  KeptGames& operator=(const KeptGames&) = delete;
  ~KeptGames();

  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path current() const { return folder_ / "game.rec"; }
  bool has_current() const;
  // The current record is a file itself (not a link, a folder, a device).
  bool current_is_file() const;

  // Moves the current record aside; returns where it went.
  std::filesystem::path set_aside();
  // The current record is a finished game: it becomes last-1.rec.
  void keep_finished();
  // The next writes go on after the first `keep` bytes of the current
  // record (its whole lines).
  void go_on(std::uintmax_t keep);
  // The current record becomes a copy of this text, and the next writes go
  // on at its end.
  void start_from(std::string_view text);

  // The recorder's sink. A new game's header waits for its first answer,
  // so that a game left before any answer leaves no record.
  void write(std::string_view lines);

 private:
  std::filesystem::path folder_;
  int lock_fd_ = -1;
  std::optional<record::FileStore> file_;
  std::string held_;
};

}  // namespace terminal
