#pragma once

#include "game/game.hpp"

namespace game {

// Plays games until the players want no more.
void play_games(Game& game);
void run_game(Game& game, int first);
void update_dividend_rate(Game& game);
void pay_dividends(Game& game);

}  // namespace game
