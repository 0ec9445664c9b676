#include "game/turn.hpp"

#include "console/fatal.hpp"
#include "console/numbers.hpp"
#include "endgame/standings.hpp"
#include "game/set_up.hpp"
#include "market/purchase.hpp"
#include "moves/move_entry.hpp"
#include "moves/offer.hpp"
#include "moves/placement.hpp"

namespace game {

void play_games(Game& game) {
  for (;;) {
    const int first = set_up_game(game);
    run_game(game, first);
    if (!endgame::final_standings(game)) {
      console::end_program(game.console);
      return;
    }
  }
}

void run_game(Game& game, int first) {
  GameState& state = game.state;
  console::Console& con = game.console;
  state.move_count = 0;
  state.market_level = 0.0f;
  state.current_player = first;
  state.first_player = first;
  // The first turn is neither counted nor rotated: the loop tests at its end.
  for (;;) {
    update_dividend_rate(game);
    con.step_boundary();
    if (!moves::offer_moves(game)) {
      // Not a single square left to offer: the galaxy is full.
      return;
    }
    con.step_boundary();
    moves::read_move(game);
    con.step_boundary();
    moves::place_move(game);
    con.step_boundary();
    pay_dividends(game);
    con.step_boundary();
    market::share_purchase(game);
    con.step_boundary();

    state.move_count += 1;
    // Compared with the maximum as it stands now: F1 may have changed it
    // during this very turn.
    if (state.move_count >= state.max_moves) {
      return;
    }
    state.current_player += 1;
    if (state.current_player > state.player_count) {
      state.current_player = 1;
    }
  }
}

void update_dividend_rate(Game& game) {
  GameState& state = game.state;
  if (state.move_count <= 16) {
    state.market_level =
        state.market_level + 1.0f / static_cast<float>(17 - state.move_count);
    // Early on the rate only follows the market once per round, at the
    // turn of the player who began.
    if (state.current_player == state.first_player) {
      state.dividend_rate = 0.04f * (4.5f - state.market_level);
    }
  } else {
    state.dividend_rate = 0.04f * (4.5f - state.market_level);
  }
}

void pay_dividends(Game& game) {
  GameState& state = game.state;
  const int p = state.current_player;
  // The sum is kept in a local and stored once: g++ 12.2 at -O2 (its partial
  // redundancy elimination) drops the whole call from run_game when every
  // dividend is stored into the player's record in the loop.
  float cash = state.players[p].cash;
  for (int c = 1; c <= COMPANIES; ++c) {
    float d = state.companies[c].share_price * state.holdings[c][p];
    d = state.dividend_rate * d;
    // Rounded down company by company, not on the total.
    d = console::floor_of(d);
    cash = d + cash;
  }
  state.players[p].cash = cash;
}

}  // namespace game
