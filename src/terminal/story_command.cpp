/*
 * Prints the story of recorded games on the standard output, and supplies the standings shown
 * after a game at the terminal. tell_story finds the record, loads it, drops games with nothing to
 * tell and prints the rest in the look that output_look works out. Messages about failures go to
 * the standard error, so redirected output holds only the story.
 */
#include "terminal/story_command.hpp"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "terminal/kept_games.hpp"

namespace terminal {
namespace {

constexpr int DEFAULT_COLUMNS = 80;
// Narrower than this the chart has no room; wider is kept to the width.
constexpr int MIN_COLUMNS = 20;
constexpr int MAX_COLUMNS = 1000;

// Asks the terminal first. If that fails or reports a width of 0, COLUMNS is tried, then the
// default.
int output_columns(bool tty) {
  if (tty) {
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
      return std::max<int>(MIN_COLUMNS, size.ws_col);
    }
  }
  const char* columns = std::getenv("COLUMNS");
  if (columns != nullptr) {
    char* end = nullptr;
    const long value = std::strtol(columns, &end, 10);
    // The whole value must be a positive number: "120x" is passed over, while "5" becomes 20 and
    // "5000" becomes 1000.
    if (end != columns && *end == '\0' && value > 0) {
      return static_cast<int>(
          std::clamp<long>(value, MIN_COLUMNS, MAX_COLUMNS));
    }
  }
  return DEFAULT_COLUMNS;
}

}  // namespace

StoryLook output_look() {
  const bool tty = ::isatty(STDOUT_FILENO) != 0;
  // The character set is that of the program's current locale.
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  return story_look(std::getenv("TERM"), std::getenv("NO_COLOR"), utf8, tty,
                    output_columns(tty));
}

std::string last_word(const run::StoryTeller& teller, const StoryLook& look) {
  const std::vector<run::GameStory>& stories = teller.stories();
  // The search runs from the back, so an unfinished game at the end is passed over for the
  // finished one before it.
  const auto last =
      std::find_if(stories.rbegin(), stories.rend(),
                   [](const run::GameStory& story) { return story.finished; });
  if (last == stories.rend()) {
    return "";
  }
  std::string text = "\n";
  text += standings_text(*last, look);
  return text;
}

// Returns 0 when a story was told, 1 when there is none to tell and 2 when the record cannot be
// loaded or replayed.
int tell_story(const std::string& file) {
  std::filesystem::path path = file;
  if (path.empty()) {
    try {
      path = finished_game(
          kept_games_folder(std::getenv("XDG_STATE_HOME"), std::getenv("HOME")),
          1);
    } catch (const RecordFileError& error) {
      std::fprintf(stderr, "%s\n", error.what());
      return 1;
    }
    // With an error code the check does not throw: a path that cannot be examined counts as
    // absent.
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored)) {
      std::fprintf(stderr,
                   "novaroute: no finished game is kept in %s: 'novaroute "
                   "--story FILE' tells the story of a record\n",
                   path.parent_path().c_str());
      return 1;
    }
  }
  std::vector<run::GameStory> stories;
  try {
    stories = run::story_of(load_record(path).record);
  } catch (const RecordFileError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 2;
  } catch (const record::RecordError& error) {
    std::fprintf(stderr, "novaroute: %s, %s\n", path.c_str(), error.what());
    return 2;
  }
  // Games without any worths have no standings and no chart. They go before the counting, so "Game
  // 1 of 2" numbers only the games told.
  std::erase_if(
      stories, [](const run::GameStory& story) { return story.worth.empty(); });
  if (stories.empty()) {
    std::fprintf(stderr,
                 "novaroute: the game of %s has not come to its first "
                 "move\n",
                 path.c_str());
    return 1;
  }
  const StoryLook look = output_look();
  for (std::size_t i = 0; i < stories.size(); ++i) {
    if (stories.size() > 1) {
      std::printf("%sGame %zu of %zu\n", i == 0 ? "" : "\n", i + 1,
                  stories.size());
    }
    std::fputs(story_text(stories[i], look).c_str(), stdout);
  }
  return 0;
}

}  // namespace terminal
