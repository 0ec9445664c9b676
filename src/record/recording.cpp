/*
 * Wraps a console platform in two ways. The recorder passes calls down to the platform below and
 * gathers what it reads in a pending block, which becomes one line for the sink when an answer is
 * accepted. The replayer answers the same calls from a record's blocks, moving a read index within
 * the block and a block index at accepted answers, and throws a RecordError where the game asks
 * for something else. Past the last block of an unfinished record it hands the game over to the
 * live platform, or ends the replay if it is being watched.
 */
#include "record/recording.hpp"

#include <algorithm>
#include <utility>

namespace record {
namespace {

constexpr console::Key CTRL_C = console::char_key(3);
// A watched replay looks for Ctrl-C at least this often.
constexpr int WATCH_SLICE_MS = 25;

std::string_view kind_name(Read::Kind kind) {
  switch (kind) {
    case Read::Kind::KEY:
      return "a key";
    case Read::Kind::POLLED_KEY:
      return "a key typed ahead";
    case Read::Kind::EMPTY_POLLS:
      return "looks at the keyboard";
    case Read::Kind::CLOCK:
      return "the time of day";
    case Read::Kind::TYPING:
      return "a computer's lines";
    case Read::Kind::HANDS:
      return "a change of hands";
  }
  return "a read";
}

}  // namespace

Recorder::Recorder(console::Platform& below, Sink sink, const Header& header)
    : below_(below), sink_(std::move(sink)) {
  sink_(writer_.begin(header));
}

Recorder::Recorder(console::Platform& below, Sink sink, const Record& record)
    : below_(below), sink_(std::move(sink)) {
  // No header goes to the sink here, as the record already has one. The writer takes up the old
  // checksum and line count, so it must do this before any new line is made.
  writer_.continue_after(record);
}

void Recorder::finish() {
  // Reads still pending since the last accepted answer are not written: a block reaches the sink
  // through answer_accepted alone.
  sink_(writer_.end());
}

void Recorder::present(const console::Frame& frame) {
  below_.present(frame);
}

console::Key Recorder::wait_key() {
  const console::Key key = below_.wait_key();
  // The looks that found nothing before a wait change nothing on replay.
  empty_polls_ = 0;
  pending_.reads.push_back(Read{.kind = Read::Kind::KEY, .key = key});
  return key;
}

std::optional<console::Key> Recorder::poll_key() {
  const auto key = below_.poll_key();
  if (!key) {
    ++empty_polls_;
    return key;
  }
  // The empty looks go in before the key, since the replayer takes reads in order. Three looks of
  // which the third finds a key give EMPTY_POLLS 2, then POLLED_KEY.
  if (empty_polls_ > 0) {
    pending_.reads.push_back(
        Read{.kind = Read::Kind::EMPTY_POLLS, .polls = empty_polls_});
    empty_polls_ = 0;
  }
  pending_.reads.push_back(Read{.kind = Read::Kind::POLLED_KEY, .key = *key});
  return key;
}

console::TimeOfDay Recorder::time_of_day() {
  const console::TimeOfDay time = below_.time_of_day();
  empty_polls_ = 0;
  pending_.reads.push_back(Read{.kind = Read::Kind::CLOCK, .time = time});
  return time;
}

void Recorder::sleep_ms(int milliseconds) {
  below_.sleep_ms(milliseconds);
}

int Recorder::pause_for_key(int milliseconds, int slice_ms) {
  const int slept = below_.pause_for_key(milliseconds, slice_ms);
  // The looks between its slices found nothing, as if made one by one.
  if (slept > 0 && slice_ms > 0) {
    // The slept time rounded up to whole slices, less one, since looks fall between slices. 90 ms
    // in slices of 25 is 4 slices, so 3 looks.
    empty_polls_ += (slept + slice_ms - 1) / slice_ms - 1;
  }
  return slept;
}

void Recorder::beep() {
  below_.beep();
}

void Recorder::answer_accepted(const console::Frame& frame) {
  pending_.digest = frame.game;
  line_.clear();
  writer_.append_block(pending_, line_);
  sink_(line_);
  // The block is cleared after its line is out, so the next answer starts with no reads and counts
  // as a person's unless told otherwise. A read left here would be written twice and make the
  // replay diverge.
  pending_.reads.clear();
  pending_.who = PERSON;
  empty_polls_ = 0;
  below_.answer_accepted(frame);
}

void Recorder::lines_typed(int seat, const console::ComputerLines& lines) {
  // Like a wait: the looks before it found nothing.
  empty_polls_ = 0;
  pending_.reads.push_back(
      Read{.kind = Read::Kind::TYPING, .polls = seat, .typed = lines});
}

std::optional<console::Hands> Recorder::hands(int seat) {
  const auto change = below_.hands(seat);
  if (change) {
    // Like a wait: the looks before it found nothing.
    empty_polls_ = 0;
    pending_.reads.push_back(Read{.kind = Read::Kind::HANDS, .hands = *change});
  }
  return change;
}

std::optional<console::Key> Recorder::wait_key_at(int seat) {
  const auto key = below_.wait_key_at(seat);
  empty_polls_ = 0;
  // With no key there is nothing to record here; a change of hands gets its own read when the game
  // asks hands().
  if (key) {
    pending_.reads.push_back(Read{.kind = Read::Kind::KEY, .key = *key});
  }
  return key;
}

namespace {

bool screens_unchanged(const Record& record) {
  // A record of format 2 with rules 1 gives false, since SCREENS_VERSION is 2, and its screen
  // digests are not compared. From format 3 on the rules line plays no part in this.
  return record.header.format >= 3 || record.header.rules == SCREENS_VERSION;
}

}  // namespace

std::optional<std::string> screens_set_aside(const Record& record) {
  if (screens_unchanged(record) || record.blocks.empty() ||
      record.blocks.front().of != Block::Of::SCREEN) {
    return std::nullopt;
  }
  return "line " + std::to_string(record.blocks.front().line) +
         ": the game was kept when its screens were otherwise: their "
         "digests are set aside, and its keys decide the game";
}

Replayer::Replayer(const Record& record, console::Platform& live)
    : record_(record),
      live_(live),
      screens_checked_(screens_unchanged(record)) {}

Replayer::Replayer(const Record& record,
                   console::Platform& live,
                   int watch_pace_ms)
    : record_(record),
      live_(live),
      watch_pace_ms_(std::max(0, watch_pace_ms)),
      screens_checked_(screens_unchanged(record)) {}

int Replayer::line() const {
  if (replaying()) {
    return record_.blocks[block_].line;
  }
  // Once the blocks are used up, errors point at the record's end line if it finished, else at its
  // last line.
  return record_.finished ? record_.end_line : record_.lines;
}

void Replayer::check_ended() const {
  if (replaying()) {
    throw RecordError(line(),
                      "the game ended before this answer of its record");
  }
}

void Replayer::show_last_screen() {
  if (handed_over_ || watch_pace_ms_) {
    return;
  }
  // From here live() returns true at once, so later calls go straight to the live platform
  // whatever the record still holds.
  handed_over_ = true;
  if (shown_) {
    live_.present(console::Frame{*screen_, cursor_, border_});
  }
  screen_.reset();  // the live platform shows it from now on
}

const Read* Replayer::next() const {
  if (!replaying()) {
    return nullptr;
  }
  const auto& reads = record_.blocks[block_].reads;
  // Null has two meanings: the blocks are used up, or the current block has no reads left and its
  // answer is due. Callers that need to tell them apart ask replaying().
  return read_ < reads.size() ? &reads[read_] : nullptr;
}

void Replayer::diverged(const std::string& what) const {
  throw RecordError(line(), "the game goes another way here: " + what);
}

// Says whether a call belongs to the live platform, and makes the switch itself when the record
// runs out. The switch is one way. False means the record still rules: blocks remain, or the game
// has finished.
bool Replayer::live() {
  if (handed_over_) {
    return true;
  }
  if (replaying() || record_.finished) {
    return false;
  }
  if (watch_pace_ms_) {
    throw ReplayOver(false);
  }
  handed_over_ = true;
  if (shown_) {
    live_.present(console::Frame{*screen_, cursor_, border_});
  }
  screen_.reset();  // the live platform shows it from now on
  return true;
}

void Replayer::watch_delay() {
  int left = *watch_pace_ms_;
  // The body runs at least once, so a pace of 0 still looks for Ctrl-C. A pace of 60 sleeps 25, 25
  // and 10 ms. Other keys typed meanwhile are dropped.
  do {
    const int slice = std::min(left, WATCH_SLICE_MS);
    if (slice > 0) {
      live_.sleep_ms(slice);
    }
    left -= slice;
    while (const auto key = live_.poll_key()) {
      if (*key == CTRL_C) {
        throw ReplayOver(true);
      }
    }
  } while (left > 0);
}

void Replayer::present(const console::Frame& frame) {
  if (handed_over_ || watch_pace_ms_) {
    live_.present(frame);
    return;
  }
  // An unwatched replay shows nothing and keeps a copy of the latest screen, which is presented at
  // the handover. The flag shown_ guards the later reads of screen_, which is empty until now.
  if (!screen_) {
    screen_ = std::make_unique<console::Screen>();
  }
  *screen_ = frame.screen;
  cursor_ = frame.cursor;
  border_ = frame.border;
  shown_ = true;
}

console::Key Replayer::wait_key() {
  if (live()) {
    return live_.wait_key();
  }
  const Read* read = next();
  // diverged() always throws, so read is not null below.
  if (read == nullptr) {
    diverged(replaying() ? "the game waits for a key where the record has "
                           "the answer accepted"
                         : "the game waits for a key after its end");
  }
  if (read->kind != Read::Kind::KEY) {
    diverged("the game waits for a key where the record has " +
             std::string(kind_name(read->kind)));
  }
  if (watch_pace_ms_) {
    watch_delay();
  }
  ++read_;
  return read->key;
}

std::optional<console::Key> Replayer::poll_key() {
  // Asked before live(), which would hand over and present the kept screen. After the last answer
  // a look at the keyboard goes to the live platform without that, and the handover is left to a
  // wait.
  if (in_tail()) {
    return live_.poll_key();
  }
  if (live()) {
    return live_.poll_key();
  }
  const Read* read = next();
  if (read == nullptr) {
    return std::nullopt;
  }
  if (read->kind == Read::Kind::EMPTY_POLLS) {
    // One call uses up one recorded look. With polls at 3, three calls find nothing and the third
    // moves on, so the fourth meets the key.
    if (++polls_taken_ >= read->polls) {
      ++read_;
      polls_taken_ = 0;
    }
    return std::nullopt;
  }
  if (read->kind == Read::Kind::POLLED_KEY) {
    ++read_;
    return read->key;
  }
  // Every look before a wait or the clock found nothing.
  return std::nullopt;
}

std::optional<double> Replayer::steady_ms() {
  if (in_tail() || handed_over_) {
    return live_.steady_ms();
  }
  return std::nullopt;
}

console::TimeOfDay Replayer::time_of_day() {
  if (in_tail()) {
    return live_.time_of_day();
  }
  if (live()) {
    return live_.time_of_day();
  }
  const Read* read = next();
  if (read == nullptr || read->kind != Read::Kind::CLOCK) {
    diverged("the game reads the clock where the record has " +
             std::string(read == nullptr ? "none" : kind_name(read->kind)));
  }
  ++read_;
  return read->time;
}

void Replayer::sleep_ms(int milliseconds) {
  // An unwatched replay skips its sleeps, including those between the last answer and the
  // handover.
  if (handed_over_ || watch_pace_ms_) {
    live_.sleep_ms(milliseconds);
  }
  if (watch_pace_ms_) {
    while (const auto key = live_.poll_key()) {
      if (*key == CTRL_C) {
        throw ReplayOver(true);
      }
    }
  }
}

int Replayer::pause_for_key(int milliseconds, int slice_ms) {
  if (handed_over_) {
    return live_.pause_for_key(milliseconds, slice_ms);
  }
  if (watch_pace_ms_ || !replaying() || slice_ms <= 0) {
    return Platform::pause_for_key(milliseconds, slice_ms);
  }
  // Skipped like every pause of the record, in as many slices as it has
  // looks that found nothing before its next key.
  const int slices = (milliseconds + slice_ms - 1) / slice_ms;
  // The looks are counted off the record as if poll_key had made them. A 100 ms pause in slices of
  // 25 has 3 looks; if the record has 1 left before its key, the pause ends after 50 ms and the
  // next poll_key returns that key.
  int looks = slices - 1;
  if (const Read* read = next(); read != nullptr) {
    if (read->kind == Read::Kind::EMPTY_POLLS) {
      looks = std::min(looks, read->polls - polls_taken_);
      polls_taken_ += looks;
      if (polls_taken_ >= read->polls) {
        ++read_;
        polls_taken_ = 0;
      }
    } else if (read->kind == Read::Kind::POLLED_KEY) {
      looks = 0;
    }
  }
  // The cap matters when the last slice is short: 90 ms in slices of 25 gives 4 slices, or 100,
  // and 90 is returned.
  return std::min(milliseconds, (looks + 1) * slice_ms);
}

void Replayer::beep() {
  if (handed_over_ || watch_pace_ms_) {
    live_.beep();
  }
}

void Replayer::answer_accepted(const console::Frame& frame) {
  if (!replaying()) {
    if (record_.finished) {
      diverged("the game takes an answer after its end");
    }
    if (live()) {
      live_.answer_accepted(frame);
    }
    return;
  }
  const Read* read = next();
  // The game must have taken all the block's reads by now; one left over means it asked for less
  // than it did when recorded.
  if (read != nullptr) {
    diverged("the game takes an answer before " +
             std::string(kind_name(read->kind)) + " of the record's line");
  }
  const Block& block = record_.blocks[block_];
  if (block.of == Block::Of::GAME) {
    if (answer_by_ != block.who) {
      diverged(block.who == PERSON ? "a computer answers where a person did"
                                   : "the answer is not the computer's of "
                                     "the record's line");
    }
    if (frame.game != block.digest) {
      diverged("the game is not the record's where the answer was accepted");
    }
  } else if (screens_checked_ && screen_digest(frame) != block.digest &&
             first_screen_digest(frame) != block.digest) {
    diverged("the screen differs where the answer was accepted");
  }
  // The next answer is a person's unless answer_typed_by names a seat first. Both read counters
  // restart because they count within one block.
  answer_by_ = PERSON;
  ++block_;
  read_ = 0;
  polls_taken_ = 0;
  // Watched, the end of the record ends the replay here. Going on, the
  // pauses after the last answer were seen before: the game goes live at
  // its next wait for a key (or answer), on the screen as it then stands.
  if (watch_pace_ms_) {
    live();
  }
}

bool Replayer::in_tail() const {
  return !handed_over_ && !watch_pace_ms_ && !replaying() && !record_.finished;
}

void Replayer::lines_typed(int seat, const console::ComputerLines& lines) {
  // Replaying, the lines a computer asked again types are its record's.
  if (in_tail() || live()) {
    live_.lines_typed(seat, lines);
  }
}

console::KeptTyping Replayer::kept_typing() {
  if (in_tail() || live()) {
    return live_.kept_typing();
  }
  // Blocks with a game digest are played from their own TYPING reads, which kept_lines hands out.
  // Blocks with a screen digest, and a finished record past its last block, give ASK.
  if (replaying() && record_.blocks[block_].of == Block::Of::GAME) {
    return console::KeptTyping::KEPT;
  }
  return console::KeptTyping::ASK;
}

console::ComputerLines Replayer::kept_lines(int seat) {
  if (in_tail() || live()) {
    return live_.kept_lines(seat);
  }
  const Read* read = next();
  if (read == nullptr || read->kind != Read::Kind::TYPING) {
    diverged("a computer types where the record has " +
             std::string(read == nullptr ? "the answer accepted"
                                         : kind_name(read->kind)));
  }
  // A TYPING read keeps its seat in polls, as the recorder stored it.
  if (read->polls != seat) {
    diverged("the computer at seat " + std::to_string(seat) +
             " types where the record has seat " + std::to_string(read->polls));
  }
  ++read_;
  return read->typed;
}

void Replayer::answer_typed_by(int seat) {
  if (in_tail() || live()) {
    live_.answer_typed_by(seat);
    return;
  }
  // Held until answer_accepted compares it with the block's who.
  answer_by_ = seat;
}

std::optional<console::Hands> Replayer::hands(int seat) {
  if (!replaying()) {
    // A watched replay ends at its record's end, at the next wait.
    if (watch_pace_ms_ || record_.finished) {
      return std::nullopt;
    }
    return live_.hands(seat);
  }
  const Read* read = next();
  if (read == nullptr || read->kind != Read::Kind::HANDS ||
      read->hands.seat != seat) {
    // Another kind of read, or another seat's change, is no divergence: the read stays for the
    // call it belongs to.
    return std::nullopt;
  }
  ++read_;
  return read->hands;
}

std::optional<console::Key> Replayer::wait_key_at(int seat) {
  if (live()) {
    return live_.wait_key_at(seat);
  }
  if (const Read* read = next(); read != nullptr &&
                                 read->kind == Read::Kind::HANDS &&
                                 read->hands.seat == seat) {
    // The change is left unread, so that the game's next hands(seat) finds it and moves past it.
    return std::nullopt;
  }
  return wait_key();
}

}  // namespace record
