#include "market/reports.hpp"

namespace market {

// Placeholder until the real operation lands.
void holdings_report(game::Game&) {}
void totals_report(game::Game&) {}

}  // namespace market
