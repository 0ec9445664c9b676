/*
 * Writes a story as one JSON object, built by appending to a string. Names are turned into UTF-8
 * before anything else, so that the verdict and the turning point texts, which are made from the
 * same story, carry the converted names too.
 */
#include "run/story_json.hpp"

#include <array>
#include <cstdio>

#include "console/cp437.hpp"
#include "console/utf8.hpp"
#include "run/story_lines.hpp"

namespace run {
namespace {

// A JSON string of UTF-8 text.
void append_string(std::string& out, std::string_view text) {
  // Control characters become spaces, which keeps the string valid without escape codes. The test
  // casts to unsigned because the bytes of UTF-8 letters may be negative as plain char and would
  // then be blanked as well.
  out += '"';
  for (const char ch : text) {
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (static_cast<unsigned char>(ch) < 0x20U) {
      out += ' ';
    } else {
      out += ch;
    }
  }
  out += '"';
}

// A name as the screen shows its code page 437 bytes, in UTF-8.
std::string shown_name(std::string_view name) {
  std::string out;
  for (const char ch : name) {
    // The cast keeps bytes from 128 up from becoming negative indexes into the table.
    console::append_utf8(
        out, console::CP437_TO_UNICODE.at(static_cast<unsigned char>(ch)));
  }
  return out;
}

void append_float(std::string& out, float value) {
  // Nine digits give back the very float.
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.9g", static_cast<double>(value));
  out += text.data();
}

}  // namespace

std::string story_json(const GameStory& told) {
  // A copy, so the caller's story keeps its code page 437 names.
  GameStory story = told;
  for (std::string& name : story.names) {
    name = shown_name(name);
  }
  std::string out = "{\"players\":[";
  for (int p = 1; p <= story.player_count; ++p) {
    out += p > 1 ? "," : "";
    append_string(out, story.names[static_cast<std::size_t>(p)]);
  }
  out += "],\"movers\":[";
  for (std::size_t k = 0; k < story.movers.size(); ++k) {
    out += k > 0 ? "," : "";
    // Movers are numbered from 1 while the players array starts at 0, so mover 2 is the second
    // name, at index 1.
    out += std::to_string(story.movers[k]);
  }
  out += "],\"worth\":[";
  // A finished game has one more row here than it has movers, the extra row being the final
  // worths.
  for (std::size_t k = 0; k < story.worth.size(); ++k) {
    out += k > 0 ? ",[" : "[";
    for (int p = 1; p <= story.player_count; ++p) {
      out += p > 1 ? "," : "";
      append_float(out, story.worth[k][static_cast<std::size_t>(p)]);
    }
    out += ']';
  }
  out += "],\"finished\":";
  out += story.finished ? "true" : "false";
  out += ",\"verdict\":";
  append_string(out, verdict(story));
  out += ",\"points\":[";
  bool first = true;
  // A no-break space holds a name to its amount.
  for (const StoryLine& line : turning_point_lines(story, true, "\u00a0")) {
    out += first ? "{\"move\":" : ",{\"move\":";
    first = false;
    out += std::to_string(line.move) + ",\"text\":";
    append_string(out, line.text);
    out += '}';
  }
  return out + "]}";
}

}  // namespace run
