#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <exception>

#include "console/console.hpp"
#include "console/fatal.hpp"
#include "run/program.hpp"
#include "state/game.hpp"
#include "terminal/curses_platform.hpp"

namespace {

int play() {
  terminal::CursesPlatform platform;
  console::Console con(platform);
  game::Game game(con);
  try {
    run::run_program(game);
  } catch (const console::FatalError& error) {
    console::report_fatal(con, error);
    // The report goes to standard error as well, once the terminal is back,
    // so that it stays readable.
    platform.restore();
    if (error.kind() == console::FatalError::Kind::ERROR) {
      std::fprintf(stderr, "%s in %s\n", error.message().c_str(),
                   error.place().c_str());
    } else {
      std::fprintf(stderr, "*Break*\n");
    }
    return 1;
  }
  return 0;
}

}  // namespace

int main() {
  std::setlocale(LC_ALL, "");
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    std::fprintf(stderr, "novaroute: needs a terminal to play in\n");
    return 1;
  }
  try {
    return play();
  } catch (const terminal::Interrupted& interrupted) {
    return 128 + interrupted.signal();
  } catch (const std::exception& error) {
    // Caught so that the terminal is restored on the way here.
    std::fprintf(stderr, "novaroute: %s\n", error.what());
    return 1;
  }
}
