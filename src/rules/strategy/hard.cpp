#include "rules/strategy/hard.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numeric>
#include <vector>

#include "rules/market/dividends.hpp"
#include "rules/moves/placement.hpp"
#include "rules/strategy/computer.hpp"
#include "rules/strategy/lookahead.hpp"
#include "rules/strategy/market_view.hpp"
#include "rules/strategy/playout.hpp"
#include "rules/strategy/valuation.hpp"

namespace strategy {
namespace {

// How far each sample looks, and how many samples an answer gets at most.
struct Search {
  int rounds;  // of the table
  int most_samples;
};
// The first version: three rounds ahead.
constexpr Search FIRST_SEARCH = {3, 400};

// The second: as often as its time allows. Looking further ahead did no
// better in the arena, at budgets up to about 250 ms a decision.
constexpr Search SECOND_SEARCH = {3, 1 << 20};
// A lead of this part of the players' mean worth is worth about three to
// one; early in the game a lead counts for less (GROW at the start).
constexpr double SPREAD = 0.06;
constexpr double GROW = 5.0;
// Answers within this chance of winning of the best are equally good.
constexpr double NEAR_CHANCE = 0.01;

// Worth with the dividends its shares will still pay the player.
double worth_ahead(const game::GameState& state,
                   int player,
                   const Prospects& gain) {
  const double own_turns =
      static_cast<double>(turns_left(state)) / state.player_count;
  double worth = value(state, player, gain);
  for (int c = 1; c <= game::COMPANIES; ++c) {
    worth += static_cast<double>(state.holdings[c][player]) *
             static_cast<double>(state.companies[c].share_price) *
             static_cast<double>(state.dividend_rate) * own_turns;
  }
  return worth;
}

// The chance of winning a state leaves `me`: at the end of the game a win,
// a loss or a tie; before it, the lead against the best rival in parts of
// the players' mean worth, through a logistic curve.
double chance(const game::GameState& state, int me, bool over) {
  if (over) {
    const float mine = net_worth(state, me);
    const float rival = best_rival_worth(state, me);
    return mine > rival ? 1.0 : mine == rival ? 0.5 : 0.0;
  }
  const Prospects gain = prospects(state);
  double mean = 0.0;
  double rival = -HUGE_VAL;
  double mine = 0.0;
  for (int p = 1; p <= state.player_count; ++p) {
    const double worth = worth_ahead(state, p, gain);
    mean += worth / state.player_count;
    if (p == me) {
      mine = worth;
    } else {
      rival = std::max(rival, worth);
    }
  }
  const double early = static_cast<double>(turns_left(state)) /
                       std::max(1, static_cast<int>(state.max_moves));
  const double scale = SPREAD * std::max(1.0, mean) * (1.0 + GROW * early);
  return 1.0 / (1.0 + std::exp(-(mine - rival) / scale));
}

// Each answer's mean chance of winning over the samples. Every answer sees
// the same dice in each sample, so that their differences are the
// answers', not luck's. The samples come in rounds, and after each round
// but the last only the better half of the answers goes on: the turns go
// to telling the close ones apart. An answer left behind stands below
// every answer kept.
// `enough`, asked after each sample with the turns played so far, may end
// the search early.
std::vector<double> compare(const std::vector<Root>& roots,
                            const Search& search,
                            int budget,
                            int me,
                            const LeadParts& lead_part,
                            Dice& dice,
                            const std::function<void()>& breathe,
                            const std::function<bool(long)>& enough) {
  const game::GameState& first = roots.front().state;
  const int depth = std::clamp(search.rounds * first.player_count, 1,
                               std::max(1, turns_left(first) + 1));
  const std::size_t answers = roots.size();
  int rounds = 1;
  while ((std::size_t{1} << static_cast<unsigned>(rounds)) < answers) {
    ++rounds;
  }
  // One answer played out once, `depth` turns.
  const int plays = std::max(1, budget / depth);
  std::vector<double> total(answers, 0.0);
  int samples = 0;
  std::vector<std::size_t> kept(answers);
  std::iota(kept.begin(), kept.end(), std::size_t{0});
  game::GameState state;
  long played = 0;
  bool stopped = false;
  for (int round = 0; round < rounds && !stopped; ++round) {
    const int more = std::clamp(plays / rounds / static_cast<int>(kept.size()),
                                1, std::max(1, search.most_samples - samples));
    for (int s = 0; s < more && !stopped; ++s) {
      const std::uint64_t seed = dice.next();
      for (const std::size_t k : kept) {
        bool going = !roots[k].over;
        state = roots[k].state;
        Dice future(seed);
        for (int turn = 0; going && turn < depth; ++turn) {
          going = play_turn(state, me, lead_part, future);
          ++played;
          // A breath at every turn played out: the front end decides how
          // often it really stops.
          breathe();
        }
        total[k] += chance(state, me, !going);
      }
      ++samples;
      stopped = enough && enough(played);
    }
    if (round + 1 < rounds && !stopped) {
      std::stable_sort(
          kept.begin(), kept.end(),
          [&](std::size_t a, std::size_t b) { return total[a] > total[b]; });
      kept.resize(std::max<std::size_t>(2, (kept.size() + 1) / 2));
    }
  }
  std::vector<double> mean(answers, HUGE_VAL);
  double lowest = HUGE_VAL;
  for (const std::size_t k : kept) {
    mean[k] = total[k] / samples;
    lowest = std::min(lowest, mean[k]);
  }
  for (double& m : mean) {
    m = m == HUGE_VAL ? lowest - 2.0 * NEAR_CHANCE : m;
  }
  return mean;
}

// The best answer, or one of those near it; and how close the choice was.
std::size_t choose(const std::vector<double>& mean, Dice& dice, double& doubt) {
  const double best = *std::max_element(mean.begin(), mean.end());
  std::vector<std::size_t> equal;
  double second = -HUGE_VAL;
  for (std::size_t k = 0; k < mean.size(); ++k) {
    if (mean[k] >= best - NEAR_CHANCE) {
      equal.push_back(k);
    } else {
      second = std::max(second, mean[k]);
    }
  }
  doubt = equal.size() > 1
              ? 1.0
              : std::clamp(5.0 * NEAR_CHANCE / (best - second), 0.0, 1.0);
  return equal.size() == 1 ? equal.front()
                           : equal[static_cast<std::size_t>(
                                 dice.below(static_cast<int>(equal.size())))];
}

}  // namespace

LeadParts HardPlayer::lead_parts() const {
  LeadParts parts{};
  for (int p = 1; p <= game::MAX_PLAYERS; ++p) {
    parts[static_cast<std::size_t>(p)] = styles_.lead_part(p);
  }
  return parts;
}

std::vector<double> HardPlayer::search(const std::vector<Root>& roots,
                                       int me,
                                       bool held) {
  const auto breather = [this] { breathe(); };
  if (version_ == 1) {
    return compare(roots, FIRST_SEARCH, budget_, me, lead_parts(), dice_,
                   breather, nullptr);
  }
  const int floor = std::min(budget_, BUDGET);
  // Purchases are not held for a thought: the second version does the
  // least work there. The third does more, still within the time of their
  // first key: in the arena the purchases' search lost more games than the
  // moves'.
  const int purchase =
      version_ == 2
          ? floor
          : static_cast<int>(std::min(static_cast<double>(PURCHASE_BUDGET),
                                      PURCHASE_TIMES * budget_));
  const double allowed_ms = held ? ms_a_second() * LEAST_THOUGHT : 0.0;
  const std::optional<double> start = steady_ms();
  if (!held && start) {
    // Down to the least work while the platform wants its time back (a
    // server whose computers wait to think).
    return compare(
        roots, SECOND_SEARCH, purchase, me, lead_parts(), dice_, breather,
        [&](long played) { return played >= floor && enough_thought(); });
  }
  if (allowed_ms <= 0.0 || !start) {
    // Nobody waits, or no clock to tell the time by: the budget's work.
    return compare(roots, SECOND_SEARCH, held ? budget_ : purchase, me,
                   lead_parts(), dice_, breather, nullptr);
  }
  // As long as the move is held anyway, between the least work and what a
  // core does in that time: a clock that stands still gives the most, the
  // same game every time.
  const int ceiling = std::max(
      floor, static_cast<int>(std::min(TURNS_A_MS * allowed_ms, 1.0e9)));
  return compare(
      roots, SECOND_SEARCH, ceiling, me, lead_parts(), dice_, breather,
      [&](long played) {
        const std::optional<double> now = steady_ms();
        return played >= floor &&
               (!now || *now - *start >= allowed_ms || enough_thought());
      });
}

std::string HardPlayer::move_answer(const game::GameState& state) {
  breathe();
  const int me = state.current_player;
  if (state.candidate_count <= 1) {
    doubt_ = 0.0;
    return square_text(state.candidates[1]);
  }
  std::vector<Root> roots;
  for (int k = 1; k <= state.candidate_count; ++k) {
    game::GameState after = state;
    moves::apply_move(after, state.candidates[k]);
    market::pay_dividends(after);
    // Its own purchases after the move, as the normal level makes them.
    Dice own(static_cast<std::uint64_t>(k));
    apply_plan(after, normal_purchases(after, own));
    const bool over = !end_turn(after);
    roots.push_back({std::move(after), over});
  }
  const std::vector<double> mean = search(roots, me, true);
  const std::size_t pick = choose(mean, dice_, doubt_);
  return square_text(state.candidates[static_cast<int>(pick) + 1]);
}

// One way to spend for each company in play as the main purchase, the rest
// as the normal level spends.
std::vector<std::string> HardPlayer::purchase_answers(
    const game::GameState& state) {
  breathe();
  const int me = state.current_player;
  const CompanyList in_play = companies_in_play(state);
  if (in_play.empty()) {
    return {};
  }
  const Prospects gain = prospects(state);
  std::vector<Plan> plans;
  std::vector<Root> roots;
  for (int c : in_play) {
    plans.push_back(plan_purchases(state, gain, c));
    game::GameState after = with_plan(state, plans.back());
    const bool over = !end_turn(after);
    roots.push_back({std::move(after), over});
  }
  const std::vector<double> mean = search(roots, me, false);
  double doubt = 0.0;
  return plan_answers(state, plans[choose(mean, dice_, doubt)]);
}

}  // namespace strategy
