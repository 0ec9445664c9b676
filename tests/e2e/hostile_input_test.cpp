// Nothing typed or pasted ends or derails a game: the pictures of control
// codes are characters, a malformed byte is one refused key, and the
// markers some terminals put around a paste are dropped.
#include <gtest/gtest.h>

#include <string>

#include "e2e/game_session.hpp"
#include "e2e/tmux_driver.hpp"

namespace {

using e2e::GameSession;
using e2e::Prompt;

class HostileInput : public e2e::FixedClockTest {};

// Brings a new game to the first name prompt.
void reach_first_name(GameSession& game) {
  game.expect_prompt(Prompt::PLAYERS);
  game.type_line("2");
  game.expect_prompt(Prompt::NAME);
}

// After the first name the game greets the player on row 7 and asks for
// the second name on row 8.
void expect_first_name(GameSession& game, const std::string& greeting) {
  game.expect_prompt(Prompt::NAME);
  EXPECT_EQ(game.last().row_trimmed(7), greeting) << game.last().dump();
  EXPECT_EQ(game.last().cursor_row, 8) << game.last().dump();
}

TEST_F(HostileInput, PastedPicturesOfControlCodesAreNoKeys) {
  GameSession game;
  reach_first_name(game);
  // ♥ would be Ctrl-C, ♪ Enter, ← Esc, ◘ Backspace, ↔ Left, ○ Tab, ⌂ Del:
  // each is refused; ☺ and ↑ are stored as characters always were.
  game.tmux().send_text("A☺♥♪←◘↔○⌂↑B");
  game.type_line("");
  expect_first_name(game, " HI, A☺↑B");
  EXPECT_EQ(game.last().row_trimmed(6), "PLAYER  1 WHAT IS YOUR NAME? A☺↑B");
}

TEST_F(HostileInput, AMalformedByteLosesNothingAfterIt) {
  struct Case {
    const char* locale;
    std::string bytes;
  };
  const Case cases[] = {
      {"C.UTF-8",
       "\xc3"
       "AB\r"},
      {"C.UTF-8",
       "\xe0"
       "AB\r"},
      {"C.UTF-8",
       "\xff"
       "AB\r"},
      {"C",
       "\xe9"
       "AB\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes) + " in " + c.locale);
    GameSession::Options options;
    options.locale = c.locale;
    GameSession game(options);
    reach_first_name(game);
    game.tmux().send_bytes(c.bytes);
    expect_first_name(game, " HI, AB");
  }
}

TEST_F(HostileInput, PasteMarkersAreDropped) {
  GameSession game;
  reach_first_name(game);
  game.tmux().send_bytes("AN\x1b[200~N\x1b[201~\r");
  expect_first_name(game, " HI, ANN");
}

}  // namespace
