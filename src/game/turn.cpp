#include "game/turn.hpp"

namespace game {

// Placeholder until the real operation lands.
void play_games(Game&) {}
void run_game(Game&, int) {}
void update_dividend_rate(Game&) {}
void pay_dividends(Game&) {}

}  // namespace game
