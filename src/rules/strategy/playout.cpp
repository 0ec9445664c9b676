/*
 * Plays a game forward in place on the caller's state, one whole turn for each call of play_turn.
 * A turn draws its offers, places a move, pays dividends and trades, in that order, and end_turn
 * then passes the seat on. Both return false once the playout must stop, so a caller can loop on
 * the result.
 */
#include "rules/strategy/playout.hpp"

#include "rules/market/dividends.hpp"
#include "rules/moves/offer.hpp"
#include "rules/moves/placement.hpp"
#include "rules/strategy/baselines.hpp"
#include "rules/strategy/computer.hpp"
#include "rules/strategy/valuation.hpp"

namespace strategy {

// As the game's own draw, every acceptable square equally likely. Like the
// game it draws squares until one is acceptable; a galaxy so full that
// many draws miss is looked over whole instead.
bool draw_offers(game::GameState& state, Dice& dice) {
  constexpr int DRAWS = 40;
  state.candidate_count = 0;
  for (int k = 1; k <= game::CANDIDATES; ++k) {
    bool found = false;
    for (int draw = 0; draw < DRAWS && !found; ++draw) {
      const int row = 1 + dice.below(game::MAP_ROWS);
      const int column = 1 + dice.below(game::MAP_COLUMNS);
      if (moves::is_acceptable(state, row, column, k)) {
        state.candidates[k] = {row, column};
        found = true;
      }
    }
    if (!found) {
      constexpr auto SQUARES =
          static_cast<std::size_t>(game::MAP_ROWS) * game::MAP_COLUMNS;
      std::array<game::Square, SQUARES> open{};
      int count = 0;
      for (int row = 1; row <= game::MAP_ROWS; ++row) {
        for (int column = 1; column <= game::MAP_COLUMNS; ++column) {
          if (moves::is_acceptable(state, row, column, k)) {
            open[static_cast<std::size_t>(count++)] = {row, column};
          }
        }
      }
      if (count == 0) {
        // The offers found so far stand, as the count was last set to k - 1; only a miss at k = 1
        // makes the draw fail.
        break;
      }
      state.candidates[k] = open[static_cast<std::size_t>(dice.below(count))];
    }
    state.candidate_count = k;
  }
  return state.candidate_count > 0;
}

// False after the last move, with the seat left as it was. Seats count from 1: of four players, 3
// passes to 4, and 4 to 4 % 4 + 1 = 1.
bool end_turn(game::GameState& state) {
  state.move_count += 1;
  if (state.move_count >= state.max_moves) {
    return false;
  }
  state.current_player = state.current_player % state.player_count + 1;
  return true;
}

bool play_turn(game::GameState& state,
               int me,
               const LeadParts& lead_part,
               Dice& dice) {
  market::update_dividend_rate(state);
  if (!draw_offers(state, dice)) {
    return false;
  }
  // The style is drawn afresh each turn; for `me` the test stops early and uses no dice.
  const bool as_lead =
      state.current_player != me &&
      dice.unit() < lead_part[static_cast<std::size_t>(state.current_player)];
  double doubt = 0.0;
  const int move = as_lead ? lead_move(state) : normal_move(state, dice, doubt);
  moves::apply_move(state, state.candidates[move]);
  market::pay_dividends(state);
  // Planned only now, so the plan sees the board and cash after the move and dividends.
  apply_plan(state, as_lead ? lead_plan(state) : normal_purchases(state, dice));
  return end_turn(state);
}

}  // namespace strategy
