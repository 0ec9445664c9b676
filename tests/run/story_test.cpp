// The story of whole recorded games against what the game itself showed:
// the worth of every player at each move prompt, from the live game's own
// state, and the final table's figures from its screen.
#include "run/story.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "record/record.hpp"
#include "record/recording.hpp"
#include "run/kept_play.hpp"
#include "run/program.hpp"
#include "state/game.hpp"
#include "support/key_script.hpp"
#include "support/prompt.hpp"
#include "support/screen_expect.hpp"
#include "support/scripted_player.hpp"

namespace {

using Kind = run::TurningPoint::Kind;

// A player's shares at their prices and cash, from the state alone.
float worth_in(const game::GameState& state, int player) {
  // The shares are summed first, in company order, and the cash is added last. The story's worths
  // are compared with these for exact equality, and float rounding depends on the order of the
  // additions.
  float shares = 0.0f;
  for (int c = 1; c <= game::COMPANIES; ++c) {
    shares += state.holdings[c][player] * state.companies[c].share_price;
  }
  return state.players[player].cash + shares;
}

// The words of a text, one blank between each.
std::string words(std::string_view text) {
  // Blanks at the start are dropped because out is still empty, and a run of them in the middle
  // adds just one. At most one blank can be left at the end, so a single pop is enough: "  A   B
  // " becomes "A B".
  std::string out;
  for (const char ch : text) {
    if (ch != ' ') {
      out += ch;
    } else if (!out.empty() && out.back() != ' ') {
      out += ' ';
    }
  }
  if (!out.empty() && out.back() == ' ') {
    out.pop_back();
  }
  return out;
}

// Plays people's games, keeping the record and what the game showed.
class Witness : public test::ScriptedPlayer {
 public:
  // Within a game, player p at move k is at k * player_count + p - 1; with three players, player 1
  // at move 2 is at index 6.
  std::vector<std::vector<float>> seen;    // [game][move] worths, flattened
  std::vector<std::vector<float>> tables;  // [game] the final net worths

  // The final table is read while the question about another game is on the screen, before the
  // base class is asked for a key. Player p's row is 8 + p, and the net worth is the number after
  // the last dollar sign.
  console::Key wait_key() override {
    if (keys_left() == 0) {
      const auto line = test::prompt_line(last_screen(), last_cursor());
      if (line && line->prompt == test::Prompt::ANOTHER_GAME) {
        std::vector<float> table;
        for (int p = 1; p <= players; ++p) {
          const std::string row = test::row_text(last_screen(), 8 + p, 1, 40);
          table.push_back(
              std::strtof(row.c_str() + row.rfind('$') + 1, nullptr));
        }
        tables.push_back(table);
      }
    }
    return ScriptedPlayer::wait_key();
  }
  // The present(frame) hook: every announcement the screens showed, as
  // "game/move: ..." in the story's words.
  void present(const console::Frame& frame) override {
    // Frames shown before watch_state has been called are passed on but not searched, since the
    // move number comes from the live state.
    ScriptedPlayer::present(frame);
    if (state_ == nullptr) {
      return;
    }
    std::string text;
    for (int row = 1; row <= 25; ++row) {
      text += test::row_text(last_screen(), row, 1, 40);
    }
    // The banners break their lines between words.
    text = words(text);
    // Builds the same string as the test makes from a turning point, such as "0/12: ALTAIR into
    // BETELGEUSE": the game counted from 0, the move count, and the first word of each company's
    // name. A change of form here has to be made there too.
    const auto told = [&](int company, const std::string& news) {
      const std::string_view name =
          game::COMPANY_NAMES[static_cast<std::size_t>(company)];
      return std::to_string(standings) + "/" +
             std::to_string(state_->move_count) + ": " +
             std::string(name.substr(0, name.find(' '))) + news;
    };
    // The names go through words() like the screen text, so that spacing cannot hide a match. The
    // search uses the full names; the shorter form is only for the entry.
    for (int c = 1; c <= game::COMPANIES; ++c) {
      const std::string name =
          words(game::COMPANY_NAMES[static_cast<std::size_t>(c)]);
      if (text.find("IT'S NAME IS " + name) != std::string::npos) {
        announced.insert(told(c, " founded"));
      }
      if (text.find("THE STOCK OF " + name + " HAS SPLIT") !=
          std::string::npos) {
        announced.insert(told(c, " split"));
      }
      for (int d = 1; d <= game::COMPANIES; ++d) {
        const std::string into =
            words(game::COMPANY_NAMES[static_cast<std::size_t>(d)]);
        if (text.find(name + " HAS JUST BEEN MERGED INTO " + into) !=
            std::string::npos) {
          announced.insert(
              told(c, " into " + std::string(into.substr(0, into.find(' ')))));
        }
      }
    }
  }
  // Keeps a pointer without owning the state. In play() it points into a local Game, so once
  // play() has returned only the collected worths, tables and announcements may be used.
  void watch_state(const game::GameState& state) {
    watch(state);
    state_ = &state;
  }
  // A set, because an announcement that stays on the screen over several frames must count once.
  std::set<std::string> announced;
  int players = 2;

