#include "run/turn.hpp"

#include "console/console.hpp"
#include "console/numbers.hpp"
#include "rules/endgame/standings.hpp"
#include "rules/market/dividends.hpp"
#include "rules/market/purchase.hpp"
#include "rules/moves/move_entry.hpp"
#include "rules/moves/offer.hpp"
#include "rules/moves/placement.hpp"
#include "run/set_up.hpp"

namespace run {

void play_games(game::Game& game, const Seats& seats) {
  for (;;) {
    const int first = set_up_game(game, seats);
    run_game(game, first, seats);
    seats.answer_another_game(game.state);
    if (!endgame::final_standings(game)) {
      console::end_program(game.console);
      return;
    }
  }
}

void run_game(game::Game& game, int first, const Seats& seats) {
  game::GameState& state = game.state;
  console::Console& con = game.console;
  state.move_count = 0;
  state.market_level = 0.0f;
  state.current_player = first;
  state.first_player = first;
  // The first turn is neither counted nor rotated: the loop tests at its end.
  for (;;) {
    market::update_dividend_rate(game);
    con.step_boundary();
    if (!moves::offer_moves(game)) {
      // Not a single square left to offer: the galaxy is full.
      return;
    }
    con.step_boundary();
    seats.answer_move(game);
    moves::read_move(game);
    con.step_boundary();
    moves::place_move(game);
    con.step_boundary();
    market::pay_dividends(game);
    con.step_boundary();
    seats.answer_purchases(game);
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

}  // namespace run
