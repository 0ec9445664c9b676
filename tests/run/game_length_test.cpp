/*
 * Checks the box that asks for a new maximum number of moves: first by calling the dialogue on a
 * prepared screen, then through F1 pressed inside a typed line, and last in a whole played game. A
 * harness feeds scripted keys and compares screen text, colours and cursor. When the keys run out
 * the console throws, which leaves the screen as it stood at the open prompt, ready to compare.
 * The tests that read a line on a bare harness arm the key first.
 */
#include "run/game_length.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "console/headless.hpp"
#include "console/line_input.hpp"
#include "run/turn.hpp"
#include "support/harness.hpp"
#include "support/scripted_player.hpp"

namespace {

// A screen whose top-left corner holds text in yellow on blue, with a line
// half printed further down; the interrupted flow has green selected.
void draw_interrupted_screen(test::Harness& h) {
  h.console.set_colour(14, 1);
  // The first three rows are exactly 40 characters, the full width. print_text ends no line by
  // itself (HALF-W is later continued with AY), so only a full row puts the next text at the start
  // of a new one.
  h.console.print_text("1111111111222222222233333333334444444444");
  h.console.print_text("aaaaaaaaaabbbbbbbbbbccccccccccdddddddddd");
  h.console.print_text("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,:;");
  h.console.print_text("unchanged row below the corner");
  h.console.locate(10, 1);
  h.console.print_text("HALF-W");
  // Selected but not printed with, so the tests can tell whether the box takes the current colours
  // or those of the cells under it.
  h.console.set_colour(2, 0);
}

// An attribute is background times 16 plus foreground: yellow 14 on blue 1 gives 1 * 16 + 14 =
// 0x1E, green 2 on black 0 gives 0x02. Cells never printed on hold 0x07.
const std::map<char, std::uint8_t> LEGEND = {{'.', 0x07},
                                             {'y', 0x1E},
                                             {'g', 0x02}};

TEST(GameLengthDialogue, DrawsItsBoxOverTheCornerAtTheFirstTurn) {
  test::Harness h;
  h.game.state.move_count = 0;
  h.game.state.max_moves = 48;
  draw_interrupted_screen(h);

  // The keys run out while the dialogue waits for the new maximum.
  EXPECT_THROW(run::game_length_dialogue(h.game), console::OutOfKeys);
  // The box is 20 columns wide and its rows are padded with blanks, so green covers columns 1 to
  // 20 and everything from column 21 on is untouched. The prompt with its question mark and space
  // takes 14 columns, which leaves the cursor at 15.
  h.expect({.text = {"Present move= 0     33333333334444444444|",
                     "Present max.= 48    ccccccccccdddddddddd|",
                     "New maximum=?       UVWXYZ0123456789.,:;|",
                     "unchanged row below the corner          |",
                     "                                        |*5",
                     "HALF-W                                  |",
                     "                                        |*15"},
            .attr = {"ggggggggggggggggggggyyyyyyyyyyyyyyyyyyyy|*3",
                     "yyyyyyyyyyyyyyyyyyyyyyyyyyyyyy..........|",
                     "........................................|*5",
                     "yyyyyy..................................|",
                     "........................................|*15"},
            .legend = LEGEND,
            .cursor = {{3, 15}}});
}

TEST(GameLengthDialogue, PutsTheCornerBackInTheCurrentColoursAndTheCursor) {
  test::Harness h("60\r");
  h.game.state.move_count = 10;
  h.game.state.max_moves = 48;
  draw_interrupted_screen(h);

  run::game_length_dialogue(h.game);
  EXPECT_EQ(h.game.state.max_moves, 60);
  // The half-printed line goes on where it stopped.
  h.console.print_text("AY");
  // The characters under the box return, but not their colours: columns 1 to 20 of the three rows
  // are green now. The cursor came back to column 7, behind HALF-W, so AY leaves it at column 9.
  h.expect({.text = {"1111111111222222222233333333334444444444|",
                     "aaaaaaaaaabbbbbbbbbbccccccccccdddddddddd|",
                     "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,:;|",
                     "unchanged row below the corner          |",
                     "                                        |*5",
                     "HALF-WAY                                |",
                     "                                        |*15"},
            .attr = {"ggggggggggggggggggggyyyyyyyyyyyyyyyyyyyy|*3",
                     "yyyyyyyyyyyyyyyyyyyyyyyyyyyyyy..........|",
                     "........................................|*5",
                     "yyyyyygg................................|",
                     "........................................|*15"},
            .legend = LEGEND,
            .cursor = {{10, 9}}});
}

TEST(GameLengthDialogue, ANonZeroAnswerIsTheNewMaximum) {
  // Zero and an empty line keep the 48 already set, while -5 is stored as typed.
  const struct {
    const char* answer;
    int max_moves;
  } cases[] = {
      {"60", 60}, {"1", 1}, {"-5", -5}, {"0", 48}, {"", 48},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("answer \"") + c.answer + "\"");
    test::Harness h(std::string(c.answer) + "\r");
    h.game.state.max_moves = 48;
    run::game_length_dialogue(h.game);
    EXPECT_EQ(h.game.state.max_moves, c.max_moves);
    // Each answer takes exactly one line: a repeated question would have run out of keys and
    // thrown.
    EXPECT_EQ(h.platform.keys_left(), 0u);
  }
}

