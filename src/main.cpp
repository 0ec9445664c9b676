#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "console/fatal.hpp"
#include "run/program.hpp"
#include "state/game.hpp"
#include "terminal/curses_platform.hpp"

namespace {

constexpr const char* USAGE =
    "usage: novaroute [--computer N] [--pace MS]\n"
    "\n"
    "A trading game for two to four players at one keyboard.\n"
    "\n"
    "  --computer N  the last N seats (1 to 4) are computer players; with N\n"
    "                not less than the number of players the computer plays\n"
    "                every seat and you watch\n"
    "  --pace MS     a computer types one key every MS milliseconds\n"
    "                (0 to 10000, default 125; 0 for no delay)\n"
    "  --help        show this and exit\n";

// A whole number from low to high, written in plain digits.
std::optional<int> whole_in(std::string_view text, int low, int high) {
  if (text.empty() || text.size() > 6) {
    return std::nullopt;
  }
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    value = value * 10 + (c - '0');
  }
  if (value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

struct Parsed {
  run::Options options;
  bool help = false;
  std::string error;  // empty when the command line is good
};

Parsed parse(int argc, char** argv) {
  Parsed parsed;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      parsed.help = true;
      continue;
    }
    std::string_view name = arg;
    std::optional<std::string_view> value;
    if (const auto eq = arg.find('='); eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    const bool computer = name == "--computer";
    if (!computer && name != "--pace") {
      parsed.error = (arg.starts_with("-") ? "unknown option '"
                                           : "unexpected argument '") +
                     std::string(arg) + "'";
      return parsed;
    }
    if (!value) {
      if (i + 1 >= argc) {
        parsed.error = "option '" + std::string(name) + "' needs a value";
        return parsed;
      }
      value = argv[++i];
    }
    const auto number = computer ? whole_in(*value, 1, run::MAX_COMPUTERS)
                                 : whole_in(*value, 0, run::MAX_PACE_MS);
    if (!number) {
      parsed.error = "option '" + std::string(name) + "' wants " +
                     (computer ? "a number of seats from 1 to 4"
                               : "milliseconds from 0 to 10000") +
                     ", not '" + std::string(*value) + "'";
      return parsed;
    }
    (computer ? parsed.options.computers : parsed.options.pace_ms) = *number;
  }
  return parsed;
}

int play(const run::Options& options) {
  terminal::CursesPlatform platform;
  console::Console con(platform);
  game::Game game(con);
  try {
    run::run_program(game, options);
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

int main(int argc, char** argv) {
  // The command line is settled before the terminal is touched.
  const Parsed parsed = parse(argc, argv);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "novaroute: %s (try --help)\n", parsed.error.c_str());
    return 2;
  }
  if (parsed.help) {
    std::fputs(USAGE, stdout);
    return 0;
  }
  std::setlocale(LC_ALL, "");
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    std::fprintf(stderr, "novaroute: needs a terminal to play in\n");
    return 1;
  }
  try {
    return play(parsed.options);
  } catch (const terminal::Interrupted& interrupted) {
    // The terminal is back by now: end as the signal itself would have, so
    // whoever waits for us sees which one it was.
    std::signal(interrupted.signal(), SIG_DFL);
    std::raise(interrupted.signal());
    return 128 + interrupted.signal();
  } catch (const std::exception& error) {
    // Caught so that the terminal is restored on the way here.
    std::fprintf(stderr, "novaroute: %s\n", error.what());
    return 1;
  }
}
