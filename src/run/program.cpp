#include "run/program.hpp"

#include "run/set_up.hpp"
#include "run/start_up.hpp"
#include "run/turn.hpp"

namespace run {

void run_program(game::Game& game) {
  start_up(game);
  start_run(game);
  play_games(game);
}

}  // namespace run
