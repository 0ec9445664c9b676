#include "terminal/story_command.hpp"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace terminal {
namespace {

constexpr int DEFAULT_COLUMNS = 80;
// Narrower than this the chart has no room; wider is kept to the width.
constexpr int MIN_COLUMNS = 20;
constexpr int MAX_COLUMNS = 1000;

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
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  return story_look(std::getenv("TERM"), std::getenv("NO_COLOR"), utf8, tty,
                    output_columns(tty));
}

std::string last_word(const run::StoryTeller& teller, const StoryLook& look) {
  const std::vector<run::GameStory>& stories = teller.stories();
  for (auto story = stories.rbegin(); story != stories.rend(); ++story) {
    if (story->finished) {
      return "\n" + standings_text(*story, look);
    }
  }
  return "";
}

}  // namespace terminal
