/*
 * Three computer players of rising care, each answering the move and purchase prompts as text. The
 * random one draws its answers, the greedy one looks at its own worth and the highest price, and
 * the lead one weighs its worth against the best rival and a company's room to grow against its
 * price. Moves are judged by scoring the state after each candidate is placed; lead_move,
 * lead_company and lead_plan give the lead player's choices as numbers.
 */
#include "rules/strategy/baselines.hpp"

#include <cmath>
#include <functional>

#include "rules/strategy/lookahead.hpp"
#include "rules/strategy/market_view.hpp"

namespace strategy {
namespace {

// The first candidate with the highest score.
int best_candidate(const game::GameState& state,
                   const std::function<float(const game::GameState&)>& score) {
  int best = 1;
  float best_score = 0.0f;
  for (int k = 1; k <= state.candidate_count; ++k) {
    const float s = score(after_placement(state, state.candidates[k]));
    // The first candidate is taken whatever its score, so negative scores work; after that only a
    // strictly higher one replaces it.
    if (k == 1 || s > best_score) {
      best = k;
      best_score = s;
    }
  }
  return best;
}

// Everything the cash buys of one company, nothing of the others.
std::vector<std::string> all_into(const game::GameState& state, int company) {
  // Holds one answer per company in play, in company order, the same order in which the purchase
  // round asks. Companies of size 0 are skipped there too, so an extra entry would shift the later
  // answers.
  std::vector<std::string> answers;
  const int me = state.current_player;
  for (int c = 1; c <= game::COMPANIES; ++c) {
    if (state.companies[c].size == 0) {
      continue;
    }
    answers.push_back(c == company ? amount_text(affordable_shares(
                                         state.players[me].cash,
                                         state.companies[c].share_price))
                                   : std::string());
  }
  return answers;
}

}  // namespace

std::string RandomPlayer::move_answer(const game::GameState& state) {
  // Candidates are numbered from 1, hence the shift of the drawn number.
  return square_text(state.candidates[1 + below(state.candidate_count)]);
}

std::vector<std::string> RandomPlayer::purchase_answers(
    const game::GameState& state) {
  const CompanyList in_play = companies_in_play(state);
  std::vector<std::string> answers(in_play.size());
  // The empty test comes first, so nothing is drawn when no company is in play. A draw of 7 or
  // more leaves every answer blank.
  if (in_play.empty() || below(10) >= 7) {
    return answers;
  }
  const auto pick =
      static_cast<std::size_t>(below(static_cast<int>(in_play.size())));
  const long most =
      affordable_shares(state.players[state.current_player].cash,
                        state.companies[in_play[pick]].share_price);
  // The added 1 brings the full affordable amount within the draw.
  answers[pick] = amount_text(below(static_cast<int>(most) + 1));
  return answers;
}

std::string GreedyPlayer::move_answer(const game::GameState& state) {
  const int me = state.current_player;
  return square_text(state.candidates[best_candidate(
      state,
      [me](const game::GameState& after) { return net_worth(after, me); })]);
}

std::vector<std::string> GreedyPlayer::purchase_answers(
    const game::GameState& state) {
  int best = 0;
  for (int c : companies_in_play(state)) {
    // 0 means none chosen yet; on equal prices the company met first stays.
    if (best == 0 ||
        state.companies[c].share_price > state.companies[best].share_price) {
      best = c;
    }
  }
  // With no company in play `best` is still 0, and the list comes back empty.
  return all_into(state, best);
}

int lead_move(const game::GameState& state) {
  const int me = state.current_player;
  return best_candidate(state, [me](const game::GameState& after) {
    // Scoring the gap lets a move win by holding the best rival back, even when another would
    // leave this player richer.
    return net_worth(after, me) - best_rival_worth(after, me);
  });
}

int lead_company(const game::GameState& state) {
  const int me = state.current_player;
  int best = 0;
  double best_score = 0.0;
  const Rooms rooms = rooms_to_grow(state);
  for (int c : companies_in_play(state)) {
    const Room& room = rooms.of[static_cast<std::size_t>(c)];
    const double total = total_holdings(state, c);
    // A company can be in play with all its shares sold; the test avoids dividing by zero.
    const double own =
        total > 0.0 ? static_cast<double>(state.holdings[c][me]) / total : 0.0;
    // Own share raises the score up to twofold, and price lowers it by its square root: a reach of
    // 8, half the shares and a price of 400 give 8 * 1.5 / 20 = 0.6, but at a price of 100 they
    // give 1.2.
    const double score =
        room.reach() * (1.0 + own) /
        std::sqrt(static_cast<double>(state.companies[c].share_price));
    if (best == 0 || score > best_score) {
      best = c;
      best_score = score;
    }
  }
  return best;
}

Plan lead_plan(const game::GameState& state) {
  Plan plan;
  // Company 0 means none is in play, and the plan then stays as constructed.
  if (const int company = lead_company(state); company != 0) {
    plan.shares[company] =
        affordable_shares(state.players[state.current_player].cash,
                          state.companies[company].share_price);
  }
  return plan;
}

std::string LeadPlayer::move_answer(const game::GameState& state) {
  return square_text(state.candidates[lead_move(state)]);
}

std::vector<std::string> LeadPlayer::purchase_answers(
    const game::GameState& state) {
  return all_into(state, lead_company(state));
}

}  // namespace strategy
