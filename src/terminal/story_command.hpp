#pragma once

#include <string>

#include "run/story.hpp"
#include "terminal/story_text.hpp"

namespace terminal {

// The look of the standard output, from the environment: its width from
// the terminal, or COLUMNS where it is not one.
StoryLook output_look();

// After a game at the terminal: the standings of the run's last finished
// game, for the normal screen; empty when none finished.
std::string last_word(const run::StoryTeller& teller, const StoryLook& look);

// `novaroute --story [FILE]`: the story of a record's games, of the last
// finished game kept when `file` is empty. Returns the exit status.
int tell_story(const std::string& file);

}  // namespace terminal
