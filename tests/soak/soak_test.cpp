// A thousand whole games, headless, with random answers at every prompt:
// moves among the candidates and wrong ones, the M, S and T commands,
// purchases and sales (too dear and too large ones among them), names with
// control codes, editing keys and F1 dialogues. Half of the games raise the
// maximum so far that they only end when the galaxy has no square left to
// offer. Every run must end by the game's own end, with the state whole at
// every key wait, and the computer player's answer at every move and
// purchase prompt must be one the game takes. No frame may show anything on
// row 25, which a terminal of 24 lines leaves out.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "console/fatal.hpp"
#include "console/headless.hpp"
#include "game_audit.hpp"
#include "rules/strategy/computer.hpp"
#include "rules/strategy/easy.hpp"
#include "rules/strategy/hard.hpp"
#include "run/program.hpp"
#include "state/game.hpp"
#include "support/answer_judge.hpp"
#include "support/dice.hpp"
#include "support/key_script.hpp"
#include "support/prompt.hpp"
#include "terminal/layout.hpp"

namespace {

constexpr int SHARDS = 8;
constexpr int GAMES_PER_SHARD = 125;
// A run that asks for this many keys has lost its way.
constexpr int KEY_LIMIT = 400000;

using test::Dice;

// Whether any empty square could still be offered: while a company is out
// of play every empty square can; then only those that touch a company or
// touch nothing but empty space and the border.
bool any_square_offerable(const game::GameState& state) {
  bool company_free = false;
  for (int c = 1; c <= game::COMPANIES; ++c) {
    company_free = company_free || state.companies[c].size == 0;
  }
  for (int row = 1; row <= game::MAP_ROWS; ++row) {
    for (int column = 1; column <= game::MAP_COLUMNS; ++column) {
      if (state.map.at(row, column) != game::CellCode::EMPTY_SPACE) {
        continue;
      }
      if (company_free) {
        return true;
      }
      bool company = false;
      bool blocked = false;
      for (game::CellCode code : game::sides_of(state.map, {row, column})) {
        company = company || game::is_company(code);
        blocked = blocked || code == game::CellCode::OUTPOST ||
                  code == game::CellCode::STAR;
      }
      if (company || !blocked) {
        return true;
      }
    }
  }
  return false;
}

struct ShardTally {
  int games = 0;
  int raised_games = 0;
  int galaxy_full = 0;
  int dialogues = 0;
  int purchases = 0;
  int sales = 0;
};

// Answers every prompt from what the screen asks and what the state holds.
class SoakPlayer : public console::HeadlessPlatform {
 public:
  SoakPlayer(Dice& dice, ShardTally& tally, int games_wanted, int first_game)
      : dice_(dice),
        tally_(tally),
        games_left_(games_wanted),
        game_number_(first_game) {}

  void watch(const game::GameState& state) { state_ = &state; }

  console::Key wait_key() override {
    if (++keys_asked_ > KEY_LIMIT) {
      fail("the run never ends");
    }
    // The rules finish a move before it is shown, so the state is whole
    // at every wait, an F1 dialogue in a merger's pause included.
    const std::string broken =
        audit_.check(*state_, last_screen(), last_cursor());
    if (!broken.empty()) {
      fail(broken);
    }
    if (keys_left() == 0) {
      answer();
    }
    return HeadlessPlatform::wait_key();
  }

  void present(const console::Frame& frame) override {
    HeadlessPlatform::present(frame);
    if (terminal::last_row_in_use(frame.screen, frame.cursor)) {
      fail("row 25 shows something");
    }
  }

  bool finished() const { return finished_; }
  void mark_finished() { finished_ = true; }
  int games_played() const { return games_played_; }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    std::string report = what + "\n";
    for (int row = 1; row <= console::SCREEN_ROWS; ++row) {
      report += soak::row_bytes(last_screen(), row) + "|\n";
    }
    report += "last answers:\n";
    for (const std::string& line : history_) {
      report += "  " + line + "\n";
    }
    throw std::runtime_error(report);
  }

