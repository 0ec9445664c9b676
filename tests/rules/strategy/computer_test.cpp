#include "rules/strategy/computer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/galaxy.hpp"

namespace {

// Two companies, each held by one player; offered: a square that grows A
// next to a star, one that grows B next to a star, and one far from both.
void two_companies(test::GameFixture& fixture) {
  fixture.galaxy({
      "AA..........",
      "..*.........",
      "............",
      "............",
      "BB..........",
      "..*.........",
  });
  fixture.company('A').share_price = 300.0f;
  fixture.company('B').share_price = 300.0f;
  fixture.holdings('A', 1) = 40.0f;
  fixture.holdings('B', 2) = 40.0f;
  auto& state = fixture.game.state;
  state.candidates = {game::Square{}, {1, 3}, {5, 3}, {9, 12}};
  state.candidate_count = 3;
  state.move_count = 10;
}

TEST(ComputerMove, GrowsItsOwnCompanyRatherThanARivals) {
  struct Case {
    int player;
    std::string square;
  };
  const Case kCases[] = {{1, "1C"}, {2, "5C"}};
  for (const Case& c : kCases) {
    test::GameFixture fixture(2);
    two_companies(fixture);
    fixture.game.state.current_player = c.player;
    strategy::ComputerPlayer computer;
    EXPECT_EQ(computer.move_answer(fixture.game.state), c.square)
        << "player " << c.player;
  }
}

TEST(ComputerMove, SameStateSameAnswer) {
  test::GameFixture fixture(2);
  two_companies(fixture);
  const game::GameState before = fixture.game.state;
  strategy::ComputerPlayer first;
  strategy::ComputerPlayer second;
  const std::string answer = first.move_answer(fixture.game.state);
  EXPECT_EQ(second.move_answer(fixture.game.state), answer);
  EXPECT_EQ(first.move_answer(fixture.game.state), answer);
  EXPECT_EQ(fixture.game.state, before);
}

TEST(ComputerPurchase, MovesItsMoneyFromABoxedInCompanyToOneWithRoom) {
  // A cannot grow (stars all round it); B has the whole galaxy. A comes
  // first in the purchase, so its shares can pay for B's.
  test::GameFixture fixture(2);
  fixture.galaxy({
      ".*..........",
      "*A*.........",
      ".*..........",
      "............",
      "......B.....",
  });
  fixture.company('A').share_price = 2000.0f;
  fixture.company('B').share_price = 100.0f;
  fixture.holdings('A', 1) = 20.0f;
  fixture.holdings('B', 1) = 5.0f;
  fixture.cash(1) = 1050.0f;
  fixture.game.state.move_count = 4;
  strategy::ComputerPlayer computer;
  EXPECT_EQ(computer.purchase_answers(fixture.game.state),
            (std::vector<std::string>{"-20", "410"}));
}

TEST(ComputerPurchase, KeepsAStakeInTheCompaniesItDoesNotBuy) {
  // Mergers pay a bonus to every holder of the absorbed company: three
  // shares of each other company claim a part of it.
  test::GameFixture fixture(2);
  fixture.galaxy({
      "A...........",
      "............",
      "............",
      "............",
      "......B.....",
      "............",
      "...........C",
  });
  fixture.company('A').share_price = 400.0f;
  fixture.company('B').share_price = 100.0f;
  fixture.company('C').share_price = 500.0f;
  fixture.holdings('C', 1) = 1.0f;
  fixture.cash(1) = 6000.0f;
  strategy::ComputerPlayer computer;
  // 3 of A for 1200, 2 more of C for 1000, the rest (3800) into B.
  EXPECT_EQ(computer.purchase_answers(fixture.game.state),
            (std::vector<std::string>{"3", "38", "2"}));
}

}  // namespace
