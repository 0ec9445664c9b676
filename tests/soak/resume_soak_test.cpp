// Games killed with SIGKILL at random points while they keep their record
// in a file, each resumed from what the file kept and played on with the
// same keys: every call the game makes after the resume (its frames, its
// pauses, its reads), the rest of its record and its final state are those
// of the same game played without the kill.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/fatal.hpp"
#include "console/headless.hpp"
#include "record/record.hpp"
#include "record/recording.hpp"
#include "record/store.hpp"
#include "run/kept_play.hpp"
#include "run/program.hpp"
#include "state/game.hpp"
#include "support/dice.hpp"
#include "support/platform_trace.hpp"
#include "support/scripted_player.hpp"
#include "terminal/kept_games.hpp"

namespace {

namespace fs = std::filesystem;
using console::Key;

constexpr int SHARDS = 4;
constexpr int GAMES_PER_SHARD = 25;

// Finds F1 at a look now and then: keys typed during a pause or a
// computer's turn.
class RandomLooks : public console::PassThrough {
 public:
  RandomLooks(console::Platform& below, test::Dice& dice)
      : PassThrough(below), dice_(dice) {}
  std::optional<Key> poll_key() override {
    if (dice_.below(400) == 0) {
      return Key::F1;
    }
    return PassThrough::poll_key();
  }

 private:
  test::Dice& dice_;
};

// Ends the process with SIGKILL at its n-th call of the platform.
class KillAt : public console::PassThrough {
 public:
  KillAt(console::Platform& below, long at) : PassThrough(below), at_(at) {}
  void present(const console::Frame& frame) override {
    count();
    PassThrough::present(frame);
  }
  Key wait_key() override {
    count();
    return PassThrough::wait_key();
  }
  std::optional<Key> poll_key() override {
    count();
    return PassThrough::poll_key();
  }
  console::TimeOfDay time_of_day() override {
    count();
    return PassThrough::time_of_day();
  }
  void sleep_ms(int milliseconds) override {
    count();
    PassThrough::sleep_ms(milliseconds);
  }
  void beep() override {
    count();
    PassThrough::beep();
  }
  void answer_accepted(const console::Frame& frame) override {
    count();
    PassThrough::answer_accepted(frame);
  }
  long calls() const { return calls_; }

