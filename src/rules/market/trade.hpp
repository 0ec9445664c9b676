#pragma once

#include <cmath>
#include <string_view>

#include "state/state.hpp"

namespace market {

// What the purchase makes of the current player's answer to one company's
// offer. Both refusals change nothing and have their own warning.
enum class Verdict {
  TAKEN,            // bought, sold, or (none) left as it was
  SHORT_OF_CASH,    // costs more than the cash
  SHORT_OF_SHARES,  // sells more than is held
};

// The cost in single precision, as the purchase reckons it: too many shares
// cost an infinite amount, and so more than any cash.
constexpr bool cash_pays(float cash, float amount, float price) {
  return !(amount * price > cash);
}

// The cash tested first: an answer too dear and too large a sale at once
// earns the cash warning.
constexpr Verdict judge_trade(float cash,
                              float holdings,
                              float amount,
                              float price) {
  if (!cash_pays(cash, amount, price)) {
    return Verdict::SHORT_OF_CASH;
  }
  // Selling shares one does not have would make money from nothing.
  if (amount < 0.0f && -amount > holdings) {
    return Verdict::SHORT_OF_SHARES;
  }
  return Verdict::TAKEN;
}

// The cash after a trade the purchase takes.
constexpr float cash_after(float cash, float amount, float price) {
  return cash - amount * price;
}

// The MAX= of an offer. The quotient may round up across a whole number,
// one share more than the cash pays for: only the cash test refuses.
inline float max_shares(float cash, float price) {
  return std::floor(cash / price);
}

// The current player trades `amount` shares of the company (negative:
// sells) by the rules alone: nothing is shown, and a refused trade leaves the
// state as it was. Inline: the levels' searches make it by the million.
inline Verdict trade_shares(game::GameState& state, int company, float amount) {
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

// The same for an answer as typed at the offer, read as a number (text that
// is none reads as 0). A number beyond single precision carries only its
// sign: refused as too dear, or as too large a sale.
Verdict trade_answer(game::GameState& state,
                     int company,
                     std::string_view answer);

}  // namespace market
