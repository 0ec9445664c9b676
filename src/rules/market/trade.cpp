/*
 * Turns typed text into a single-precision amount for trade_shares; a number that overflows is
 * refused here by its sign, before the state is touched.
 */
#include "rules/market/trade.hpp"

#include "console/numbers.hpp"

namespace market {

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
