// The game record: its text read back as written, every kind of damage
// refused with its line, and games recorded, resumed after any of their
// answers and replayed, call for call as they were played.

#include "record/record.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/headless.hpp"
#include "record/recording.hpp"
#include "run/kept_play.hpp"
#include "run/program.hpp"
#include "state/game.hpp"
#include "support/key_script.hpp"
#include "support/platform_trace.hpp"
#include "support/scripted_player.hpp"

namespace {

using console::Key;
using record::Read;

TEST(RecordKeys, EveryKeyHasOneText) {
  struct Case {
    Key key;
    const char* text;
  };
  const Case cases[] = {
      {console::char_key('A'), "A"},
      {console::char_key(' '), " "},
      {console::char_key(13), "\\r"},
      {console::char_key('\\'), "\\\\"},
      {console::char_key('<'), "<lt>"},
      {console::char_key('{'), "<#123>"},
      {console::char_key('['), "<#91>"},
      {console::char_key(']'), "]"},
      {console::char_key(27), "<Esc>"},
      {console::char_key(3), "<C-C>"},
      {console::char_key(200), "<#200>"},
      {console::char_key(0), "<#0>"},
      {Key::F1, "<F1>"},
      {Key::CTRL_END, "<C-End>"},
      {Key::OTHER, "<Other>"},
      {console::typed_glyph(13), "<g#13>"},
  };
  for (const Case& c : cases) {
    std::string text;
    record::append_key(text, c.key);
    EXPECT_EQ(text, c.text);
    std::size_t at = 0;
    EXPECT_EQ(record::parse_key(text, at), c.key) << text;
    EXPECT_EQ(at, text.size());
  }
  // Every key value the platform can deliver comes back from its text.
  for (int value = 0; value <= 0x2FF; ++value) {
    const auto key = static_cast<Key>(value);
    if (value > static_cast<int>(Key::OTHER) && !console::is_typed_glyph(key)) {
      continue;
    }
    std::string text;
    record::append_key(text, key);
    std::size_t at = 0;
    EXPECT_EQ(record::parse_key(text, at), key) << text;
  }
}

record::Record sample() {
  record::Record r;
  r.header.computers = 1;
  r.header.pace_ms = 60;
  r.header.level = strategy::Level::HARD;
  r.header.level_version = 7;
  r.blocks.push_back(
      {.reads = {Read{.kind = Read::Kind::CLOCK, .time = {9, 5, 7, 3}},
                 Read{.key = console::char_key('2')},
                 Read{.key = console::char_key(13)}},
       .digest = 0x12ab34cd});
  r.blocks.push_back(
      {.reads = {Read{.kind = Read::Kind::EMPTY_POLLS, .polls = 17},
                 Read{.kind = Read::Kind::POLLED_KEY, .key = Key::F1},
                 Read{.key = console::char_key(' ')}},
       .digest = 7});
  // A computer's lines, one empty and one with what would close them.
  r.blocks.push_back(
      {.reads = {Read{.kind = Read::Kind::TYPING,
                      .polls = 2,
                      .typed = {{{"4E", 1125}, {"", 0}, {"|}", 5}},
                                0x0123456789abcdefULL}}},
       .digest = 0xffffffff,
       .who = 2});
  r.finished = true;
  return r;
}

TEST(RecordText, ReadsBackAsWritten) {
  const record::Record r = sample();
  const std::string text = record::format_record(r);
  // The header a person reads, then one line per answer.
  EXPECT_TRUE(text.starts_with("novaroute record 3\n"));
  EXPECT_NE(
      text.find(" program " + std::string(record::program_version()) + "\n"),
      std::string::npos);
  EXPECT_NE(text.find(" computers 1\n"), std::string::npos);
  EXPECT_NE(text.find(" pace 60\n"), std::string::npos);
  EXPECT_NE(text.find(" level hard 7\n"), std::string::npos);
  EXPECT_NE(text.find(" a p 12ab34cd {09:05:07.03}2\\r\n"), std::string::npos);
  EXPECT_NE(text.find(" a p 00000007 {17}[<F1>] \n"), std::string::npos);
  EXPECT_NE(
      text.find(
          " a c2 ffffffff {c2 0123456789abcdef 1125:4E|0:|5:<#124><#125>}\n"),
      std::string::npos);
  EXPECT_TRUE(text.ends_with(" end\n"));

  const record::Record back = record::parse_record(text);
  EXPECT_EQ(back.header, r.header);
  EXPECT_EQ(back.blocks, r.blocks);
  EXPECT_TRUE(back.finished);
  EXPECT_EQ(back.blocks[0].line, 7);
  EXPECT_EQ(back.end_line, 10);
  EXPECT_EQ(back.lines, 10);
  // A writer going on after it checksums as if it had written it all.
  record::Writer on;
  record::Record unfinished = r;
  unfinished.finished = false;
  const std::string first = record::format_record(unfinished);
  on.continue_after(record::parse_record(first));
  EXPECT_EQ(first + on.end(), text);
}

// The records of before read as they were written: format 1 without a
// level, format 2 with one, both with the screen's digest at each answer,
// and either going on in lines of format 3 once resumed.
TEST(RecordText, EarlierFormatsRead) {
  struct Case {
    int format;
    std::vector<std::string> header;
  };
  const Case cases[] = {
      {1, {"program 1.0.0", "rules 1", "computers 2", "pace 0"}},
      {2, {"program 1.0.0", "rules 1", "computers 2", "pace 0", "level hard"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("format " + std::to_string(c.format));
    record::Writer writer;
    std::string text = writer.first_line(c.format);
    for (const std::string& line : c.header) {
      text += writer.line(line);
    }
    text += writer.line("a 0c3141ff {09:41:27.35}3\\r");
    text += writer.line("a 4eb9a334 (x)");
    text += writer.line("a c3 01234567 {c3 00000000000000ff 0:HAL}");
    const record::Record read = record::parse_record(text);
    EXPECT_EQ(read.header.format, c.format);
    EXPECT_EQ(read.header.level,
              c.format == 1 ? strategy::Level::NORMAL : strategy::Level::HARD);
    EXPECT_EQ(read.header.level_version, c.format == 1 ? 0 : 1);
    ASSERT_EQ(read.blocks.size(), 3U);
    EXPECT_EQ(read.blocks[0].of, record::Block::Of::SCREEN);
    EXPECT_EQ(read.blocks[0].digest, 0x0c3141ffU);
    EXPECT_EQ(read.blocks[0].who, record::UNSAID);
    // A ( was a plain key then.
    EXPECT_EQ(read.blocks[1].reads.size(), 3U);
    EXPECT_EQ(read.blocks[2].of, record::Block::Of::GAME);
    EXPECT_EQ(read.blocks[2].who, 3);
    EXPECT_EQ(record::format_record(read), text);
    // Once the lines of format 3 begin, those of before may not come back.
    const std::string back = text + writer.line("a 4eb9a334");
    try {
      (void)record::parse_record(back);
      ADD_FAILURE() << "read";
    } catch (const record::RecordError& error) {
      EXPECT_EQ(error.line(), static_cast<int>(c.header.size()) + 5);
      EXPECT_NE(std::string(error.what()).find("who typed it"),
                std::string::npos);
    }
  }
}

// A record of these lines, each with a good checksum: what is wrong in it
// is only what the lines say.
std::string checksummed(const std::vector<std::string>& lines) {
  record::Writer writer;
  std::string out = writer.first_line(record::FORMAT_VERSION);
  for (const std::string& line : lines) {
    out += writer.line(line);
  }
  return out;
}

TEST(RecordText, DamageIsRefusedWithItsLine) {
  const std::string good = record::format_record(sample());
  const auto line_of = [&good](int number) {
    std::size_t at = 0;
    for (int n = 1; n < number; ++n) {
      at = good.find('\n', at) + 1;
    }
    return at;
  };
  struct Case {
    std::string name;
    std::string text;
    int line;
    const char* says;
  };
  std::string flipped = good;
  flipped[line_of(7) + 14] = '3';  // the answer 2 made 3
  std::string sum = good;
  sum[line_of(3)] = sum[line_of(3)] == '0' ? '1' : '0';
  std::string swapped_lines = good;
  {
    const std::size_t a = line_of(7);
    const std::size_t b = line_of(8);
    const std::size_t c = line_of(9);
    swapped_lines = good.substr(0, a) + good.substr(b, c - b) +
                    good.substr(a, b - a) + good.substr(c);
  }
  std::string crlf = good;
  crlf.insert(line_of(3) - 1, "\r");
  const Case cases[] = {
      {"empty", "", 1, "empty"},
      {"not a record", "hello\nworld\n", 1, "not a game record"},
      {"binary",
       std::string("\x7f"
                   "ELF\x02\x01\x01\0\0",
                   9),
       1, "not a game record"},
      {"other format", "novaroute record 4\n", 1, "formats 1 to 3"},
      {"cut short", good.substr(0, good.size() - 3), 10, "cut short"},
      {"only the first line", "novaroute record 3\n", 1, "header"},
      {"edited key", flipped, 7, "checksum"},
      {"edited checksum", sum, 3, "checksum"},
      {"lines swapped", swapped_lines, 7, "checksum"},
      {"line ends changed", crlf, 2, "carriage return"},
      {"a line after the end", good + good.substr(line_of(10)), 11, "checksum"},
  };
  const std::string program = "program 1.0.0";
  const std::vector<std::string> header = {program, "rules 1", "computers 0",
                                           "pace 125", "level normal 1"};
  const auto with = [&header](std::vector<std::string> more) {
    std::vector<std::string> lines = header;
    lines.insert(lines.end(), more.begin(), more.end());
    return checksummed(lines);
  };
  const Case made[] = {
      {"other rules",
       checksummed({program, "rules 2", "computers 0", "pace 125"}), 3,
       "rules version 2 (novaroute 1.0.0)"},
      {"unknown header line", with({"colour 3"}), 7, "no header line"},
      {"a level that is none",
       checksummed({program, "rules 1", "computers 1", "pace 0", "level 3"}), 6,
       "easy, normal or hard"},
      {"a level without its version",
       checksummed({program, "rules 1", "computers 1", "pace 0", "level hard"}),
       6, "its version"},
      {"a second pace", with({"pace 0"}), 7, "a second pace"},
      {"too many computers",
       checksummed({program, "rules 1", "computers 5", "pace 125"}), 4,
       "from 0 to 4"},
      {"a path for a version", checksummed({"program ../../etc/passwd"}), 2,
       "not a version"},
      {"header unfinished", checksummed({program, "rules 1", "a p 00000000"}),
       4, "before the whole header"},
      {"header among answers", with({"a p 00000000", "pace 1"}), 8,
       "among the answers"},
      {"after the end", with({"end", "a p 00000000"}), 8, "after the end"},
      {"no digest", with({"a p 12"}), 7, "digest"},
      {"nobody typed it", with({"a 00000000"}), 7, "who typed it"},
      {"no such seat", with({"a c5 00000000"}), 7, "no seat"},
      {"a byte that is no key", with({"a p 00000000 AB\tC"}), 7, "column 3"},
      {"unknown named key", with({"a p 00000000 <F13>"}), 7, "<F13>"},
      {"code too large", with({"a p 00000000 <#256>"}), 7, "0 to 255"},
      {"no looks", with({"a p 00000000 {0}[A]"}), 7, "count of looks"},
      {"bad time", with({"a p 00000000 {25:00:00.00}"}), 7, "HH:MM:SS.hh"},
      {"two keys in brackets", with({"a p 00000000 [AB]"}), 7, "more than one"},
      {"unclosed", with({"a p 00000000 <F1"}), 7, "without its >"},
      {"lines of no seat", with({"a c1 00000000 {c0 0000000000000000 0:1}"}), 7,
       "its seat"},
      {"lines without what it keeps", with({"a c1 00000000 {c1 12 0:1}"}), 7,
       "what it keeps"},
      {"a line without its wait",
       with({"a c1 00000000 {c1 0000000000000000 1}"}), 7, "its wait"},
      {"a computer typing a function key",
       with({"a c1 00000000 {c1 0000000000000000 0:<F1>}"}), 7,
       "not a character"},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.insert(all.end(), std::begin(made), std::end(made));
  for (const Case& c : all) {
    try {
      (void)record::parse_record(c.text);
      ADD_FAILURE() << c.name << ": read";
    } catch (const record::RecordError& error) {
      EXPECT_EQ(error.line(), c.line) << c.name << ": " << error.what();
      EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos)
          << c.name << ": " << error.what();
      EXPECT_TRUE(std::string(error.what())
                      .starts_with("line " + std::to_string(c.line) + ": "))
          << error.what();
    }
  }
}

// A whole program run on the scripted player below a recorder, with every
// call the game made below the recorder.
struct Played {
  std::vector<test::PlatformCall> calls;
  std::vector<std::string> lines;  // as the sink got them: the header first
  std::string text;
  game::GameState state;
};

test::ScriptedPlayer& set_up(test::ScriptedPlayer& player,
                             bool from_the_start = true) {
  player.set_time({10, 11, 12, 13});
  // F1 while typing a name, and one found by a look (see F1AtALook).
  player.names = {"AN<F1>N", "BOB"};
  player.maxima = {"3", "5"};
  player.purchase = [](const game::GameState& s) {
    return s.move_count % 2 == 0 ? "1" : "X";
  };
  if (from_the_start) {
    player.add_keys(test::keys("2\r"));
  }
  return player;
}

// The keyboard finds F1 at one of the game's looks: typed during a pause,
// or while a computer types.
class F1AtALook : public console::PassThrough {
 public:
  F1AtALook(console::Platform& below, int look)
      : PassThrough(below), look_(look) {}
  std::optional<Key> poll_key() override {
    if (++looks_ == look_) {
      return Key::F1;
    }
    return PassThrough::poll_key();
  }

 private:
  int look_;
  int looks_ = 0;
};

// Seat 2 changes hands twice: once `give` answers are in, a computer of
// the level takes it in the middle of a prompt, where its person has typed
// a key (the rest of their answer is never sent), and once `back` answers
// are in its person takes it back at the seat's next prompt.
class Hander : public console::PassThrough {
 public:
  struct Plan {
    int give = -1;
    int back = -1;
    strategy::Level level = strategy::Level::NORMAL;
  };
  Hander(console::Platform& below, test::ScriptedPlayer& player, Plan plan)
      : PassThrough(below), player_(player), plan_(plan) {}

  std::optional<Key> wait_key_at(int seat) override {
    if (seat == 2 && holder_ == Holder::PERSON && plan_.give >= 0 &&
        answers_ >= plan_.give && typed_ > 0) {
      while (player_.keys_left() > 0) {
        player_.wait_key();
      }
      holder_ = Holder::GIVEN;
      return std::nullopt;
    }
    const auto key = below().wait_key_at(seat);
    typed_ += seat == 2 ? 1 : 0;
    return key;
  }
  std::optional<console::Hands> hands(int seat) override {
    if (seat == 2 && holder_ == Holder::GIVEN) {
      holder_ = Holder::COMPUTER;
      return console::Hands{2, static_cast<int>(plan_.level)};
    }
    if (seat == 2 && holder_ == Holder::COMPUTER && answers_ >= plan_.back) {
      holder_ = Holder::BACK;
      return console::Hands{2, std::nullopt};
    }
    return std::nullopt;
  }
  void answer_accepted(const console::Frame& frame) override {
    ++answers_;
    typed_ = 0;
    PassThrough::answer_accepted(frame);
  }

 private:
  enum class Holder { PERSON, GIVEN, COMPUTER, BACK };
  test::ScriptedPlayer& player_;
  Plan plan_;
  Holder holder_ = Holder::PERSON;
  int answers_ = 0;
  int typed_ = 0;
};

Played play(const run::Options& options, const Hander::Plan& plan = {}) {
  Played played;
  test::ScriptedPlayer player;
  F1AtALook looks(set_up(player), options.computers > 0 ? 40 : 100);
  Hander hander(looks, player, plan);
  test::PlatformTracer tracer(hander);
  const record::Header header = run::header_for(options);
  record::Recorder recorder(
      tracer,
      [&played](std::string_view lines) {
        played.lines.emplace_back(lines);
        played.text += lines;
      },
      header);
  console::Console con(recorder);
  game::Game game(con);
  player.watch(game.state);
  run::run_program(game, options);
  recorder.finish();
  played.calls = std::move(tracer.calls);
  played.state = game.state;
  return played;
}

// The record as kept after its first `blocks` answers.
std::string kept(const Played& played, int blocks) {
  std::string text;
  for (int i = 0; i <= blocks; ++i) {
    text += played.lines[static_cast<std::size_t>(i)];
  }
  return text;
}

int answers(const Played& played) {
  return static_cast<int>(played.lines.size()) - 2;
}

// Resumes from the record kept after `blocks` answers and plays on with
// the same keys: every call after the resume must be the one the game
// made, the record must go on as it went, and the game end as it did.
void expect_resumes(const Played& played, int blocks) {
  SCOPED_TRACE("resumed after answer " + std::to_string(blocks));
  const record::Record record = record::parse_record(kept(played, blocks));
  // Cut after its last answer, the game ends by itself.
  EXPECT_EQ(run::check_record(record).end, blocks == answers(played)
                                               ? run::Replayed::FINISHED
                                               : run::Replayed::AT_ITS_END);
  test::TraceFollower follower(played.calls, blocks);
  test::TextStore more;
  const run::Kept going_on = run::read_kept(kept(played, blocks));
  game::GameState ended;
  const run::KeptHooks hooks{
      .stopped = {},
      .over = [&ended](const game::GameState& state) { ended = state; }};
  try {
    EXPECT_EQ(run::play_kept(follower, more, &going_on, {}, hooks),
              run::Ending::BY_ITSELF);
  } catch (const std::exception& error) {
    FAIL() << error.what();
  }
  EXPECT_TRUE(follower.used_up());
  EXPECT_EQ(kept(played, blocks) + more.text, played.text);
  EXPECT_TRUE(ended == played.state);
}

// With a computer at the table the game goes on from its record, and from
// there the computer, not asked during the replay, decides afresh: the
// record it goes on into must play back into the game it became.
void expect_goes_on(const Played& played, int blocks) {
  SCOPED_TRACE("resumed after answer " + std::to_string(blocks));
  const record::Record record = record::parse_record(kept(played, blocks));
  test::ScriptedPlayer player;
  F1AtALook looks(set_up(player, blocks == 0), 40);
  std::string more;
  record::Recorder recorder(
      looks, [&more](std::string_view lines) { more += lines; }, record);
  record::Replayer replayer(record, recorder);
  console::Console con(replayer);
  game::Game game(con);
  player.watch(game.state);
  try {
    run::run_program(game, run::options_of(record.header));
  } catch (const std::exception& error) {
    FAIL() << error.what();
  }
  recorder.finish();
  const run::Checked checked =
      run::check_record(record::parse_record(kept(played, blocks) + more));
  EXPECT_EQ(checked.end, run::Replayed::FINISHED);
  EXPECT_TRUE(checked.state == game.state);
}

TEST(RecordedGame, ResumesAfterEveryAnswer) {
  for (const run::Options options :
       {run::Options{}, run::Options{.computers = 1, .pace_ms = 60}}) {
    SCOPED_TRACE("computers " + std::to_string(options.computers));
    const Played played = play(options);
    const record::Record whole = record::parse_record(played.text);
    EXPECT_TRUE(whole.finished);
    const run::Checked checked = run::check_record(whole);
    EXPECT_EQ(checked.end, run::Replayed::FINISHED);
    EXPECT_TRUE(checked.state == played.state);
    ASSERT_GE(answers(played), 10);
    for (int blocks = 0; blocks <= answers(played); ++blocks) {
      if (options.computers == 0) {
        expect_resumes(played, blocks);
      } else {
        expect_goes_on(played, blocks);
      }
    }
    // Kept whole, it plays to its end, shows its last screen and keeps
    // nothing more (a second end line would spoil it).
    const run::Kept finished = run::read_kept(played.text);
    console::HeadlessPlatform screen;
    test::TextStore more;
    EXPECT_EQ(run::play_kept(screen, more, &finished, {}),
              run::Ending::BY_ITSELF);
    EXPECT_EQ(more.text, "");
    EXPECT_EQ(screen.presents(), 1);
  }
}

TEST(RecordedGame, AComputersKeysAreKept) {
  const Played computer = play({.computers = 1, .pace_ms = 60});
  // Its name, its moves and its purchases, each line where it queued them,
  // and the answers its keys ended said to be its own.
  EXPECT_NE(
      computer.text.find(" 0:" + std::string(strategy::seat_name(2)) + "}"),
      std::string::npos);
  EXPECT_NE(computer.text.find(" a c2 "), std::string::npos);
  EXPECT_NE(computer.text.find(" a p "), std::string::npos);
  // Replayed, the kept keys are typed and the computer is not asked: a
  // name it would never give, kept in its place, is the name it gets.
  record::Record edited = record::parse_record(computer.text);
  bool renamed = false;
  for (record::Block& block : edited.blocks) {
    for (Read& read : block.reads) {
      if (!renamed && read.kind == Read::Kind::TYPING) {
        read.typed.lines = {{"ZEBRA", 0}};
        renamed = true;
      }
    }
  }
  ASSERT_TRUE(renamed);
  const run::Checked checked =
      run::check_record(record::parse_record(record::format_record(edited)));
  EXPECT_EQ(checked.end, run::Replayed::FINISHED);
  EXPECT_EQ(checked.state.players[2].name, "ZEBRA");

  // Kept shares it would never have bought make another game: refused at
  // the answer where the game is found elsewhere.
  record::Record bought = record::parse_record(computer.text);
  int edited_line = 0;
  for (record::Block& block : bought.blocks) {
    for (Read& read : block.reads) {
      for (console::TypedLine& line : read.typed.lines) {
        const bool shares =
            !line.text.empty() &&
            line.text.find_first_not_of("0123456789") == std::string::npos;
        if (edited_line == 0 && shares) {
          line.text = "";
          edited_line = block.line;
        }
      }
    }
  }
  ASSERT_GT(edited_line, 0);
  try {
    (void)run::check_record(
        record::parse_record(record::format_record(bought)));
    ADD_FAILURE() << "replayed";
  } catch (const record::RecordError& error) {
    EXPECT_GE(error.line(), edited_line);
    EXPECT_NE(std::string(error.what()).find("not the record's"),
              std::string::npos)
        << error.what();
  }
}

// A seat given to a computer in the middle of its prompt, and taken back
// by its person: the computer clears what its person had begun and types
// the seat's answers as a computer's, its person answers again from the
// seat's next prompt, and the record keeps who typed each answer and where
// the seat changed hands, so that it reads back byte for byte and plays
// back, and goes on after every answer, as the game went.
TEST(RecordedGame, ASeatChangesHandsAndBack) {
  struct Case {
    const char* name;
    Hander::Plan plan;
  };
  const Case kCases[] = {
      {"at its name", {.give = 2, .back = 9, .level = strategy::Level::EASY}},
      {"at its move", {.give = 6, .back = 14}},
      {"at a purchase",
       {.give = 9, .back = 14, .level = strategy::Level::HARD}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Played played = play({}, c.plan);
    const std::string given =
        "{@2 " + std::string(strategy::level_name(c.plan.level)) + "}";
    const std::size_t give = played.text.find(given);
    const std::size_t back = played.text.find("{@2 p}");
    ASSERT_NE(give, std::string::npos) << played.text;
    ASSERT_NE(back, std::string::npos) << played.text;
    ASSERT_LT(give, back);
    // Its person's key is cleared before the computer's own.
    EXPECT_EQ(played.text.find(given + "{c2 ") + 1, give + 1) << played.text;
    EXPECT_NE(played.text.find("<Esc>", give), std::string::npos);

    const record::Record whole = record::parse_record(played.text);
    EXPECT_EQ(record::format_record(whole), played.text);
    // The change's answer is the one who then sits there typed.
    int given_line = 0;
    int back_line = 0;
    for (const record::Block& block : whole.blocks) {
      for (const Read& read : block.reads) {
        if (read.kind == Read::Kind::HANDS) {
          (read.hands.level ? given_line : back_line) = block.line;
          EXPECT_EQ(block.who, read.hands.level ? 2 : record::PERSON);
        }
      }
    }
    int computers = 0;
    for (const record::Block& block : whole.blocks) {
      if (block.who == 2) {
        ++computers;
        EXPECT_GE(block.line, given_line);
        EXPECT_LT(block.line, back_line);
      }
    }
    EXPECT_GE(computers, 2);
    const run::Checked checked = run::check_record(whole);
    EXPECT_EQ(checked.end, run::Replayed::FINISHED);
    EXPECT_TRUE(checked.state == played.state);
    for (int blocks = 0; blocks <= answers(played); ++blocks) {
      expect_resumes(played, blocks);
    }
  }
}

// A keyboard on a clock of its own, where F1 is typed at `f1_ms`. Waking,
// it sleeps a computer's pause whole unless F1 comes in it, and then up to
// the end of that slice, as the server's rooms do; otherwise a slice at a
// time, as the terminal does.
class ClockedKeyboard : public console::PassThrough {
 public:
  ClockedKeyboard(console::Platform& below, bool waking, long f1_ms)
      : PassThrough(below), waking_(waking), f1_ms_(f1_ms) {}
  std::optional<Key> poll_key() override {
    if (!f1_taken_ && now_ms_ >= f1_ms_) {
      f1_taken_ = true;
      return Key::F1;
    }
    return PassThrough::poll_key();
  }
  void sleep_ms(int milliseconds) override {
    ++sleeps_;
    now_ms_ += milliseconds;
    PassThrough::sleep_ms(milliseconds);
  }
  int pause_for_key(int milliseconds, int slice_ms) override {
    if (!waking_) {
      return Platform::pause_for_key(milliseconds, slice_ms);
    }
    long slept = milliseconds;
    if (!f1_taken_ && f1_ms_ <= now_ms_ + milliseconds) {
      const long slices = std::max(
          1L, (f1_ms_ - now_ms_ + slice_ms - 1) / static_cast<long>(slice_ms));
      slept = std::min(slept, slices * slice_ms);
    }
    sleep_ms(static_cast<int>(slept));
    return static_cast<int>(slept);
  }
  long now_ms() const { return now_ms_; }
  int sleeps() const { return sleeps_; }

 private:
  bool waking_;
  long f1_ms_;
  bool f1_taken_ = false;
  long now_ms_ = 0;
  int sleeps_ = 0;
};

// A keyboard woken by a key sleeps through a computer's pause at once, yet
// keeps the record the sliced one keeps: the looks it skipped count as
// made, F1 is found at the same look, and the record plays back.
TEST(RecordedGame, APauseWokenByAKeyKeepsTheRecordOfOneInSlices) {
  const run::Options options{.computers = 1, .pace_ms = 60};
  struct Run {
    std::string text;
    long ms = 0;
    int sleeps = 0;
  };
  const auto play_on = [&options](bool waking, long f1_ms) {
    test::ScriptedPlayer player;
    ClockedKeyboard keyboard(set_up(player), waking, f1_ms);
    Run run;
    record::Recorder recorder(
        keyboard, [&run](std::string_view lines) { run.text += lines; },
        run::header_for(options));
    console::Console con(recorder);
    game::Game game(con);
    player.watch(game.state);
    run::run_program(game, options);
    recorder.finish();
    run.ms = keyboard.now_ms();
    run.sleeps = keyboard.sleeps();
    return run;
  };
  // Never; in the first computer's first pause, on a slice's edge and
  // inside one; later in the game.
  for (const long f1_ms : {1L << 40, 10L, 50L, 61L, 3000L, 20000L}) {
    SCOPED_TRACE("F1 at " + std::to_string(f1_ms) + " ms");
    const Run sliced = play_on(false, f1_ms);
    const Run woken = play_on(true, f1_ms);
    EXPECT_EQ(woken.text, sliced.text);
    EXPECT_EQ(woken.ms, sliced.ms);
    EXPECT_LT(woken.sleeps, sliced.sleeps);
    EXPECT_EQ(run::check_record(record::parse_record(woken.text)).end,
              run::Replayed::FINISHED);
  }
}

// A record whose game goes another way on replay is refused at the answer
// where it does.
TEST(RecordedGame, AReplayThatGoesAnotherWayIsRefused) {
  const Played played = play({});
  const record::Record whole = record::parse_record(played.text);
  struct Case {
    const char* name;
    std::function<void(record::Record&)> edit;
    int block;  // whose line is named
    const char* says;
  };
  const Case cases[] = {
      {"a move not offered",
       [](record::Record& r) {
         // The first move: its row digit made 0, which is never offered.
         for (Read& read : r.blocks[4].reads) {
           if (read.kind == Read::Kind::KEY) {
             read.key = console::char_key('0');
             break;
           }
         }
       },
       // Taken as a line, it is found at the answers after it.
       -1, "another way"},
      {"another game", [](record::Record& r) { r.blocks[5].digest ^= 1U; }, 5,
       "not the record's"},
      {"a person's answer said to be a computer's",
       [](record::Record& r) { r.blocks[5].who = 2; }, 5, "not the computer's"},
      {"looks that were not made",
       [](record::Record& r) {
         r.blocks[4].reads.insert(
             r.blocks[4].reads.begin(),
             Read{.kind = Read::Kind::EMPTY_POLLS, .polls = 100000});
       },
       4, "looks at the keyboard"},
      {"no clock",
       [](record::Record& r) {
         r.blocks[0].reads.erase(r.blocks[0].reads.begin());
       },
       0, "another way"},
      {"an answer too many at the end",
       [](record::Record& r) { r.blocks.push_back(r.blocks.back()); }, -1,
       "ended before"},
      {"the last answer missing",
       [](record::Record& r) { r.blocks.pop_back(); }, -1, "after its end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    record::Record r = whole;
    c.edit(r);
    const record::Record bad = record::parse_record(record::format_record(r));
    const int line =
        c.block >= 0 ? bad.blocks[static_cast<std::size_t>(c.block)].line : -1;
    try {
      (void)run::check_record(bad);
      ADD_FAILURE() << "replayed";
    } catch (const record::RecordError& error) {
      if (line > 0) {
        EXPECT_EQ(error.line(), line) << error.what();
      }
      EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos)
          << error.what();
    }
  }
}

TEST(RecordedGame, WatchedAtAPace) {
  const Played played = play({});
  const record::Record whole = record::parse_record(played.text);
  {
    // To its end: the screens shown, the pauses and the pace taken.
    console::HeadlessPlatform screen;
    record::Replayer replayer(whole, screen, 100);
    console::Console con(replayer);
    game::Game game(con);
    run::run_program(game);
    replayer.check_ended();
    EXPECT_TRUE(game.state == played.state);
    EXPECT_GT(screen.presents(), 50);
    EXPECT_GT(screen.slept_ms(), 100L * 30);
  }
  {
    // A computer's kept keys come at the record's pace, as it typed them.
    const Played computer = play({.computers = 1, .pace_ms = 60});
    const record::Record kept = record::parse_record(computer.text);
    console::HeadlessPlatform screen;
    record::Replayer replayer(kept, screen, 0);
    console::Console con(replayer);
    game::Game game(con);
    run::run_program(game, run::options_of(kept.header));
    replayer.check_ended();
    EXPECT_TRUE(game.state == computer.state);
    long typed = 0;  // the computer's keys and its Enters
    for (const record::Block& block : kept.blocks) {
      for (const Read& read : block.reads) {
        for (const console::TypedLine& line : read.typed.lines) {
          typed += static_cast<long>(line.text.size()) + 1;
        }
      }
    }
    ASSERT_GT(typed, 20);
    EXPECT_GE(screen.slept_ms(), 60L * typed);
  }
  {
    // Ctrl-C stops it.
    console::HeadlessPlatform screen;
    screen.add_polled_keys({console::char_key('x'), console::char_key(3)});
    record::Replayer replayer(whole, screen, 100);
    console::Console con(replayer);
    game::Game game(con);
    try {
      run::run_program(game);
      ADD_FAILURE() << "not stopped";
    } catch (const record::ReplayOver& over) {
      EXPECT_TRUE(over.stopped());
    }
  }
  {
    // A game that had not ended: its record's end ends the replay.
    const record::Record part = record::parse_record(kept(played, 8));
    console::HeadlessPlatform screen;
    record::Replayer replayer(part, screen, 0);
    console::Console con(replayer);
    game::Game game(con);
    try {
      run::run_program(game);
      ADD_FAILURE() << "went on";
    } catch (const record::ReplayOver& over) {
      EXPECT_FALSE(over.stopped());
    }
  }
}

}  // namespace
