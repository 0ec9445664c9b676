#include "rules/market/trade.hpp"

#include "console/numbers.hpp"

namespace market {

float max_shares(float cash, float price) {
  return console::floor_of(cash / price);
}

Verdict trade_shares(game::GameState& state, int company, float amount) {
  game::Player& player = state.players[state.current_player];
  float& holdings = state.holdings[company][state.current_player];
  const float price = state.companies[company].share_price;
  const Verdict verdict = judge_trade(player.cash, holdings, amount, price);
  if (verdict != Verdict::TAKEN || amount == 0.0f) {
    return verdict;
  }
  holdings += amount;
  player.cash = cash_after(player.cash, amount, price);
  return verdict;
}

Verdict trade_answer(game::GameState& state,
                     int company,
                     std::string_view answer) {
  const console::ScanResult scanned = console::scan_number(answer);
  const console::FloatResult typed = console::to_single(scanned);
  if (typed.overflow) {
    return scanned.negative ? Verdict::SHORT_OF_SHARES : Verdict::SHORT_OF_CASH;
  }
  return trade_shares(state, company, typed.value);
}

}  // namespace market
