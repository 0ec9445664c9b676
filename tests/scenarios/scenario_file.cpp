/*
 * Reads game scripts and turns console screens into a text form that can be stored, read back and
 * compared. read_script collects the settings line by line and, once past the "keys" line, takes
 * the rest of the file as key text for test::keys. capture maps each attribute byte to a legend
 * letter, format_screen writes the result, and parse_screen reads the same sections in the same
 * order, so those two must change together. compare looks attributes up through each side's own
 * legend, which lets two files use different letters for the same colours.
 */
#include "scenario_file.hpp"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/key_script.hpp"
#include "support/screen_expect.hpp"

namespace scenario {
namespace {

constexpr int ROWS = console::SCREEN_ROWS;
constexpr int COLUMNS = 40;

[[noreturn]] void bad(const std::string& where, const std::string& what) {
  throw std::runtime_error(where + ": " + what);
}

std::string trimmed(const std::string& line) {
  const auto first = line.find_first_not_of(" \t\r");
  if (first == std::string::npos) {
    return "";
  }
  return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

console::TimeOfDay parse_time(const std::string& text,
                              const std::string& where) {
  console::TimeOfDay time;
  char dot = 0;
  char colon1 = 0;
  char colon2 = 0;
  std::istringstream in(text);
  in >> time.hours >> colon1 >> time.minutes >> colon2 >> time.seconds >> dot >>
      time.hundredths;
  // A missing part fails the stream: "12:00:00" leaves nothing to read into dot, so it is refused
  // like a wrong separator or an hour of 24.
  if (!in || colon1 != ':' || colon2 != ':' || dot != '.' || time.hours < 0 ||
      time.hours > 23 || time.minutes < 0 || time.minutes > 59 ||
      time.seconds < 0 || time.seconds > 59 || time.hundredths < 0 ||
      time.hundredths > 99) {
    bad(where, "the time must read HH:MM:SS.hh");
  }
  return time;
}

// Glyphs in a UTF-8 text: every byte that does not continue a sequence.
std::size_t glyphs(const std::string& text) {
  std::size_t count = 0;
  for (const char c : text) {
    // Continuation bytes have the top bits 10. The three bytes E2 98 BC of ☼ therefore count as
    // one glyph, through E2 alone.
    count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  }
  return count;
}

}  // namespace

Script read_script(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) {
    bad(file.string(), "cannot be read");
  }
  Script script;
  bool have_time = false;
  bool in_keys = false;
  std::string keys;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string where = file.string() + ":" + std::to_string(number);
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    // Tested before the keys section is handled, so comments work there too. A '#' meant as a key
    // must not be the first character of its line.
    if (!line.empty() && line[0] == '#') {
      continue;
    }
    // The section has no end mark: a later "time" or "screens" line would be read as keys. Lines
    // are not trimmed here, because leading and trailing blanks are keys.
    if (in_keys) {
      // Line breaks only lay the script out; \r is Enter, \\ a backslash.
      for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '\\') {
          keys += line[i];
        } else if (i + 1 < line.size() && line[i + 1] == 'r') {
          keys += '\r';
          ++i;
        } else if (i + 1 < line.size() && line[i + 1] == '\\') {
          // Handed on by character code in the bracket notation that test::keys reads.
          keys += "<#92>";
          ++i;
        } else {
          bad(where, "a backslash is \\r (Enter) or \\\\ (itself)");
        }
      }
      continue;
    }
    const std::string content = trimmed(line);
    if (content.empty()) {
      continue;
    }
    const auto space = content.find(' ');
    const std::string word = content.substr(0, space);
    const std::string rest =
        space == std::string::npos ? "" : trimmed(content.substr(space));
    if (word == "time") {
      script.time = parse_time(rest, where);
      have_time = true;
    } else if (word == "screens") {
      std::istringstream numbers(rest);
      int wait = 0;
      while (numbers >> wait) {
        script.screens.push_back(wait);
      }
      // The loop stops both at the end of the line and at a word that is no number. Only the first
      // sets eof: "1 x" stops at x with input left and is refused.
      if (!numbers.eof()) {
        bad(where, "screens takes wait numbers");
      }
    } else if (word == "keys" && rest.empty()) {
      in_keys = true;
    } else {
      bad(where, "expected time, screens or keys, not \"" + content + "\"");
    }
  }
  if (!have_time || !in_keys) {
    bad(file.string(), "a script needs a time line and a keys section");
  }
  // The key text is parsed as one piece after the last line, so an error here can name the file
  // but no line. It is rethrown as the runtime_error that callers expect.
  try {
    script.keys = test::keys(keys);
  } catch (const std::invalid_argument& e) {
    bad(file.string(), e.what());
  }
  return script;
}

