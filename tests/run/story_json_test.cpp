// The story as the page's chart reads it: names as the screen shows them,
// every worth the very float the story holds, and the turning points'
// lines with each name held to its amount.
#include "run/story_json.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "run/story.hpp"

namespace {

// Two players over two moves; the second merges ALTAIR into BETELGEUSE.
run::GameStory merging_story() {
  run::GameStory story;
  story.player_count = 2;
  story.names[1] = "ANN";
  story.names[2] = "B\"\\\x99";  // a quote, a backslash and code 153, Ö
  story.worth = {{0.0f, 6000.0f, 6000.0f},
                 {0.0f, 6000.0f, 6123.45f},
                 {0.0f, 1234567.25f, 987.125f}};
  story.movers = {1, 2};
  run::TurningPoint merged;
  merged.kind = run::TurningPoint::Kind::MERGED;
  merged.move = 1;
  merged.player = 2;
  merged.company = 1;
  merged.into = 2;
  story.turning_points = {merged};
  story.finished = true;
  return story;
}

// The numbers of the "worth" array, read back as floats.
std::vector<float> worths_in(const std::string& json) {
  std::vector<float> found;
  const std::size_t start = json.find("\"worth\":[");
  const std::size_t end = json.find("]]", start);
  const char* at = json.c_str() + start + 9;
  const char* stop = json.c_str() + end;
  while (at < stop) {
    if (*at == '[' || *at == ',' || *at == ']') {
      ++at;
      continue;
    }
    char* past = nullptr;
    found.push_back(std::strtof(at, &past));
    at = past;
  }
  return found;
}

TEST(StoryJson, NamesAreTheScreensGlyphsInUtf8WithQuotesEscaped) {
  const std::string json = run::story_json(merging_story());
  EXPECT_NE(json.find("\"players\":[\"ANN\",\"B\\\"\\\\\u00d6\"]"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"movers\":[1,2]"), std::string::npos) << json;
  EXPECT_NE(json.find("\"finished\":true"), std::string::npos) << json;
}

TEST(StoryJson, WorthsReadBackAsTheVeryFloats) {
  const run::GameStory story = merging_story();
  const std::vector<float> found = worths_in(run::story_json(story));
  std::vector<float> held;
  for (const run::Worths& worths : story.worth) {
    held.push_back(worths[1]);
    held.push_back(worths[2]);
  }
  EXPECT_EQ(found, held);
}

TEST(StoryJson, TurningPointsAreLinesWithNamesHeldToTheirAmounts) {
  const std::string json = run::story_json(merging_story());
  // A minus of the page's own, a no-break space before each amount.
  const std::string line =
      "{\"move\":1,\"text\":\"move 1, B\\\"\\\\\u00d6: ALTAIR merged into "
      "BETELGEUSE, B\\\"\\\\\u00d6\u00a0\u2212$5,136, ANN\u00a0+$1,228,567\"}";
  EXPECT_NE(json.find(line), std::string::npos) << json;
  EXPECT_NE(json.find("\"verdict\":\"ANN wins.\""), std::string::npos) << json;
}

}  // namespace
