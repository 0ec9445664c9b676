#pragma once

#include <string>

#include "run/story.hpp"
#include "run/story_lines.hpp"

namespace terminal {

// How the story is printed: its width, and whether the terminal shows
// Unicode's box and block characters and colours.
struct StoryLook {
  int columns = 80;
  bool unicode = false;
  bool colour = false;
};

// `term` and `no_color` as the environment gives them (null when unset),
// `utf8` whether the locale's characters are, `tty` whether the output is
// a terminal. TERM=linux, xterm and dumb get plain ASCII and no colour:
// their fonts or descriptions do not promise the block characters.
StoryLook story_look(const char* term,
                     const char* no_color,
                     bool utf8,
                     bool tty,
                     int columns);

using run::money_text;

// Each player's net worth and the winner, for the normal screen when the
// game is over.
std::string standings_text(const run::GameStory& story, const StoryLook& look);

// The standings, the turning points and the worths over the game as a
// chart, all within look.columns.
std::string story_text(const run::GameStory& story, const StoryLook& look);

}  // namespace terminal
