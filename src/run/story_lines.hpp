#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "run/story.hpp"

namespace run {

// Whole dollars with thousands' commas; with `sign`, a + or a minus
// before them (U+2212 when unicode).
std::string money_text(float amount, bool sign, bool unicode);

// Who is ahead at the story's end, in a sentence: "ANN wins.".
std::string verdict(const GameStory& story);

// One line of the turning points: every happening of one move.
struct StoryLine {
  int move = 0;
  std::string text;
};

// The turning points a line a move ("move 17, ANN: ALTAIR merged into
// BETELGEUSE, ANN +$410,000, BOB -$120,000"), `glue` between each name and
// its amount so that a reader keeps them together.
std::vector<StoryLine> turning_point_lines(const GameStory& story,
                                           bool unicode,
                                           std::string_view glue);

}  // namespace run