  // The row text before the cursor, for a report.
  std::string before_cursor() const {
    const console::CursorState& cursor = last_cursor();
    return soak::row_bytes(last_screen(), cursor.row, 1, cursor.column - 1);
  }

  void type(const std::string& prompt, std::string answer) {
    history_.push_back(prompt + " <- " + answer);
    if (history_.size() > 40) {
      history_.pop_front();
    }
    // Now and then reach the answer by editing, or press F1 on the way.
    switch (dice_.below(40)) {
      case 0:
        answer = "Q<BS>" + answer;
        break;
      case 1:
        answer = "WRONG ANSWER<Esc>" + answer;
        break;
      case 2:
        answer += "XY<Left><Left><C-End>";
        break;
      case 3:
        answer = "<Home><Up>" + answer + "<End>";
        break;
      case 4:
        answer = dice_.percent(50) ? "<F1>" + answer : answer + "<F1>";
        break;
      case 5:
        add_polled_keys({console::Key::F1});  // served at the next boundary
        break;
      default:
        break;
    }
    add_keys(test::keys(answer + "\r"));
  }

  void answer() {
    const std::optional<test::Prompt> prompt =
        test::unanswered(test::prompt_line(last_screen(), last_cursor()));
    if (!prompt) {
      fail("no answer for the prompt \"" + before_cursor() + "\"");
    }
    switch (*prompt) {
      case test::Prompt::PLAYERS: {
        static const char* const WRONG[] = {"0", "1", "5", "2.5",
                                            "",  "X", "3X"};
        type("players", dice_.percent(85) ? std::to_string(2 + dice_.below(3))
                                          : dice_.pick(WRONG));
        break;
      }
      case test::Prompt::NAME:
        name();
        break;
      case test::Prompt::MOVE:
        move();
        break;
      case test::Prompt::MAXIMUM:
        new_maximum();
        break;
      case test::Prompt::ANOTHER_GAME:
        another_game();
        break;
      case test::Prompt::PURCHASE:
        purchase();
        break;
    }
  }

  void name() {
    if (new_game_pending_) {
      start_game();
    }
    static const char* const NAMES[] = {
        "ANN",       "BOB",         "MIRTA",        "MIRTABELLE",    "MIRANDA",
        "EDMUNDSON", "CHRISTOPHER", "\"SMITH, J\"", "<#7><#1><#4>X", "",
        "A,B",       "lower",       "<#200><#15>Z"};
    type("name", dice_.pick(NAMES));
  }

  // A new game is known by its first name prompt.
  void start_game() {
    new_game_pending_ = false;
    raised_ = game_number_ % 2 == 1;
    first_move_ = true;
    empty_at_start_ = 0;
    for (int row = 1; row <= game::MAP_ROWS; ++row) {
      for (int column = 1; column <= game::MAP_COLUMNS; ++column) {
        empty_at_start_ +=
            state_->map.at(row, column) == game::CellCode::EMPTY_SPACE ? 1 : 0;
      }
    }
  }

  // What a computer player of every level would answer at this prompt, in
  // this random state, must be taken at the first try. The hard level looks
  // at one sample only: a longer search changes which answer, not what an
  // answer can be.
  void judge_computer(bool at_move) {
    const game::GameState& s = *state_;
    strategy::EasyPlayer easy(dice_.next());
    strategy::ComputerPlayer normal(dice_.next());
    strategy::HardPlayer hard(dice_.next(), 1);
    for (strategy::Strategy* computer :
         std::initializer_list<strategy::Strategy*>{&easy, &normal, &hard}) {
      const std::string refused =
          at_move ? test::move_refusal(s, computer->move_answer(s))
                  : test::purchase_refusal(s, computer->purchase_answers(s));
      if (!refused.empty()) {
        fail("the " + std::string(computer->name()) +
             " computer's answer here: " + refused);
      }
    }
  }

