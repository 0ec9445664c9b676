// Plays headless games between strategies, with the game's own rules and
// its own line editor, and prints how each fares.
//
//   novaroute-arena [--games N] [--players P] [--seed S] [--jobs J] FIRST
//   OTHER...
//
// Each OTHER makes a pairing: FIRST sits at one seat and OTHER at every
// other seat. Game g of a pairing is seeded with S + g, and FIRST's seat
// moves on by one from game to game.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "console/plain_number.hpp"
#include "rules/strategy/baselines.hpp"
#include "rules/strategy/levels.hpp"
#include "rules/strategy/lookahead.hpp"
#include "run/computer_game.hpp"

namespace {

constexpr std::string_view KNOWN[] = {"easy",   "normal", "hard", "computer",
                                      "random", "greedy", "lead"};

std::unique_ptr<strategy::Strategy> make(std::string_view name,
                                         std::uint64_t seed) {
  // The computer's levels; "computer" is the normal one.
  if (const auto level =
          strategy::level_named(name == "computer" ? "normal" : name)) {
    return strategy::make_computer(*level, seed);
  }
  if (name == "random") {
    return std::make_unique<strategy::RandomPlayer>(seed);
  }
  if (name == "greedy") {
    return std::make_unique<strategy::GreedyPlayer>();
  }
  return std::make_unique<strategy::LeadPlayer>();
}

struct Result {
  double first_wins = 0.0;
  double other_wins = 0.0;
  double first_worth = 0.0;
  double other_worth = 0.0;  // summed over the other seats
};

// One whole game; `first_seat` is where FIRST sits.
Result play_one(std::string_view first,
                std::string_view other,
                int players,
                int first_seat,
                std::int16_t seed) {
  std::vector<std::unique_ptr<strategy::Strategy>> strategies;
  std::vector<strategy::Strategy*> seats;
  for (int p = 1; p <= players; ++p) {
    const std::uint64_t dice =
        static_cast<std::uint64_t>(static_cast<std::uint16_t>(seed)) * 8 +
        static_cast<std::uint64_t>(p);
    strategies.push_back(make(p == first_seat ? first : other, dice));
    seats.push_back(strategies.back().get());
  }
  const game::GameState state = run::play_computer_game(seats, seed);

  std::vector<float> worth(static_cast<std::size_t>(players) + 1);
  float best = 0.0f;
  for (int p = 1; p <= players; ++p) {
    worth[p] = strategy::net_worth(state, p);
    best = p == 1 ? worth[p] : std::max(best, worth[p]);
  }
  const auto winners =
      static_cast<double>(std::count(worth.begin() + 1, worth.end(), best));
  Result result;
  for (int p = 1; p <= players; ++p) {
    const double share = worth[p] == best ? 1.0 / winners : 0.0;
    if (p == first_seat) {
      result.first_wins += share;
      result.first_worth += static_cast<double>(worth[p]);
    } else {
      result.other_wins += share;
      result.other_worth += static_cast<double>(worth[p]);
    }
  }
  return result;
}

int usage(const char* message) {
  std::fprintf(
      stderr,
      "novaroute-arena: %s\n"
      "usage: novaroute-arena [--games N] [--players 2-4] "
      "[--seed S] [--jobs J] FIRST OTHER...\n"
      "strategies: easy normal hard (computer = normal) random greedy lead\n",
      message);
  return 2;
}

bool known(std::string_view name) {
  return std::find(std::begin(KNOWN), std::end(KNOWN), name) != std::end(KNOWN);
}

}  // namespace

int main(int argc, char** argv) {
  int games = 100;
  int players = 2;
  long seed = 1;
  int jobs = 4;
  std::vector<std::string_view> names;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--games" || arg == "--players" || arg == "--seed" ||
        arg == "--jobs") {
      if (i + 1 >= argc) {
        return usage("an option needs a value");
      }
      // Games and jobs beyond these are no use; a seed is a 16-bit number.
      const bool seed_given = arg == "--seed";
      const auto number = console::plain_number(
          argv[++i], seed_given ? -32768 : 1, seed_given ? 32767 : 100'000'000);
      if (!number) {
        return usage("not a number in range");
      }
      const long value = *number;
      if (arg == "--games") {
        games = static_cast<int>(value);
      } else if (arg == "--players") {
        players = static_cast<int>(value);
      } else if (arg == "--seed") {
        seed = value;
      } else {
        jobs = static_cast<int>(value);
      }
    } else if (known(arg)) {
      names.push_back(arg);
    } else {
      return usage("unknown strategy or option");
    }
  }
  if (names.size() < 2 || games < 1 || players < 2 || players > 4 || jobs < 1 ||
      seed < -32768 || seed + games - 1 > 32767) {
    return usage("wrong arguments");
  }

  for (std::size_t k = 1; k < names.size(); ++k) {
    const std::string_view first = names[0];
    const std::string_view other = names[k];
    Result total;
    std::string failure;  // the first game that went wrong
    std::mutex lock;
    std::atomic<int> next{0};
    std::vector<std::thread> workers;
    for (int j = 0; j < jobs; ++j) {
      workers.emplace_back([&] {
        for (int g = next++; g < games; g = next++) {
          Result r;
          try {
            r = play_one(first, other, players, 1 + g % players,
                         static_cast<std::int16_t>(seed + g));
          } catch (const std::exception& error) {
            // A strategy's answer the game refused leaves a prompt that no
            // one answers.
            const std::lock_guard<std::mutex> guard(lock);
            if (failure.empty()) {
              failure = "the game at seed " + std::to_string(seed + g) +
                        " failed: " + error.what();
            }
            continue;
          }
          const std::lock_guard<std::mutex> guard(lock);
          total.first_wins += r.first_wins;
          total.other_wins += r.other_wins;
          total.first_worth += r.first_worth;
          total.other_worth += r.other_worth;
        }
      });
    }
    for (std::thread& worker : workers) {
      worker.join();
    }
    if (!failure.empty()) {
      std::fprintf(stderr, "novaroute-arena: %s\n", failure.c_str());
      return 1;
    }
    const double others = players - 1;
    std::printf("%.*s against %d %.*s: %d games\n",
                static_cast<int>(first.size()), first.data(), players - 1,
                static_cast<int>(other.size()), other.data(), games);
    const auto line = [games](std::string_view name, double wins,
                              double worth) {
      std::printf("%-8.*s %8.1f wins %6.1f %% mean net worth %10.0f\n",
                  static_cast<int>(name.size()), name.data(), wins,
                  100.0 * wins / games, worth / games);
    };
    line(first, total.first_wins, total.first_worth);
    line(other, total.other_wins, total.other_worth / others);
  }
  return 0;
}
