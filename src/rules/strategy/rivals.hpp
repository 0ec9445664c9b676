#pragma once

#include <array>
#include <optional>

#include "state/state.hpp"

namespace strategy {

// How each player at the table plays, as far as its answers show: whether
// they are the normal level's answers or the lead baseline's. Only answers
// one way of playing explains and the other does not count; a person fits
// neither and is taken as either, half and half.
class RivalStyles {
 public:
  void watch_move(const game::GameState& state);
  void watch_purchases(const game::GameState& state);
  // The chance that the player plays as the lead baseline rather than as
  // the normal level.
  double lead_part(int player) const;

 private:
  struct Tally {
    int lead_only = 0;
    int normal_only = 0;
  };
  void count(int player, bool lead_fits, bool normal_fits);
  // The purchases just made, read from the next move prompt.
  void settle_purchases(const game::GameState& next);

  std::array<Tally, game::MAX_PLAYERS + 1> tally_{};
  std::optional<game::GameState> at_move_;
  std::optional<game::GameState> at_purchases_;
};

}  // namespace strategy