  void move() {
    judge_computer(true);
    const game::GameState& s = *state_;
    if (s.candidate_count < 1 || s.candidate_count > game::CANDIDATES) {
      fail("a move is asked with " + std::to_string(s.candidate_count) +
           " candidates");
    }
    for (int k = 1; k <= s.candidate_count; ++k) {
      const game::Square square = s.candidates[k];
      if (square.row < 1 || square.row > game::MAP_ROWS || square.column < 1 ||
          square.column > game::MAP_COLUMNS ||
          s.map.at(square.row, square.column) != game::CellCode::EMPTY_SPACE) {
        fail("candidate " + std::to_string(k) + " is not an empty square");
      }
      for (int j = 1; j < k; ++j) {
        if (s.candidates[j] == square) {
          fail("a candidate is offered twice");
        }
      }
    }

    std::string answer;
    // The maximum is set at the first move of a game, since a raised
    // maximum carries over to the next game of the run.
    if (first_move_) {
      first_move_ = false;
      const bool wanted = raised_ ? s.max_moves < 500 : s.max_moves != 48;
      if (wanted) {
        answer = "<F1>";
        forced_maximum_ =
            raised_ ? std::to_string(500 + dice_.below(32000)) : "48";
      }
    }
    const int roll = dice_.below(100);
    if (roll < 78) {
      const game::Square square =
          s.candidates[1 + dice_.below(s.candidate_count)];
      const char row = static_cast<char>('0' + square.row);
      const char letter = static_cast<char>((dice_.percent(30) ? 'a' : 'A') +
                                            square.column - 1);
      static const char* const BETWEEN[] = {"", "", "", " ", "-", "7"};
      answer += std::string(1, row) + dice_.pick(BETWEEN) + letter;
    } else if (roll < 88) {
      static const char* const WRONG[] = {"",  "C3", "5", "0A",  "9Z",
                                          "X", "3",  "?", "1L ", "\"\""};
      answer += dice_.pick(WRONG);
    } else {
      static const char* const COMMANDS[] = {"M", "m",   "MAP", "S",
                                             "s", "STK", "T",   "t"};
      answer += dice_.pick(COMMANDS);
    }
    type("move", answer);
  }

  static float number_after(const std::string& text, std::string_view label) {
    const std::size_t at = text.find(label);
    if (at == std::string::npos) {
      return -1.0f;
    }
    return std::strtof(text.c_str() + at + label.size(), nullptr);
  }

  void purchase() {
    judge_computer(false);
    const int row = last_cursor().row;
    std::string lines;
    for (int r = std::max(1, row - 1); r <= row; ++r) {
      lines += soak::row_bytes(last_screen(), r);
    }
    const float max_shares = number_after(lines, "MAX=");
    const float owned = number_after(lines, "OWN");
    const int roll = dice_.below(100);
    std::string answer;
    if (roll < 30) {
      answer = "";
    } else if (roll < 55 && max_shares >= 1.0f) {
      const int most =
          max_shares > 1000.0f ? 1000 : static_cast<int>(max_shares);
      answer = std::to_string(1 + dice_.below(most));
      ++tally_.purchases;
    } else if (roll < 68 && owned >= 1.0f) {
      const int most = owned > 1000.0f ? 1000 : static_cast<int>(owned);
      answer = "-" + std::to_string(1 + dice_.below(most));
      ++tally_.sales;
    } else if (roll < 72 && max_shares >= 0.0f && max_shares < 1.0e6f) {
      answer = std::to_string(static_cast<long>(max_shares) + 1);  // too dear
    } else if (roll < 76 && owned >= 0.0f && owned < 1.0e6f) {
      answer = "-" + std::to_string(static_cast<long>(owned) + 1);  // too many
    } else {
      static const char* const OTHER[] = {
          "M",   "S",    "T",     "m",  "s",   "t",    "0.5",  "-0.5",
          "2.5", "1E99", "-1E99", "1X", "MAP", "&H10", " 1 2", "-"};
      answer = dice_.pick(OTHER);
    }
    type("purchase", answer);
  }

