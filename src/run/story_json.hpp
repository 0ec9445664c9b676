#pragma once

#include <string>

#include "run/story.hpp"

namespace run {

// A story for the page's chart, as JSON: {"players": names, "movers",
// "worth": one array of the players' worths for each move and the end,
// "finished", "verdict", "points": [{"move", "text"}]}. Names in UTF-8,
// worths as their floats exactly.
std::string story_json(const GameStory& story);

}  // namespace run
