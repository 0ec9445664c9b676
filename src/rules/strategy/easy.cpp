#include "rules/strategy/easy.hpp"

#include "rules/strategy/lookahead.hpp"
#include "rules/strategy/market_view.hpp"

namespace strategy {
namespace {

// In a hundred moves, this many go to a square picked blindly.
constexpr int BLIND_MOVES = 30;
// The part of its cash it spends in a turn, in hundredths, from LOW to HIGH.
constexpr int SPEND_LOW = 30;
constexpr int SPEND_HIGH = 70;
// In a hundred purchases, this many go to the dearest company, the others to
// a company picked blindly.
constexpr int DEAREST = 50;

}  // namespace

std::string EasyPlayer::move_answer(const game::GameState& state) {
  const int me = state.current_player;
  int best = 1;
  float best_worth = 0.0f;
  for (int k = 1; k <= state.candidate_count; ++k) {
    const float worth =
        net_worth(after_placement(state, state.candidates[k]), me);
    if (k == 1 || worth > best_worth) {
      best = k;
      best_worth = worth;
    }
  }
  doubt_ = dice_.unit();
  if (dice_.below(100) < BLIND_MOVES) {
    best = 1 + dice_.below(state.candidate_count);
  }
  return square_text(state.candidates[best]);
}

std::vector<std::string> EasyPlayer::purchase_answers(
    const game::GameState& state) {
  const CompanyList in_play = companies_in_play(state);
  std::vector<std::string> answers(in_play.size());
  if (in_play.empty()) {
    return answers;
  }
  std::size_t pick = 0;
  if (dice_.below(100) < DEAREST) {
    for (std::size_t k = 1; k < in_play.size(); ++k) {
      if (state.companies[in_play[k]].share_price >
          state.companies[in_play[pick]].share_price) {
        pick = k;
      }
    }
  } else {
    pick =
        static_cast<std::size_t>(dice_.below(static_cast<int>(in_play.size())));
  }
  const int spend = SPEND_LOW + dice_.below(SPEND_HIGH - SPEND_LOW + 1);
  const float cash = state.players[state.current_player].cash *
                     static_cast<float>(spend) / 100.0f;
  answers[pick] = amount_text(
      affordable_shares(cash, state.companies[in_play[pick]].share_price));
  return answers;
}

}  // namespace strategy
