#include "game/set_up.hpp"

namespace game {

// Placeholder until the real operation lands.
void start_run(Game&) {}
void show_title(Game&) {}
int set_up_game(Game&) { return 1; }
void read_player_names(Game&) {}
int choose_first_player(Game&) { return 1; }
void short_pause(Game&) {}

}  // namespace game