  void new_maximum() {
    ++tally_.dialogues;
    if (!forced_maximum_.empty()) {
      type("maximum", forced_maximum_);
      forced_maximum_.clear();
      return;
    }
    // A raised game keeps its maximum high; the others may move it a little.
    static const char* const KEEP[] = {"", "0", "40000", "-40000"};
    if (raised_ || dice_.percent(60)) {
      type("maximum", dice_.pick(KEEP));
    } else {
      type("maximum", std::to_string(state_->move_count + 1 + dice_.below(30)));
    }
  }

  void another_game() {
    const game::GameState& s = *state_;
    if (!new_game_pending_) {
      end_of_game(s);
    }
    new_game_pending_ = true;
    ++game_number_;
    if (--games_left_ > 0) {
      static const char* const YES[] = {"Y", "YES", "Yes", "Y\"\""};
      type("again", dice_.pick(YES));
    } else {
      static const char* const NO[] = {"N", "", "y", "NO", "n"};
      type("again", dice_.pick(NO));
    }
  }

  void end_of_game(const game::GameState& s) {
    ++games_played_;
    ++tally_.games;
    const bool full = s.candidate_count == 0;
    if (full) {
      ++tally_.galaxy_full;
      if (any_square_offerable(s)) {
        fail("the game ended though a square could still be offered");
      }
    } else if (s.move_count < s.max_moves) {
      fail("the game ended at move " + std::to_string(s.move_count) +
           " before its maximum " + std::to_string(s.max_moves));
    }
    if (raised_) {
      ++tally_.raised_games;
      if (!full) {
        fail("a game with a raised maximum ended before the galaxy was full");
      }
    }
    if (s.move_count > empty_at_start_) {
      fail("more turns than empty squares");
    }
  }

  Dice& dice_;
  ShardTally& tally_;
  const game::GameState* state_ = nullptr;
  soak::GameAudit audit_;
  std::deque<std::string> history_;
  int keys_asked_ = 0;
  int games_left_;
  int game_number_;
  int games_played_ = 0;
  bool new_game_pending_ = true;
  bool raised_ = false;
  bool first_move_ = false;
  int empty_at_start_ = 0;
  std::string forced_maximum_;
  bool finished_ = false;
};

class Soak : public ::testing::TestWithParam<int> {};

TEST_P(Soak, RandomGamesFinishWithTheStateWhole) {
  const int shard = GetParam();
  Dice dice(0x5EED0000u + static_cast<std::uint64_t>(shard));
  ShardTally tally;
  int run = 0;
  while (tally.games < GAMES_PER_SHARD) {
    ++run;
    const int games = 1 + dice.below(3);
    SoakPlayer player(dice, tally, games, tally.games);
    player.set_time(
        {dice.below(24), dice.below(60), dice.below(60), dice.below(100)});
    console::Console con(player);
    game::Game game(con);
    player.watch(game.state);
    try {
      run::run_program(game);
      player.mark_finished();
    } catch (const std::exception& error) {
      FAIL() << "shard " << shard << ", run " << run << ": " << error.what();
    }
    ASSERT_TRUE(player.finished());
    ASSERT_EQ(player.games_played(), games)
        << "shard " << shard << ", run " << run;
  }
  // The answers must really have reached what they are meant to test.
  EXPECT_GE(tally.raised_games, GAMES_PER_SHARD / 2 - 5);
  EXPECT_GE(tally.galaxy_full, tally.raised_games);
  EXPECT_GT(tally.dialogues, 0);
  EXPECT_GT(tally.purchases, 0);
  EXPECT_GT(tally.sales, 0);
  std::printf(
      "shard %d: %d games in %d runs, %d raised, %d with a full galaxy,"
      " %d dialogues, %d purchases, %d sales\n",
      shard, tally.games, run, tally.raised_games, tally.galaxy_full,
      tally.dialogues, tally.purchases, tally.sales);
}

INSTANTIATE_TEST_SUITE_P(Shards, Soak, ::testing::Range(0, SHARDS));

}  // namespace
