// Each player's net worth at every move prompt of a record and at its end,
// from the game's state alone (shares at their prices, and cash): what the
// page's chart is checked against. One line a point, the worths as floats.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "record/record.hpp"
#include "run/kept_play.hpp"
#include "run/program.hpp"
#include "run/turns.hpp"
#include "state/state.hpp"

namespace {

class Worths : public run::Turns {
 public:
  void answer_of(int /*player*/) override {}
  void dialogue(bool /*open*/) override {}
  void move_asked(const game::GameState& state) override { print(state); }
  void game_ended(const game::GameState& state) override { print(state); }

 private:
  static void print(const game::GameState& state) {
    for (int p = 1; p <= state.player_count; ++p) {
      float shares = 0.0f;
      for (int c = 1; c <= game::COMPANIES; ++c) {
        shares += state.holdings[c][p] * state.companies[c].share_price;
      }
      std::printf(p > 1 ? " %.9g" : "%.9g",
                  static_cast<double>(state.players[p].cash + shares));
    }
    std::printf("\n");
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: novaroute_worths RECORD\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  try {
    const record::Record record = record::parse_record(text.str());
    Worths worths;
    run::Options options = run::options_of(record.header);
    options.turns = &worths;
    run::replay_alone(record, options, false);
  } catch (const record::RecordError& error) {
    std::cerr << argv[1] << ":" << error.line() << ": " << error.what() << "\n";
    return 1;
  }
  return 0;
}
