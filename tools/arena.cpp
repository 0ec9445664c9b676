// Plays headless games between strategies, with the game's own rules and
// its own line editor, and prints how each fares.
//
//   novaroute-arena [--games N] [--players P] [--seed S] [--jobs J]
//   [--budget B] FIRST OTHER...
//
// Each OTHER makes a pairing: FIRST sits at one seat and OTHER at every
// other seat. Game g of a pairing is seeded with S + g (any 64-bit number;
// the galaxy takes its low 16 bits, the players' dice all of it), and
// FIRST's seat moves on by one from game to game. --budget sets the turns
// the hard level plays out for a move (its purchases play out two and a
// half times as many, at most 12,000), --mc-budget those of the Monte
// Carlo player (mc); --times adds how long the decisions took, in
// processor time of one core.

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "console/plain_number.hpp"
#include "rules/strategy/baselines.hpp"
#include "rules/strategy/hard.hpp"
#include "rules/strategy/levels.hpp"
#include "rules/strategy/lookahead.hpp"
#include "rules/strategy/market_view.hpp"
#include "rules/strategy/monte_carlo.hpp"
#include "run/computer_game.hpp"

namespace {

constexpr std::string_view KNOWN[] = {"easy",   "normal", "hard", "computer",
                                      "random", "greedy", "lead", "mc"};

// What the command line sets of the players' work; 0 leaves the default.
struct Work {
  int hard_budget = 0;
  int mc_budget = 0;
};

std::unique_ptr<strategy::Strategy> make(std::string_view name,
                                         std::uint64_t seed,
                                         const Work& work) {
  if (name == "mc") {
    return std::make_unique<strategy::MonteCarloPlayer>(
        seed, work.mc_budget > 0 ? work.mc_budget
                                 : strategy::MonteCarloPlayer::BUDGET);
  }
  if (name == "hard" && work.hard_budget > 0) {
    return std::make_unique<strategy::HardPlayer>(seed, work.hard_budget);
  }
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

// The processor time this thread has used, in milliseconds: what a
// decision costs on one core, however busy the machine is.
double thread_ms() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 +
         static_cast<double>(now.tv_nsec) / 1e6;
}

// A strategy, its decisions timed: those with a choice to make, two or
// more squares offered or companies in play.
class Timed : public strategy::Strategy {
 public:
  Timed(std::unique_ptr<strategy::Strategy> inner, std::vector<double>& times)
      : inner_(std::move(inner)), times_(times) {}
  std::string_view name() const override { return inner_->name(); }
  std::string move_answer(const game::GameState& state) override {
    const double start = thread_ms();
    std::string answer = inner_->move_answer(state);
    if (state.candidate_count >= 2) {
      times_.push_back(thread_ms() - start);
    }
    return answer;
  }
  std::vector<std::string> purchase_answers(
      const game::GameState& state) override {
    const double start = thread_ms();
    std::vector<std::string> answers = inner_->purchase_answers(state);
    if (strategy::companies_in_play(state).size() >= 2) {
      times_.push_back(thread_ms() - start);
    }
    return answers;
  }
  void watch_move(const game::GameState& state) override {
    inner_->watch_move(state);
  }
  void watch_purchases(const game::GameState& state) override {
    inner_->watch_purchases(state);
  }
  double thought() const override { return inner_->thought(); }
  std::uint64_t own_state() const override { return inner_->own_state(); }
  void set_own_state(std::uint64_t state) override {
    inner_->set_own_state(state);
  }

 private:
  std::unique_ptr<strategy::Strategy> inner_;
  std::vector<double>& times_;
};

struct Result {
  double first_wins = 0.0;
  double other_wins = 0.0;
  double first_worth = 0.0;
  double other_worth = 0.0;  // summed over the other seats
  // Milliseconds of each decision with a choice.
  std::vector<double> first_ms;
  std::vector<double> other_ms;
};

// One whole game; `first_seat` is where FIRST sits.
Result play_one(std::string_view first,
                std::string_view other,
                int players,
                int first_seat,
                std::uint64_t seed,
                const Work& work) {
  Result result;
  std::vector<std::unique_ptr<strategy::Strategy>> strategies;
  std::vector<strategy::Strategy*> seats;
  for (int p = 1; p <= players; ++p) {
    const std::uint64_t dice = seed * 8 + static_cast<std::uint64_t>(p);
    const bool is_first = p == first_seat;
    strategies.push_back(
        std::make_unique<Timed>(make(is_first ? first : other, dice, work),
                                is_first ? result.first_ms : result.other_ms));
    seats.push_back(strategies.back().get());
  }
  const game::GameState state = run::play_computer_game(
      seats, static_cast<std::int16_t>(static_cast<std::uint16_t>(seed)));

  std::vector<float> worth(static_cast<std::size_t>(players) + 1);
  float best = 0.0f;
  for (int p = 1; p <= players; ++p) {
    worth[p] = strategy::net_worth(state, p);
    best = p == 1 ? worth[p] : std::max(best, worth[p]);
  }
  const auto winners =
      static_cast<double>(std::count(worth.begin() + 1, worth.end(), best));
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
      "[--seed S] [--jobs J] [--budget B] [--mc-budget B] [--times] "
      "FIRST OTHER...\n"
      "strategies: easy normal hard (computer = normal) random greedy lead "
      "mc\n",
      message);
  return 2;
}

