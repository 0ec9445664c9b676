#include "rules/mergers/detect.hpp"

#include "rules/mergers/settle.hpp"

namespace mergers {

namespace {

// A side without a company counts with size 0.
int size_of(const game::GameState& state, int company) {
  return company == 0 ? 0 : state.companies[company].size;
}

}  // namespace

void detect_merger(game::GameState& state,
                   game::Square move,
                   game::MoveOutcome& outcome) {
  game::Sides sides = game::sides_of(state.map, move);

  // Strictly larger wins, so a tie goes to the earlier side.
  int survivor = game::company_of(sides[0]);
  int largest_size = size_of(state, survivor);
  for (int side = 1; side < game::SIDES; ++side) {
    const int company = game::company_of(sides[side]);
    if (size_of(state, company) > largest_size) {
      survivor = company;
      largest_size = size_of(state, company);
    }
  }

  // Each settlement re-reads the sides, so a company touching the move
  // twice shows the survivor on its second side and is absorbed once.
  for (int side = 0; side < game::SIDES; ++side) {
    const int company = game::company_of(sides[side]);
    if (company != 0 && company != survivor) {
      outcome.mergers[outcome.merger_count++] =
          settle_merger(state, move, company, survivor);
      sides = game::sides_of(state.map, move);
    }
  }
}

}  // namespace mergers
