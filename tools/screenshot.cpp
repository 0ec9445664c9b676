// Plays the opening of a three-player game headless, from a fixed clock and
// a fixed key script, and writes the turn screen it stops at as an SVG
// picture: the galaxy with five companies, the five blinking squares on
// offer and the move prompt.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "console/fatal.hpp"
#include "console/headless.hpp"
#include "run/program.hpp"
#include "state/game.hpp"
#include "tools/screen_svg.hpp"

namespace {

// The clock seeds the galaxy and every offer, so it fixes the game.
constexpr console::TimeOfDay TIME_OF_DAY{12, 34, 56, 78};

// Three players give their names.
constexpr std::string_view PLAYERS = "3\rANN\rBOB\rCY\r";

// Then each turn: the square taken, and how many share offers follow (one
// for each company in play), all answered with Enter, buying nothing. The
// keys end at the fifteenth move prompt.
struct Turn {
  std::string_view square;
  int share_offers;
};
constexpr Turn TURNS[] = {
    {"7J", 1}, {"8F", 1}, {"5K", 2}, {"8G", 3}, {"7F", 3}, {"9E", 3}, {"6D", 3},
    {"5E", 3}, {"6I", 4}, {"4G", 5}, {"8E", 5}, {"5L", 5}, {"7C", 5}, {"5G", 5},
};

std::vector<console::Key> script_keys() {
  std::string script(PLAYERS);
  for (const Turn& turn : TURNS) {
    script += std::string(turn.square) + "\r";
    script.append(static_cast<std::size_t>(turn.share_offers), '\r');
  }
  std::vector<console::Key> keys;
  for (const char ch : script) {
    keys.push_back(console::char_key(static_cast<std::uint8_t>(ch)));
  }
  return keys;
}

std::string row_text(const console::Screen& screen, int row) {
  std::string text;
  for (int column = 1; column <= screen.width; ++column) {
    text += static_cast<char>(screen.at(row, column).code);
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: novaroute_screenshot OUTPUT.svg\n");
    return 2;
  }
  console::HeadlessPlatform platform(script_keys());
  platform.set_time(TIME_OF_DAY);
  console::Console con(platform);
  game::Game game(con);
  try {
    run::run_program(game);
  } catch (const console::OutOfKeys&) {
    // The script is over: the game waits at the screen to picture.
  } catch (const console::FatalError& error) {
    std::fprintf(stderr, "novaroute_screenshot: the game stopped: %s\n",
                 error.message().c_str());
    return 1;
  }

  // A change to the game can make the script land elsewhere; a picture of
  // some other screen would be wrong without anyone noticing.
  const console::CursorState cursor = con.cursor();
  if (row_text(con.screen(), cursor.row).rfind("WHAT IS YOUR MOVE?", 0) != 0) {
    std::fprintf(stderr,
                 "novaroute_screenshot: the script no longer ends at the "
                 "move prompt (row %d reads \"%s\")\n",
                 cursor.row, row_text(con.screen(), cursor.row).c_str());
    return 1;
  }

  std::ofstream out(argv[1], std::ios::binary);
  out << screenshot::screen_svg(con.screen(), cursor);
  out.close();
  if (!out) {
    std::fprintf(stderr, "novaroute_screenshot: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
