#include <emscripten/emscripten.h>

#include "console/console.hpp"
#include "console/fatal.hpp"
#include "run/program.hpp"
#include "state/game.hpp"
#include "web/web_platform.hpp"

// The page calls this for every run of the program, with the page's
// computer=N and pace=MS (-1 when not given; a value out of range counts
// as not given), and is told when it has ended: 0 after the last game, 1
// after a fatal error or a break, whose report stays on the screen.
extern "C" EMSCRIPTEN_KEEPALIVE int web_play(int computers, int pace_ms) {
  run::Options options;
  if (computers >= 1 && computers <= run::MAX_COMPUTERS) {
    options.computers = computers;
  }
  if (pace_ms >= 0 && pace_ms <= run::MAX_PACE_MS) {
    options.pace_ms = pace_ms;
  }
  web::WebPlatform platform;
  console::Console con(platform);
  game::Game game(con);
  try {
    run::run_program(game, options);
  } catch (const console::FatalError& error) {
    console::report_fatal(con, error);
    return 1;
  }
  return 0;
}
