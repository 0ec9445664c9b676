// Every strategy's answers, judged by the game's own prompts over states
// that are shaken well beyond what ordinary play leaves: odd cash, fractional
// and huge holdings, a galaxy nearly full, the last turn.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/headless.hpp"
#include "rules/moves/offer.hpp"
#include "rules/moves/placement.hpp"
#include "rules/strategy/baselines.hpp"
#include "rules/strategy/computer.hpp"
#include "rules/strategy/easy.hpp"
#include "rules/strategy/hard.hpp"
#include "rules/strategy/lookahead.hpp"
#include "rules/strategy/market_view.hpp"
#include "rules/strategy/monte_carlo.hpp"
#include "rules/strategy/valuation.hpp"
#include "state/game.hpp"
#include "support/answer_judge.hpp"
#include "support/dice.hpp"
#include "support/fresh_state.hpp"

namespace {

using test::Dice;

// Plays `turns` placements with the game's own offer and placement, then
// shakes the money. Nothing here may break an invariant of the game.
game::GameState shaken_state(Dice& dice) {
  console::HeadlessPlatform platform;
  console::Console con(platform);
  game::Game game(con);
  game::GameState& state = game.state;
  test::prepare_new_game(state, 2 + dice.below(3));
  state.rng.seed_random(static_cast<std::int16_t>(dice.below(30000)));
  for (int row = 1; row <= game::MAP_ROWS; ++row) {
    for (int column = 1; column <= game::MAP_COLUMNS; ++column) {
      state.map.at(row, column) = dice.below(20) == 0
                                      ? game::CellCode::STAR
                                      : game::CellCode::EMPTY_SPACE;
    }
  }
  const int turns = dice.below(4) == 0 ? 60 + dice.below(50) : dice.below(48);
  for (int t = 0; t < turns; ++t) {
    state.current_player = 1 + t % state.player_count;
    if (!moves::offer_moves(game)) {
      break;
    }
    const game::Square square =
        state.candidates[1 + dice.below(state.candidate_count)];
    moves::apply_move(state, square);
  }

  const float cash[] = {0.0f,    0.5f,      99.5f,  100.0f, 2999.0f,
                        6000.0f, 123456.7f, 9.9e6f, 3.3e9f, 1.0e30f};
  const float holdings[] = {0.0f,  0.5f,   1.0f,   2.5f,   5.0f,
                            37.0f, 480.0f, 1.0e6f, 3.0e7f, 1.0e20f};
  for (int p = 1; p <= state.player_count; ++p) {
    state.players[p].cash = dice.below(3) == 0
                                ? dice.pick(cash)
                                : static_cast<float>(dice.below(200000));
    if (dice.below(4) == 0) {
      // Just short of a whole number of shares, where the quotient of cash
      // and price rounds up to it.
      const float price = state.companies[1 + dice.below(5)].share_price;
      state.players[p].cash = std::nextafter(
          price * static_cast<float>(1 + dice.below(5000)), 0.0f);
    }
    for (int c = 1; c <= game::COMPANIES; ++c) {
      state.holdings[c][p] =
          state.companies[c].size == 0
              ? 0.0f
              : (dice.below(3) == 0 ? dice.pick(holdings)
                                    : static_cast<float>(dice.below(300)));
    }
  }
  const std::int16_t maxima[] = {48, 48, 1, 12, 200};
  state.max_moves = dice.pick(maxima);
  state.move_count = dice.below(state.max_moves);
  state.market_level = static_cast<float>(dice.below(344)) / 100.0f;
  state.dividend_rate = 0.04f * (4.5f - state.market_level);
  state.current_player = 1 + dice.below(state.player_count);
  state.candidate_count = 0;
  moves::offer_moves(game);
  return state;
}

TEST(StrategyAnswers, TheGameTakesEveryAnswerAtTheFirstTry) {
  Dice dice(20261220);
  int judged = 0;
  for (int round = 0; round < 1500; ++round) {
    const game::GameState state = shaken_state(dice);
    if (state.candidate_count == 0) {
      continue;  // the galaxy is full: no move is asked
    }
    std::vector<std::unique_ptr<strategy::Strategy>> players;
    players.push_back(std::make_unique<strategy::EasyPlayer>(dice.next()));
    players.push_back(std::make_unique<strategy::ComputerPlayer>(dice.next()));
    // The answers of a shorter search are as good as any: only their
    // choice differs.
    players.push_back(std::make_unique<strategy::HardPlayer>(dice.next(), 40));
    players.push_back(std::make_unique<strategy::RandomPlayer>(dice.next()));
    players.push_back(std::make_unique<strategy::GreedyPlayer>());
    players.push_back(std::make_unique<strategy::LeadPlayer>());
    // Its every sample plays on to the end of the game: a few rounds.
    if (round % 25 == 0) {
      players.push_back(
          std::make_unique<strategy::MonteCarloPlayer>(dice.next(), 1));
    }
    for (const auto& player : players) {
      const std::string move = player->move_answer(state);
      ASSERT_EQ(test::move_refusal(state, move), "")
          << player->name() << " typed \"" << move << "\" in round " << round;
      // The purchase follows the placement of that move.
      game::GameState after = state;
      for (int k = 1; k <= state.candidate_count; ++k) {
        if (strategy::square_text(state.candidates[k]) == move) {
          after = strategy::after_placement(state, state.candidates[k]);
        }
      }
      const std::vector<std::string> answers = player->purchase_answers(after);
      std::string typed;
      for (const std::string& answer : answers) {
        typed += "\"" + answer + "\" ";
      }
      ASSERT_EQ(test::purchase_refusal(after, answers), "")
          << player->name() << " typed " << typed << "in round " << round;
      ++judged;
    }
  }
  EXPECT_GT(judged, 7000);
}

// The levels reckon what their purchases leave without asking the game: the
// state they plan on must be the one the offer leaves for the answers typed.
TEST(StrategyAnswers, APlanLeavesWhatItsAnswersLeaveAtTheOffer) {
  Dice dice(20270104);
  for (int round = 0; round < 400; ++round) {
    const game::GameState state = shaken_state(dice);
    const strategy::Prospects gain = strategy::prospects(state);
    strategy::Dice own(dice.next());
    std::vector<strategy::Plan> plans = {strategy::normal_purchases(state, own),
                                         strategy::lead_plan(state)};
    for (int c : strategy::companies_in_play(state)) {
      plans.push_back(strategy::plan_purchases(state, gain, c));
    }
    for (const strategy::Plan& plan : plans) {
      const game::GameState planned = strategy::with_plan(state, plan);
      const game::GameState typed =
          test::after_purchase(state, strategy::plan_answers(state, plan));
      ASSERT_TRUE(planned == typed) << "round " << round;
    }
  }
}

}  // namespace
