#include "run/program.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "record/record.hpp"
#include "run/game_length.hpp"
#include "run/seats.hpp"
#include "run/set_up.hpp"
#include "run/start_up.hpp"
#include "run/turn.hpp"
#include "run/typist.hpp"

namespace run {
namespace {

// Puts the typist in front of the console's keyboard for the run, and the
// keyboard back however the run ends. A person answers the game-length
// dialogue, even in a computer's turn.
class TypistInFront {
 public:
  TypistInFront(game::Game& game, Typist& typist, Turns* turns)
      : game_(game), keyboard_(game.console.platform()) {
    game.console.set_platform(typist);
    game.console.set_boundary_handler([&game, &typist, turns] {
      typist.hold(true);
      serve_game_length_request(game, turns);
      typist.hold(false);
    });
  }
  ~TypistInFront() {
    game_.console.set_platform(keyboard_);
    arm_game_length_key(game_);
  }
  TypistInFront(const TypistInFront&) = delete;
  TypistInFront& operator=(const TypistInFront&) = delete;

 private:
  game::Game& game_;
  console::Platform& keyboard_;
};

}  // namespace

void run_program(game::Game& game, const Options& options) {
  // A kept game checks the game itself at every answer, whatever shows.
  game.console.set_answer_digest(
      [&state = game.state](std::string_view prompt) {
        return record::game_digest(state, prompt);
      });
  start_up(game);
  if (options.turns != nullptr) {
    options.turns->answer_of(0);
  }
  Typist typist(game.console.platform(), options.pace_ms);
  const TypistInFront in_front(game, typist, options.turns);
  start_run(game);

  // The computers' own dice start from the clock's seed of the game's
  // generator: the same clock gives the same game, another clock another.
  const std::uint64_t seed = game.state.rng.state();
  const auto dice = [seed](int player) {
    return seed * game::MAX_PLAYERS + static_cast<unsigned>(player);
  };
  std::vector<std::unique_ptr<strategy::Strategy>> computers;
  Seats seats(typist);
  seats.set_turns(options.turns);
  // A seat may change hands during the game: a computer at the level the
  // change names sits down with the seat's own dice.
  seats.set_maker([dice](strategy::Level level, int player) {
    return strategy::make_computer(level, dice(player));
  });
  const int count = game.state.player_count;
  const bool earlier =
      options.level_version &&
      *options.level_version != strategy::current_version(options.level);
  for (int p = std::max(1, count - options.computers + 1);
       options.computers > 0 && p <= count; ++p) {
    computers.push_back(strategy::make_computer(options.level, dice(p)));
    seats.seat(p, *computers.back());
    if (earlier) {
      auto again = strategy::make_computer_at(options.level,
                                              *options.level_version, dice(p));
      if (again != nullptr) {
        computers.push_back(std::move(again));
        seats.seat_for_replay(p, *computers.back());
      }
    }
  }
  play_games(game, seats);
}

}  // namespace run
