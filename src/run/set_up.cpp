/*
 * Prepares play in two stages. The once-per-run stage seeds the random numbers from the clock,
 * asks for the player count and shows the title. The once-per-game stage resets companies and
 * players, fills the map with random stars, reads the names and draws who starts. The second stage
 * relies on the first, because the name loop and the draw for the first player both use the stored
 * player count. Stars and first player come from the same generator, so the order of the draws is
 * part of what a seed produces.
 */
#include "run/set_up.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/line_input.hpp"
#include "console/numbers.hpp"
#include "console/text_ops.hpp"
#include "display/pause.hpp"

namespace run {
namespace {

// Even pieces are the blinking asterisks, odd ones the letters of the title.
constexpr std::array<std::string_view, 18> TITLE_PIECES = {
    "* ", "N ", "* ", "O ", "* ", "V ", "* ", "A ", "* ",
    "R ", "* ", "O ", "* ", "U ", "* ", "T ", "* ", "E "};

// The clock text always has two digits in each field.
int two_digits(const std::string& clock, std::size_t position) {
  return (clock[position] - '0') * 10 + (clock[position + 1] - '0');
}

// Each replacement plus the tail it keeps comes to at most seven characters, the length to which
// the caller cuts a name. The five-letter test has to come before the three-letter one: MIRTA also
// begins with MIR and would otherwise become MIRTATA.
std::string nickname(const std::string& answer) {
  if (console::first_chars(answer, 5) == "MIRTA") {
    return "MIR" + console::chars_from(answer, 6, 4);
  }
  if (console::first_chars(answer, 3) == "MIR") {
    return "MIRTA" + console::chars_from(answer, 4, 2);
  }
  if (console::first_chars(answer, 6) == "EDMUND") {
    return "NED" + console::chars_from(answer, 7, 4);
  }
  return answer;
}

}  // namespace

void start_run(game::Game& game) {
  auto& con = game.console;
  // Seconds from one reading of the clock, minutes from a second one.
  const int seconds = two_digits(console::time_text(con.time_of_day()), 6);
  const int minutes = two_digits(console::time_text(con.time_of_day()), 3);
  // A clock showing 25 minutes and 40 seconds gives the seed 1000. The largest product, 59 * 59 =
  // 3481, fits the 16-bit seed.
  game.state.rng.seed_random(static_cast<std::int16_t>(minutes * seconds));

  // The rest of the game is built for two to four players: anything else is
  // asked again until it fits.
  for (;;) {
    const float answer = console::input_number(con, "HOW MANY PLAYERS (2-4)");
    // Compared as floats before any rounding, so 2.5 is asked again and not taken as a whole
    // number.
    if (answer == 2.0f || answer == 3.0f || answer == 4.0f) {
      game.state.player_count = console::round_whole(answer);
      break;
    }
  }
  show_title(game);
}

void show_title(game::Game& game) {
  auto& con = game.console;
  con.clear_screen();
  con.end_line();
  con.end_line();
  for (std::size_t k = 0; k < TITLE_PIECES.size(); k += 2) {
    con.set_colour(17, 0);
    con.print_text(TITLE_PIECES[k]);
    con.set_colour(4, 0);
    con.print_text(TITLE_PIECES[k + 1]);
  }
  con.set_colour(17, 0);
  con.print_text("*");
  con.end_line();
  con.set_colour(7, 0);
}

void reset_for_new_game(game::GameState& state) {
  for (int c = 1; c <= game::COMPANIES; ++c) {
    state.companies[c].size = 0;
    state.companies[c].share_price = game::OPENING_PRICE;
    for (int p = 1; p <= game::MAX_PLAYERS; ++p) {
      state.holdings[c][p] = 0.0f;
    }
  }
  // Runs over every slot, not just the players in the game. Names and the player count are left as
  // they were.
  for (int p = 1; p <= game::MAX_PLAYERS; ++p) {
    state.players[p].cash = STARTING_CASH;
    state.players[p].stock_value = 0.0f;
  }
}

int set_up_game(game::Game& game, const Seats& seats) {
  auto& state = game.state;
  auto& con = game.console;
  reset_for_new_game(state);

  // 108 draws, row by row: one square in twenty is a star.
  for (int row = 1; row <= game::MAP_ROWS; ++row) {
    for (int column = 1; column <= game::MAP_COLUMNS; ++column) {
      // The floor gives a whole number from 0 to 19, and only 10 makes a star: a draw of 0.52
      // gives 10.4, so 10. Swapping the two loops would put the stars of a given seed on other
      // squares.
      const float draw = console::floor_of(state.rng.random() * 20.0f);
      state.map.at(row, column) =
          draw == 10.0f ? game::CellCode::STAR : game::CellCode::EMPTY_SPACE;
    }
  }

  con.end_line();
  con.end_line();
  read_player_names(game, seats);
  con.end_line();
  con.set_colour(7, 0);
  con.print_text("NOW I WILL DECIDE WHO GOES FIRST...");
  con.end_line();
  con.end_line();
  const int first = choose_first_player(game);
  display::short_pause(game);
  return first;
}

void read_player_names(game::Game& game, const Seats& seats) {
  auto& state = game.state;
  auto& con = game.console;
  for (int p = 1; p <= state.player_count; ++p) {
    con.set_colour(7, 0);
    std::string answer;
    do {
      con.print_text("PLAYER ");
      con.print_number(console::whole(p));
      // A computer's answer has to be typed before the input call that reads it. It stays inside
      // the loop so that a repeated question is answered again.
      seats.answer_name(game, p);
      answer = console::input_text(con, "WHAT IS YOUR NAME");
    } while (answer.empty());
    // The nickname is made from the full answer and cut afterwards: EDMUNDSON becomes NEDSON,
    // while cutting first would leave NEDS.
    state.players[p].name = console::first_chars(nickname(answer), 7);
    con.print_text(" HI, ");
    con.set_colour(p, 0);
    con.print_text(state.players[p].name);
    con.end_line();
  }
}

int choose_first_player(game::Game& game) {
  auto& state = game.state;
  const float r = state.rng.random();
  const int k = console::round_whole(100.0f * r);
  // The remainder picks the player: with three players, a draw of 0.37 gives 37, remainder 1, so
  // player 2. A player count of zero would divide by zero here.
  const int first = k % state.player_count + 1;
  game.console.print_text(state.players[first].name);
  game.console.print_text(" IS THE FIRST PLAYER TO MOVE.");
  game.console.end_line();
  return first;
}

}  // namespace run