// Fills in the cells, legend and cursor; scenario, wait and where are left for the caller to set.
ScreenFile capture(const console::Screen& screen,
                   const console::CursorState& cursor,
                   const std::map<char, std::uint8_t>& legend) {
  ScreenFile out;
  out.legend = legend;
  // The legend turned round, from attribute to letter. If two letters share an attribute, emplace
  // keeps the first in map order.
  std::map<std::uint8_t, char> letter_of;
  for (const auto& [letter, attr] : legend) {
    letter_of.emplace(attr, letter);
  }
  const std::string spare =
      ".abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int r = 1; r <= ROWS; ++r) {
    out.text.push_back(test::row_text(screen, r) + "|");
    std::string letters;
    for (int c = 1; c <= COLUMNS; ++c) {
      const std::uint8_t attr = screen.at(r, c).attr;
      if (!letter_of.contains(attr)) {
        // '.' is kept for the plain grey on black when it is free.
        char letter = 0;
        // A new attribute takes the first letter not yet in the legend. With an empty legend, 0x07
        // gets '.', and the first other attribute gets 'a', even if it appears before any 0x07.
        for (const char candidate : spare) {
          if (!out.legend.contains(candidate) &&
              (candidate != '.' || attr == 0x07)) {
            letter = candidate;
            break;
          }
        }
        if (letter == 0) {
          bad("screen", "more attributes than legend letters");
        }
        letter_of.emplace(attr, letter);
        out.legend.emplace(letter, attr);
      }
      letters += letter_of.at(attr);
    }
    out.attr.push_back(letters + "|");
  }
  out.cursor_row = cursor.row;
  out.cursor_column = cursor.column;
  out.cursor_visible = cursor.visible;
  return out;
}

// Sections come out in the fixed order parse_screen demands. The legend is a sorted map, so equal
// contents give identical text.
std::string format_screen(const ScreenFile& screen) {
  std::ostringstream out;
  out << "scenario " << screen.scenario << "\n"
      << "wait " << screen.wait << "\n"
      << "where " << screen.where << "\n"
      << "text\n";
  for (const std::string& row : screen.text) {
    out << row << "\n";
  }
  out << "attr\n";
  for (const std::string& row : screen.attr) {
    out << row << "\n";
  }
  out << "legend\n";
  for (const auto& [letter, attr] : screen.legend) {
    // Two digits and the terminating zero; an attribute is one byte, so FF is the widest value.
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", attr);
    out << letter << " " << hex << "\n";
  }
  out << "cursor " << screen.cursor_row << " " << screen.cursor_column << " "
      << (screen.cursor_visible ? "shown" : "hidden") << "\n";
  return out.str();
}