 private:
  const game::GameState* state_ = nullptr;
};

// Outlives the run it describes: the recorder appends to text while the game is played, and the
// test reads both members afterwards.
struct Played {
  std::string text;
  Witness witness;
};

// Each move the first candidate, each offer a few shares: mergers and
// splits come by themselves over 48 moves.
void play(Played& played, int players, console::TimeOfDay clock, int games) {
  // The console talks to the recorder and the recorder to the witness, so one run yields both the
  // record and the independent observations it is compared with.
  Witness& witness = played.witness;
  witness.players = players;
  witness.set_time(clock);
  witness.add_keys(test::keys(std::to_string(players) + "\r"));
  // One "Y" fewer than the games wanted, since the first game starts without being asked for.
  for (int g = 1; g < games; ++g) {
    witness.another_game.push_back("Y");
  }
  record::Recorder recorder(
      witness, [&played](std::string_view lines) { played.text += lines; },
      run::header_for(run::Options()));
  console::Console con(recorder);
  game::Game game(con);
  // Has to come before run_program, or the announcements would go unnoticed.
  witness.watch_state(game.state);
  // Stores the worths at the move prompt, before the move is answered, so entry k is the standing
  // before move k. The vectors grow as games and moves come up: with three players, move 2 needs
  // room for 9 values.
  witness.move = [&witness, &game](const game::GameState& state) {
    if (witness.seen.size() < static_cast<std::size_t>(witness.standings) + 1) {
      witness.seen.resize(static_cast<std::size_t>(witness.standings) + 1);
    }
    auto& worths = witness.seen[static_cast<std::size_t>(witness.standings)];
    worths.resize(static_cast<std::size_t>(state.move_count + 1) *
                  static_cast<std::size_t>(state.player_count));
    for (int p = 1; p <= state.player_count; ++p) {
      worths[static_cast<std::size_t>(state.move_count * state.player_count +
                                      p - 1)] = worth_in(game.state, p);
    }
    return test::ScriptedPlayer::first_candidate(state);
  };
  // What the dearest company allows, so that no offer is refused.
  witness.purchase = [](const game::GameState& state) -> std::string {
    // Only companies with a size above zero count. Every third move asks for four shares, the
    // others for one, and the answer is empty if the cash falls short: at a dearest price of 500,
    // four shares need 2000.
    float dearest = 0.0f;
    for (int c = 1; c <= game::COMPANIES; ++c) {
      if (state.companies[c].size > 0) {
        dearest = std::max(dearest, state.companies[c].share_price);
      }
    }
    const float cash = state.players[state.current_player].cash;
    const int shares = state.move_count % 3 == 0 ? 4 : 1;
    return cash >= static_cast<float>(shares) * dearest ? std::to_string(shares)
                                                        : "";
  };
  run::run_program(game);
  // The record is finished here because the caller parses played.text as soon as play() returns.
  recorder.finish();
}

struct Case {
  int players;
  console::TimeOfDay clock;
  int games;
};

class Story : public ::testing::TestWithParam<Case> {};

// Compares two accounts of the same games: the story rebuilt from the record text alone, and what
// the witness saw in the live state and on the screen.
TEST_P(Story, GivesTheWorthTheGameHadAtEveryMoveAndItsFinalTable) {
  const Case c = GetParam();
  Played played;
  play(played, c.players, c.clock, c.games);
  const std::vector<run::GameStory> stories =
      run::story_of(record::parse_record(played.text));

  // These sizes are asserted, not just expected, because the loops below index by them. There are
  // 49 worths for 48 moves: one before each move and one for the end of the game.
  ASSERT_EQ(stories.size(), static_cast<std::size_t>(c.games));
  bool merged = false;
  bool split = false;
  for (std::size_t g = 0; g < stories.size(); ++g) {
    const run::GameStory& story = stories[g];
    ASSERT_TRUE(story.finished);
    ASSERT_EQ(story.player_count, c.players);
    ASSERT_EQ(story.moves(), 48);
    ASSERT_EQ(story.worth.size(), 49U);
    const std::vector<float>& seen = played.witness.seen[g];
    for (int k = 0; k < story.moves(); ++k) {
      for (int p = 1; p <= c.players; ++p) {
        EXPECT_EQ(story.worth[static_cast<std::size_t>(k)][p],
                  seen[static_cast<std::size_t>(k * c.players + p - 1)])
            << "game " << g << ", move " << k << ", player " << p;
      }
      // Turns go round in order from whoever began: if player 3 of 4 starts, move 1 is player 4's
      // and move 2 is (3 - 1 + 2) % 4 + 1 = 1.
      EXPECT_EQ(story.movers[static_cast<std::size_t>(k)],
                (story.movers[0] - 1 + k) % c.players + 1);
    }
    // The table prints seven digits.
    for (int p = 1; p <= c.players; ++p) {
      const float shown =
          played.witness.tables[g][static_cast<std::size_t>(p) - 1];
      // The tolerance grows with the amount to allow for the digits the table drops: about 0.056
      // at 6000 and about 1.28 at 1234567.
      EXPECT_NEAR(story.worth.back()[p], shown, 1e-6f * shown + 0.05f)
          << "game " << g << ", player " << p;
    }
    // Several turning points may fall on one move, so the moves may repeat but not go back.
    int previous = 0;
    for (const run::TurningPoint& point : story.turning_points) {
      EXPECT_GE(point.move, previous);
      previous = point.move;
      EXPECT_EQ(point.player,
                story.movers[static_cast<std::size_t>(point.move)]);
      merged = merged || point.kind == Kind::MERGED;
      split = split || point.kind == Kind::SPLIT;
    }
  }
  // Each founding, merger and split is one the game announced.
  std::set<std::string> told;
  // Kinds other than these three are left out, as the witness gathers no announcements for them.
  for (std::size_t g = 0; g < stories.size(); ++g) {
    for (const run::TurningPoint& point : stories[g].turning_points) {
      const std::string at =
          std::to_string(g) + "/" + std::to_string(point.move) + ": ";
      const auto word = [](int company) {
        const std::string_view name =
            game::COMPANY_NAMES[static_cast<std::size_t>(company)];
        return std::string(name.substr(0, name.find(' ')));
      };
      if (point.kind == Kind::FOUNDED) {
        told.insert(at + word(point.company) + " founded");
      } else if (point.kind == Kind::SPLIT) {
        told.insert(at + word(point.company) + " split");
      } else if (point.kind == Kind::MERGED) {
        told.insert(at + word(point.company) + " into " + word(point.into));
      }
    }
  }
  // Equality works both ways: an event the story invents fails as surely as one it misses.
  EXPECT_EQ(told, played.witness.announced);
  // The games chosen show both.
  EXPECT_TRUE(merged);
  // Without these two checks the comparison could pass on games with no merger or split at all. A
  // new clock or another way of playing has to keep both in every case.
  EXPECT_TRUE(split);
}

// The clocks choose the games: by the minutes-times-seconds rule for seeding they give 1904, 11
// and 16.
INSTANTIATE_TEST_SUITE_P(Games,
                         Story,
                         ::testing::Values(Case{2, {12, 34, 56, 0}, 1},
                                           Case{3, {10, 1, 11, 0}, 1},
                                           Case{4, {10, 1, 16, 0}, 2}),
                         [](const auto& info) {
                           // GoogleTest needs distinct names made of letters, digits and
                           // underscores, so two cases with the same players and games would
                           // clash.
                           return std::to_string(info.param.players) +
                                  "players" + std::to_string(info.param.games) +
                                  "games";
                         });

}  // namespace
