#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rules/strategy/computer.hpp"
#include "run/computer_game.hpp"

namespace bench {

// Every state the normal level was asked in over whole games between it
// and itself, seeds `first` to `last`: two players at even seeds, four at
// odd ones.
struct AskedStates {
  std::vector<game::GameState> moves;
  std::vector<game::GameState> purchases;
};

inline AskedStates ask_normal(int first, int last, std::uint64_t dice) {
  class Keeper : public strategy::Strategy {
   public:
    Keeper(AskedStates& kept, std::uint64_t dice)
        : kept_(kept), normal_(dice) {}
    std::string_view name() const override { return "keeper"; }
    std::string move_answer(const game::GameState& state) override {
      kept_.moves.push_back(state);
      return normal_.move_answer(state);
    }
    std::vector<std::string> purchase_answers(
        const game::GameState& state) override {
      kept_.purchases.push_back(state);
      return normal_.purchase_answers(state);
    }

   private:
    AskedStates& kept_;
    strategy::ComputerPlayer normal_;
  };
  AskedStates kept;
  Keeper keeper(kept, dice);
  for (int seed = first; seed <= last; ++seed) {
    const int players = seed % 2 == 0 ? 2 : 4;
    const std::vector<strategy::Strategy*> seats(
        static_cast<std::size_t>(players), &keeper);
    run::play_computer_game(seats, static_cast<std::int16_t>(seed));
  }
  return kept;
}

}  // namespace bench