ScreenFile parse_screen(const std::string& content, const std::string& name) {
  std::istringstream in(content);
  std::string line;
  int number = 0;
  // Advances the shared `line` and returns its "name:number" for error messages, so each call
  // overwrites the line before it.
  const auto next = [&](const char* what) {
    if (!std::getline(in, line)) {
      bad(name, std::string("ends before ") + what);
    }
    ++number;
    return name + ":" + std::to_string(number);
  };
  const auto field = [&](const std::string& key) {
    const std::string where = next(key.c_str());
    // The bare key is accepted as an empty value, which also lets section heads such as "text" go
    // through here.
    if (line.rfind(key + " ", 0) != 0 && line != key) {
      bad(where, "expected \"" + key + "\"");
    }
    return line.size() > key.size() ? line.substr(key.size() + 1) : "";
  };
  ScreenFile screen;
  screen.scenario = field("scenario");
  screen.wait = std::stoi(field("wait"));
  screen.where = field("where");
  for (const char* grid : {"text", "attr"}) {
    field(grid);
    auto& rows = grid[0] == 't' ? screen.text : screen.attr;
    for (int r = 1; r <= ROWS; ++r) {
      const std::string where = next(grid);
      // Counts glyphs, not bytes, since one cell may take several bytes in UTF-8. An empty line
      // fails the count first, so back() is not reached on it.
      if (glyphs(line) != COLUMNS + 1 || line.back() != '|') {
        bad(where, "a row is 40 cells then '|'");
      }
      rows.push_back(line);
    }
  }
  field("legend");
  for (;;) {
    // The legend has no length of its own and runs until the cursor line. Its entries are four
    // characters long, so none can look like "cursor ".
    const std::string where = next("cursor");
    if (line.rfind("cursor ", 0) == 0) {
      break;
    }
    unsigned attr = 0;
    char letter = 0;
    char space = 0;
    // %2X is content with one digit, so ". 7" still converts three fields; the length test is what
    // refuses it.
    if (std::sscanf(line.c_str(), "%c%c%2X", &letter, &space, &attr) != 3 ||
        space != ' ' || line.size() != 4) {
      bad(where, "a legend line is a letter, a blank and two hex digits");
    }
    screen.legend[letter] = static_cast<std::uint8_t>(attr);
  }
  std::istringstream cursor(line.substr(7));
  std::string shown;
  cursor >> screen.cursor_row >> screen.cursor_column >> shown;
  if (!cursor || (shown != "shown" && shown != "hidden")) {
    bad(name, "the cursor line is \"cursor ROW COLUMN shown|hidden\"");
  }
  screen.cursor_visible = shown == "shown";
  // After this check compare can call legend.at on a parsed screen without throwing. It waits
  // until here because the legend follows the attribute rows in the file.
  for (const std::string& row : screen.attr) {
    for (std::size_t c = 0; c < COLUMNS; ++c) {
      if (!screen.legend.contains(row[c])) {
        bad(name, std::string("letter '") + row[c] + "' is not in the legend");
      }
    }
  }
  return screen;
}

// Both screens need all 25 rows, as capture and parse_screen deliver them, since rows are indexed
// unchecked. The scenario, wait and where fields take no part.
std::string compare(const ScreenFile& expected, const ScreenFile& actual) {
  std::ostringstream problems;
  for (std::size_t r = 0; r < ROWS; ++r) {
    if (expected.text[r] != actual.text[r]) {
      problems << "row " << r + 1 << " text\n  want " << expected.text[r]
               << "\n  got  " << actual.text[r] << "\n";
    }
    bool attr_ok = true;
    for (std::size_t c = 0; c < COLUMNS; ++c) {
      attr_ok = attr_ok && expected.legend.at(expected.attr[r][c]) ==
                               actual.legend.at(actual.attr[r][c]);
    }
    if (!attr_ok) {
      problems << "row " << r + 1 << " attributes\n  want " << expected.attr[r]
               << "\n  got  " << actual.attr[r] << "\n";
    }
  }
  if (expected.cursor_row != actual.cursor_row ||
      expected.cursor_column != actual.cursor_column ||
      expected.cursor_visible != actual.cursor_visible) {
    problems << "cursor\n  want " << expected.cursor_row << " "
             << expected.cursor_column
             << (expected.cursor_visible ? " shown" : " hidden") << "\n  got  "
             << actual.cursor_row << " " << actual.cursor_column
             << (actual.cursor_visible ? " shown" : " hidden") << "\n";
  }
  return problems.str();
}

// Padding to four digits keeps names in wait order when sorted: 7 gives wait_0007.screen. Larger
// numbers just grow longer and still fit the buffer.
std::string screen_file_name(int wait) {
  char name[32];
  std::snprintf(name, sizeof name, "wait_%04d.screen", wait);
  return name;
}

}  // namespace scenario
