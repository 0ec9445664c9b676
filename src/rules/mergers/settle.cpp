/*
 * Settles one merger on the state and returns a record of it. Exchanges and bonuses are worked out
 * first from the untouched holdings, then paid; next the map, size and price pass to the survivor,
 * and last the absorbed company is reset so that it can be founded again.
 */
#include "rules/mergers/settle.hpp"

#include <algorithm>

#include "console/numbers.hpp"
#include "rules/market/split.hpp"

namespace mergers {

namespace {

// Two old shares make one new one, rounded up.
float new_shares(float old_shares) {
  // 5 old shares give floor(2.5 + 0.5) = 3, and 4 give floor(2.5) = 2.
  return console::floor_of(0.5f * old_shares + 0.5f);
}

}  // namespace

game::Merger settle_merger(game::GameState& state,
                           game::Square move,
                           int absorbed,
                           int survivor) {
  game::Merger merger{.absorbed = absorbed, .survivor = survivor};
  const int players = std::min(state.player_count, game::MAX_PLAYERS);

  const float bonus_factor = 4.0f * state.market_level + 8.0f;
  // Kept in a local because the bonuses and the survivor's new price both need it before the reset
  // below.
  const float absorbed_price = state.companies[absorbed].share_price;
  float absorbed_total = 0.0f;
  for (int p = 1; p <= players; ++p) {
    absorbed_total += state.holdings[absorbed][p];
  }
  for (int p = 1; p <= players; ++p) {
    game::Exchange& exchange = merger.exchanges[p];
    exchange.old_shares = state.holdings[absorbed][p];
    exchange.new_shares = new_shares(exchange.old_shares);
    exchange.holdings = state.holdings[survivor][p] + exchange.new_shares;
    // Nobody holds the absorbed company's shares (sold back to nothing):
    // there is no pool to share, so every bonus is 0.
    if (absorbed_total != 0.0f) {
      // With 5 of 10 shares held, a price of 300 and a market level of 0.5, the factor is 10 and
      // the bonus 5 * 300 * 10 / 10 = 1500.
      exchange.bonus = console::floor_of(
          ((exchange.old_shares * absorbed_price) * bonus_factor) /
          absorbed_total);
    }
  }
  for (int p = 1; p <= players; ++p) {
    state.holdings[survivor][p] = merger.exchanges[p].holdings;
    state.players[p].cash += merger.exchanges[p].bonus;
  }

  const game::CellCode from = game::company_code(absorbed);
  const game::CellCode to = game::company_code(survivor);
  for (int row = 1; row <= game::MAP_ROWS; ++row) {
    for (int column = 1; column <= game::MAP_COLUMNS; ++column) {
      if (state.map.at(row, column) == from) {
        state.map.at(row, column) = to;
      }
    }
  }

  game::Company& winner = state.companies[survivor];
  winner.size += state.companies[absorbed].size;
  winner.share_price += absorbed_price;
  if (winner.share_price >= market::SPLIT_PRICE) {
    // The split must follow the share exchange, so that the shares just received are doubled too.
    market::split_stock(state, survivor);
    merger.split = true;
  }

  // Size 0 marks the company as out of play, and founding it later relies on finding the opening
  // price here.
  state.companies[absorbed].share_price = game::OPENING_PRICE;
  state.companies[absorbed].size = 0;
  for (int p = 1; p <= players; ++p) {
    state.holdings[absorbed][p] = 0.0f;
  }
  state.map.at(move.row, move.column) = to;
  return merger;
}

}  // namespace mergers
