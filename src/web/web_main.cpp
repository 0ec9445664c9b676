#include <emscripten/emscripten.h>

#include "console/console.hpp"
#include "console/fatal.hpp"
#include "run/program.hpp"
#include "state/game.hpp"
#include "web/web_platform.hpp"

// The page calls this for every run of the program and is told when it has
// ended: 0 after the last game, 1 after a fatal error or a break, whose
// report stays on the screen.
extern "C" EMSCRIPTEN_KEEPALIVE int web_play() {
  web::WebPlatform platform;
  console::Console con(platform);
  game::Game game(con);
  try {
    run::run_program(game);
  } catch (const console::FatalError& error) {
    console::report_fatal(con, error);
    return 1;
  }
  return 0;
}