 private:
  void count() {
    if (++calls_ == at_) {
      raise(SIGKILL);
    }
  }
  long at_;
  long calls_ = 0;
};

// One game's people and keyboard, made alike from their seed every time.
struct Table {
  explicit Table(std::uint64_t seed) : dice(seed), looks(player, dice) {
    options.computers = dice.percent(40) ? 1 + dice.below(2) : 0;
    options.pace_ms = dice.percent(50) ? 0 : 40;
    player.set_time({static_cast<int>(dice.below(24)),
                     static_cast<int>(dice.below(60)),
                     static_cast<int>(dice.below(60)), 0});
    player.add_keys(test::keys(std::to_string(2 + dice.below(3)) + "\r"));
    player.names = {"ANN", "BOB", "C<Left>Y", "DI"};
    for (int i = 0; i < 200; ++i) {
      player.maxima.push_back(i == 0 ? std::to_string(4 + dice.below(12))
                                     : "0");
    }
    if (dice.percent(20)) {
      player.another_game = {"Y"};
    }
    player.move = [this](const game::GameState& s) {
      std::string keys = first_move_done ? "" : "<F1>";
      first_move_done = true;
      if (dice.percent(10)) {
        keys += dice.percent(50) ? "M\r" : "0Z\r";  // asked again
      }
      const game::Square square =
          s.candidates[1 + dice.below(std::max(1, s.candidate_count))];
      return keys + std::string{static_cast<char>('0' + square.row),
                                static_cast<char>('A' + square.column - 1)};
    };
    player.purchase = [this](const game::GameState&) {
      static const char* const ANSWERS[] = {"", "1", "2", "X", "-1", "100000"};
      return std::string(dice.pick(ANSWERS));
    };
  }
  test::Dice dice;
  test::ScriptedPlayer player;
  RandomLooks looks;
  run::Options options;
  bool first_move_done = false;
};

struct Reference {
  std::vector<test::PlatformCall> calls;
  std::string text;
  game::GameState state;
  long platform_calls = 0;
};

// Plays the game of a seed, its record going to the sink; the process is
// killed at the kill_at-th call (never when 0).
template <typename Sink>
Reference play(std::uint64_t seed, long kill_at, Sink sink) {
  Table table(seed);
  KillAt killer(table.looks, kill_at);
  test::PlatformTracer tracer(killer);
  Reference result;
  const record::Header header = run::header_for(table.options);
  record::Recorder recorder(
      tracer,
      [&result, &sink](std::string_view lines) {
        result.text += lines;
        sink(lines);
      },
      header);
  console::Console con(recorder);
  game::Game game(con);
  table.player.watch(game.state);
  run::run_program(game, table.options);
  recorder.finish();
  result.calls = std::move(tracer.calls);
  result.state = game.state;
  result.platform_calls = killer.calls();
  return result;
}

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// The game of a seed, killed at a random call while it keeps its record in
// a file, then resumed from the file: as if nothing had happened.
void kill_and_resume(std::uint64_t seed, const fs::path& folder) {
  SCOPED_TRACE("seed " + std::to_string(seed));
  const Reference reference = play(seed, 0, [](std::string_view) {});
  test::Dice dice(seed ^ 0x5eedU);
  const long kill_at =
      1 + dice.below(static_cast<int>(reference.platform_calls));
  const fs::path file = folder / ("game-" + std::to_string(seed) + ".rec");
  fs::remove(file);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    try {
      std::optional<record::FileStore> out;
      play(seed, kill_at, [&out, &file](std::string_view lines) {
        if (!out) {
          out.emplace(record::FileStore::create(file));
        }
        out->append(lines);
      });
    } catch (...) {
      _exit(3);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
      << "the game was not killed: status " << status;

  // What the file kept is the record up to an answer, exactly.
  const std::string kept = read_file(file);
  ASSERT_TRUE(reference.text.starts_with(kept)) << kept;
  ASSERT_TRUE(kept.empty() || kept.back() == '\n');
  if (kept.empty()) {
    return;  // killed before the header went out: nothing to go on with
  }
  const record::Record record = record::parse_record(kept);
  const int answers = static_cast<int>(record.blocks.size());
  const run::Checked checked = run::check_record(record);

  test::TraceFollower follower(reference.calls, answers);
  record::FileStore out = record::FileStore::open(file);
  run::KeptPlay kept_play(
      follower, [&out](std::string_view lines) { out.append(lines); }, record);
  console::Console con(kept_play.platform());
  game::Game game(con);
  try {
    run::run_program(game, kept_play.options());
  } catch (const std::exception& error) {
    FAIL() << "resumed after answer " << answers << ": " << error.what();
  }
  if (!record.finished) {
    kept_play.finish();
    // A finished game's record is replayed to its end, and nothing more.
    EXPECT_TRUE(follower.used_up());
  }
  // Checked alone, the kept record ends where the resumed game went on.
  EXPECT_EQ(checked.end == run::Replayed::FINISHED, record.finished);
  EXPECT_TRUE(game.state == reference.state);
  EXPECT_EQ(read_file(file), reference.text);
  fs::remove(file);
}

class KilledGames : public ::testing::TestWithParam<int> {};

TEST_P(KilledGames, GoOnAsIfNothingHappened) {
  std::string pattern =
      (fs::temp_directory_path() / "novaroute-kill-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path folder = pattern;
  for (int g = 0; g < GAMES_PER_SHARD; ++g) {
    kill_and_resume(static_cast<std::uint64_t>(GetParam() * 1000 + g + 1),
                    folder);
  }
  fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Shards, KilledGames, ::testing::Range(0, SHARDS));

}  // namespace
