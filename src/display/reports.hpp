#pragma once

#include <string_view>

#include "state/game.hpp"

namespace display {

// Each clears the screen, the map with it.
void holdings_report(game::Game& game);
void totals_report(game::Game& game);

// The PLAYER / STOCK VALUE / CASH / NET WORTH table that the totals report
// and the final standings share: the heading with the empty row after it, and
// one player's row. Long numbers push the later columns down a row.
void print_worth_heading(console::Console& con);
void print_worth_row(console::Console& con,
                     std::string_view name,
                     float stock_value,
                     float cash);

}  // namespace display
