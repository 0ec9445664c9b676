#pragma once

#include <string>
#include <vector>

namespace terminal {

// Where the game's screen of `width` x 25 cells stands in a terminal of
// `lines` x `columns`: from the top-left corner when the sizes match,
// centred in a larger one, nowhere in a smaller one.
struct Placement {
  bool fits = false;
  int top = 0;
  int left = 0;
};
Placement place_screen(int lines, int columns, int width);

// The request shown instead of the game in a terminal that is too small,
// word-wrapped to its width.
std::vector<std::string> too_small_message(int columns, int width);

}  // namespace terminal
