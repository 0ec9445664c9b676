#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys.hpp"
#include "console/platform.hpp"
#include "console/screen.hpp"
#include "rules/strategy/levels.hpp"
#include "state/state.hpp"

// The game record: what the game read through the platform (the keys, where
// each was read, and the clock), one line per accepted answer, so that a
// replay through the platform plays the same game screen for screen.
// doc/record.md describes the text.
namespace record {

constexpr int FORMAT_VERSION = 3;
// The oldest format this program reads and goes on with.
constexpr int FIRST_FORMAT = 1;
// Raised whenever the game goes otherwise for the same keys: a record made
// by other rules would replay into another game.
constexpr int RULES_VERSION = 1;
// Raised whenever any screen of the game changes. Records of formats 1 and
// 2 say it in their `rules` line (all of them were made by rules version
// 1): their screens' digests are checked while it is theirs, and set aside
// once it is not. tests/scenarios/screens_version holds the kept screens'
// digest that goes with it.
constexpr int SCREENS_VERSION = 2;
// Who typed an answer: a person, a computer's seat (1 to 4), or the line
// does not say (formats 1 and 2).
constexpr int PERSON = 0;
constexpr int UNSAID = -1;
// A program version in a header is a short plain word.
constexpr std::size_t MAX_PROGRAM_TEXT = 32;
// The most a header may say: what the program's options allow.
constexpr int MAX_COMPUTERS = 4;
constexpr int MAX_PACE_MS = 10000;

// The program that makes records: the version CMake gives the project.
std::string_view program_version();

struct Header {
  int format = FORMAT_VERSION;
  std::string program{program_version()};
  int rules = RULES_VERSION;
  // How the game was set to play: the last `computers` seats are computers
  // of this level, typing a key every `pace_ms`.
  int computers = 0;
  int pace_ms = 0;
  strategy::Level level = strategy::Level::NORMAL;
  // The version of the level that played (version 1 for formats 1 and 2).
  int level_version = strategy::current_version(strategy::Level::NORMAL);
  friend bool operator==(const Header&, const Header&) = default;
};

// One read of the game through the platform.
struct Read {
  enum class Kind : std::uint8_t {
    KEY,          // a wait that ended with a key
    POLLED_KEY,   // a look at the keyboard that found a key
    EMPTY_POLLS,  // looks that found nothing, before a POLLED_KEY
    CLOCK,        // the time of day
    TYPING,       // a computer's lines, queued to be typed
    HANDS,        // a seat changed hands: a computer took it, or its person
  };
  Kind kind = Kind::KEY;
  console::Key key{};
  int polls = 0;  // EMPTY_POLLS; the computer's seat for TYPING
  console::TimeOfDay time{};
  console::ComputerLines typed{};  // TYPING
  console::Hands hands{};          // HANDS
  friend bool operator==(const Read& a, const Read& b) {
    return a.kind == b.kind && a.key == b.key && a.polls == b.polls &&
           a.typed == b.typed && a.hands == b.hands &&
           a.time.hours == b.time.hours && a.time.minutes == b.time.minutes &&
           a.time.seconds == b.time.seconds &&
           a.time.hundredths == b.time.hundredths;
  }
};

// The reads up to an accepted answer, who typed it, and a digest of the
// game as the answer was accepted: a replay that is elsewhere there went
// another way. The lines of formats 1 and 2 have the screen's digest.
struct Block {
  enum class Of : std::uint8_t { GAME, SCREEN };
  std::vector<Read> reads;
  Of of = Of::GAME;
  std::uint32_t digest = 0;
  int who = PERSON;
  int line = 0;  // in the record's text; 0 before it is written
  friend bool operator==(const Block& a, const Block& b) {
    return a.reads == b.reads && a.of == b.of && a.digest == b.digest &&
           a.who == b.who;
  }
};

struct Record {
  Header header;
  std::vector<Block> blocks;
  // The game ended by itself after its last block.
  bool finished = false;
  int end_line = 0;
  // The checksum of the last line: the next line written goes on from it.
  std::uint32_t chain = 0;
  int lines = 0;
};

// A record that cannot be read or replayed: what is wrong and on which line.
class RecordError : public std::runtime_error {
 public:
  RecordError(int line, const std::string& what);
  int line() const { return line_; }

 private:
  int line_;
};

std::uint32_t screen_digest(const console::Frame& frame);
// The screen's digest as the first records had it.
std::uint32_t first_screen_digest(const console::Frame& frame);
// What the game is at an answer to the prompt: cash, holdings, prices, the
// map, the offers, the move, whose turn and the prompt's words. What the
// screens show of it does not count.
std::uint32_t game_digest(const game::GameState& state,
                          std::string_view prompt);

// Keys as text: plain characters stand for themselves, Enter is \r, the
// rest go in angle brackets (<F1>, <Left>, <#27>...).
void append_key(std::string& out, console::Key key);
// Parses one key at `at` and moves past it; throws std::invalid_argument.
console::Key parse_key(std::string_view text, std::size_t& at);
// The key a name between angle brackets stands for (F1, Left, C-End, Esc...).
std::optional<console::Key> named_key(std::string_view name);

// Writes a record's lines, each checksummed with every line before it.
class Writer {
 public:
  // Starts a record: the returned text is its header.
  std::string begin(const Header& header);
  // Goes on writing after the lines of a record read back.
  void continue_after(const Record& record);
  std::string block(const Block& block);
  // The same line, put at the end of `out`.
  void append_block(const Block& block, std::string& out);
  std::string end();
  // The first line, naming the format, and any line after it: the pieces
  // the ones above are made of.
  std::string first_line(int format);
  std::string line(std::string_view text);
  std::uint32_t chain() const { return chain_; }
  int lines() const { return lines_; }

 private:
  // Puts the checksum into the room left for it at `start` of the line that
  // runs to the end of `out`, and ends the line.
  void close_line(std::string& out, std::size_t start);

  std::uint32_t chain_ = 0;
  int lines_ = 0;
};

std::string format_record(const Record& record);
// Reads a whole record; throws RecordError.
Record parse_record(std::string_view text);

}  // namespace record