// "median 12.3 ms, 90 % 20.1 ms a decision" of the times.
std::string time_text(std::vector<double> times) {
  if (times.empty()) {
    return "no decisions";
  }
  std::sort(times.begin(), times.end());
  const auto at = [&times](double part) {
    return times[static_cast<std::size_t>(
        part * static_cast<double>(times.size() - 1))];
  };
  char text[80];
  std::snprintf(text, sizeof text, "median %.1f ms, 90 %% %.1f ms a decision",
                at(0.5), at(0.9));
  return text;
}

bool known(std::string_view name) {
  return std::find(std::begin(KNOWN), std::end(KNOWN), name) != std::end(KNOWN);
}

// A seed in decimal, with a minus sign if it likes: any number from
// -2^63 to 2^64 - 1, taken modulo 2^64.
std::optional<std::uint64_t> seed_number(std::string_view text) {
  const bool negative = text.starts_with('-');
  if (negative) {
    text.remove_prefix(1);
  }
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end ||
      (negative && value > std::uint64_t{1} << 63)) {
    return std::nullopt;
  }
  return negative ? ~value + 1 : value;
}

}  // namespace

int main(int argc, char** argv) {
  int games = 100;
  int players = 2;
  std::uint64_t seed = 1;
  int jobs = 4;
  bool times = false;
  Work work;
  std::vector<std::string_view> names;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--times") {
      times = true;
    } else if (arg == "--games" || arg == "--players" || arg == "--seed" ||
               arg == "--jobs" || arg == "--budget" || arg == "--mc-budget") {
      if (i + 1 >= argc) {
        return usage("an option needs a value");
      }
      const std::string_view text = argv[++i];
      if (arg == "--seed") {
        const auto number = seed_number(text);
        if (!number) {
          return usage("a seed is a whole number of at most 64 bits");
        }
        seed = *number;
        continue;
      }
      // Games, jobs and budgets beyond these are no use.
      const auto number = console::plain_number(text, 1, 100'000'000);
      if (!number) {
        return usage("not a number in range");
      }
      const int value = static_cast<int>(*number);
      if (arg == "--games") {
        games = value;
      } else if (arg == "--players") {
        players = value;
      } else if (arg == "--jobs") {
        jobs = value;
      } else if (arg == "--budget") {
        work.hard_budget = value;
      } else {
        work.mc_budget = value;
      }
    } else if (known(arg)) {
      names.push_back(arg);
    } else {
      return usage("unknown strategy or option");
    }
  }
  if (names.size() < 2 || games < 1 || players < 2 || players > 4 || jobs < 1) {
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
                         seed + static_cast<std::uint64_t>(g), work);
          } catch (const std::exception& error) {
            // A strategy's answer the game refused leaves a prompt that no
            // one answers.
            const std::lock_guard<std::mutex> guard(lock);
            if (failure.empty()) {
              failure = "the game at seed " +
                        std::to_string(seed + static_cast<std::uint64_t>(g)) +
                        " failed: " + error.what();
            }
            continue;
          }
          const std::lock_guard<std::mutex> guard(lock);
          total.first_wins += r.first_wins;
          total.other_wins += r.other_wins;
          total.first_worth += r.first_worth;
          total.other_worth += r.other_worth;
          total.first_ms.insert(total.first_ms.end(), r.first_ms.begin(),
                                r.first_ms.end());
          total.other_ms.insert(total.other_ms.end(), r.other_ms.begin(),
                                r.other_ms.end());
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
    const auto line = [games, times](std::string_view name, double wins,
                                     double worth,
                                     const std::vector<double>& ms) {
      std::printf("%-8.*s %8.1f wins %6.1f %% mean net worth %10.0f%s%s\n",
                  static_cast<int>(name.size()), name.data(), wins,
                  100.0 * wins / games, worth / games, times ? "  " : "",
                  times ? time_text(ms).c_str() : "");
    };
    line(first, total.first_wins, total.first_worth, total.first_ms);
    line(other, total.other_wins, total.other_worth / others, total.other_ms);
  }
  return 0;
}
