// Games kept by the builds of before go on here: records of formats 1 and 2,
// made by the first build that kept games and by the last one of format 2
// (tests/record/kept/README.md says how), with people and with computers.
// Each was cut in the middle of its game; it resumes, plays on to its end,
// and the record it grew into plays back into the same game.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "console/console.hpp"
#include "record/record.hpp"
#include "record/recording.hpp"
#include "run/kept_play.hpp"
#include "run/program.hpp"
#include "state/game.hpp"
#include "support/scripted_player.hpp"

namespace {

std::string kept(const std::string& name) {
  std::ifstream in(std::string(NOVAROUTE_KEPT_RECORDS) + "/" + name,
                   std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (text.str().empty()) {
    throw std::runtime_error("no kept record " + name);
  }
  return text.str();
}

TEST(EarlierRecords, ResumeAndPlayOnToTheEnd) {
  struct Case {
    const char* file;
    int format;
    int computers;
  };
  const Case cases[] = {
      {"format1-people.rec", 1, 0},
      {"format1-computers.rec", 1, 2},
      {"format2-people.rec", 2, 0},
      {"format2-hard.rec", 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string text = kept(c.file);
    const record::Record record = record::parse_record(text);
    EXPECT_EQ(record.header.format, c.format);
    EXPECT_EQ(record.header.computers, c.computers);
    // Made with the screens of version 1, which a mend of row 21 in the
    // purchase has changed since: the keys alone decide the game.
    EXPECT_TRUE(record::screens_set_aside(record));
    EXPECT_EQ(run::check_record(record).end, run::Replayed::AT_ITS_END);

    test::ScriptedPlayer player;
    std::string more;
    record::Recorder recorder(
        player, [&more](std::string_view lines) { more += lines; }, record);
    record::Replayer replayer(record, recorder);
    console::Console con(replayer);
    game::Game game(con);
    player.watch(game.state);
    try {
      run::run_program(game, run::options_of(record.header));
    } catch (const std::exception& error) {
      ADD_FAILURE() << error.what();
      continue;
    }
    recorder.finish();
    EXPECT_GE(game.state.move_count, 48);

    // It goes on in lines of this format, the computers' keys kept.
    EXPECT_NE(more.find(" a p "), std::string::npos);
    EXPECT_EQ(more.find(" a c") != std::string::npos, c.computers > 0);
    const run::Checked whole =
        run::check_record(record::parse_record(text + more));
    EXPECT_EQ(whole.end, run::Replayed::FINISHED);
    EXPECT_TRUE(whole.state == game.state);
  }
}

// The screens' digests of a record of before are its check while the
// screens are the ones it was made with; once they are not, they are set
// aside with one line, and its keys still decide the game.
TEST(EarlierRecords, ScreensCheckedWhileTheyAreTheSame) {
  record::Record record = record::parse_record(kept("format2-people.rec"));
  // This game never shows a screen changed since version 1: as if it had
  // been kept with today's.
  record.header.rules = record::SCREENS_VERSION;
  ASSERT_EQ(run::check_record(record).end, run::Replayed::AT_ITS_END);
  record.blocks[20].digest ^= 1U;
  const int line = record.blocks[20].line;
  try {
    (void)run::check_record(record);
    ADD_FAILURE() << "replayed";
  } catch (const record::RecordError& error) {
    EXPECT_EQ(error.line(), line);
    EXPECT_NE(std::string(error.what()).find("screen differs"),
              std::string::npos);
  }

  record.header.rules = record::SCREENS_VERSION + 1;
  const auto said = record::screens_set_aside(record);
  ASSERT_TRUE(said);
  EXPECT_TRUE(said->starts_with("line 7: "));
  EXPECT_NE(said->find("set aside"), std::string::npos);
  EXPECT_EQ(run::check_record(record).end, run::Replayed::AT_ITS_END);

  // Keys that lead elsewhere are still found: here the looks of a pause.
  record.blocks[20].reads.insert(
      record.blocks[20].reads.begin(),
      record::Read{.kind = record::Read::Kind::EMPTY_POLLS, .polls = 100000});
  EXPECT_THROW((void)run::check_record(record), record::RecordError);
}

}  // namespace