TEST(GameLengthDialogue, AnOverflowingAnswerIsAskedAgainAndItsMessagesStay) {
  test::Harness h("40000\r25\r");
  h.game.state.max_moves = 48;
  h.console.locate(12, 5);

  run::game_length_dialogue(h.game);
  EXPECT_EQ(h.game.state.max_moves, 25);
  // Only rows 1 to 3 are put back. The two messages and the second prompt landed on rows 4 to 6,
  // below the saved corner, and so remain, while the cursor still returns to row 12, column 5.
  h.expect({.text = {"                                        |*3",
                     "Overflow                                |",
                     "?Redo from start                        |",
                     "New maximum=? 25                        |",
                     "                                        |*19"},
            .cursor = {{12, 5}}});
}

TEST(GameLengthKey, F1TypedInALineOpensTheDialogueOnlyAfterEnter) {
  {
    SCOPED_TRACE("the moment the dialogue asks");
    test::Harness h("3<F1>C\r");
    h.game.state.max_moves = 48;
    run::arm_game_length_key(h.game);
    h.console.locate(10, 1);
    // The exception leaves from inside input_text, so the dialogue runs before the line is handed
    // to the caller. The row already reads 3C: the C typed after F1 still went into the line, and
    // F1 itself left no character.
    EXPECT_THROW(console::input_text(h.console, "WHAT IS YOUR MOVE"),
                 console::OutOfKeys);
    h.expect({.text = {"Present move= 0                         |",
                       "Present max.= 48                        |",
                       "New maximum=?                           |",
                       "                                        |*6",
                       "WHAT IS YOUR MOVE? 3C                   |",
                       "                                        |*15"},
              .cursor = {{3, 15}}});
  }
  {
    SCOPED_TRACE("the line handed over as typed");
    test::Harness h("3<F1>C\r60\r");
    h.game.state.max_moves = 48;
    run::arm_game_length_key(h.game);
    h.console.locate(10, 1);
    // The 60 goes to the dialogue and not into the line. Afterwards the cursor is at the start of
    // row 11, where Enter had left it.
    EXPECT_EQ(console::input_text(h.console, "WHAT IS YOUR MOVE"), "3C");
    EXPECT_EQ(h.game.state.max_moves, 60);
    h.expect({.text = {"                                        |*9",
                       "WHAT IS YOUR MOVE? 3C                   |",
                       "                                        |*15"},
              .cursor = {{11, 1}}});
  }
}

TEST(GameLengthKey, F1DuringTheDialogueIsServedOnceRightAfterIt) {
  {
    SCOPED_TRACE("two presses during the first dialogue, one more dialogue");
    // The first dialogue takes 7. Both presses during it merge into one request, so a second
    // dialogue follows and takes 9; a third would find no keys and throw.
    test::Harness h("X<F1>\r7<F1><F1>\r9\r");
    h.game.state.max_moves = 48;
    run::arm_game_length_key(h.game);
    EXPECT_EQ(console::input_text(h.console, "NAME"), "X");
    EXPECT_EQ(h.game.state.max_moves, 9);
    EXPECT_EQ(h.platform.keys_left(), 0u);
    EXPECT_FALSE(h.console.game_length_request());
  }
  {
    SCOPED_TRACE("the second dialogue shows the first one's answer");
    test::Harness h("X<F1>\r7<F1>\r");
    h.game.state.max_moves = 48;
    run::arm_game_length_key(h.game);
    // The first dialogue has taken 7 and closed, and the keys run out in the second.
    EXPECT_THROW(console::input_text(h.console, "NAME"), console::OutOfKeys);
    h.expect({.text = {"Present move= 0                         |",
                       "Present max.= 7                         |",
                       "New maximum=?                           |",
                       "                                        |*22"},
              .last_row = 3});
  }
}

// Plays real turns: needs the offer, the turn screen, placement and the
// share purchase.
TEST(GameLengthKey, SixtyAnsweredDuringMoveTenEndsTheGameAfterMove59) {
  test::PlayedGame g(2);
  // F1 at the first turn (kept with 0) and, in the middle of the move typed
  // at move 10, the new maximum.
  g.player.maxima = {"0", "60"};
  g.player.move = [](const game::GameState& s) {
    const std::string square = test::ScriptedPlayer::first_candidate(s);
    if (s.move_count == 0) {
      return "<F1>" + square;
    }
    if (s.move_count == 10) {
      // A square such as 5C is typed as 5, F1, C.
      return square.substr(0, 1) + "<F1>" + square.substr(1);
    }
    return square;
  };
  run::run_game(g.game, 1);

  EXPECT_EQ(g.player.dialogues, 2);
  EXPECT_EQ(g.game.state.max_moves, 60);
  // Moves count from 0, so a maximum of 60 gives turns 0 to 59 and the count stands at 60 when the
  // game ends.
  EXPECT_EQ(g.game.state.move_count, 60);
  ASSERT_EQ(g.player.turns.size(), 60u);
  EXPECT_EQ(g.player.turns.back().move_count, 59);
  // The second box shows 10 and not 11, because the dialogue opens as soon as the line is entered,
  // before the move is counted. It still shows 48, since the first answer was 0.
  EXPECT_EQ(g.player.boxes, (std::vector<std::string>{
                                "Present move= 0     /Present max.= 48    ",
                                "Present move= 10    /Present max.= 48    "}));
  // The move typed around the F1 was placed as typed.
  const game::Square typed = g.player.turns[10].candidates[1];
  // turns holds what the player saw at each move, so the square typed at move 10 must be occupied
  // on the map of move 11.
  EXPECT_NE(g.player.turns[11].map.at(typed.row, typed.column),
            game::CellCode::EMPTY_SPACE);
}

}  // namespace
