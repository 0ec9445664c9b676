#include "terminal/side_panel.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "support/utf8_locale.hpp"

namespace {

std::string narrow(const std::u32string& text) {
  std::string out;
  for (const char32_t c : text) {
    out.push_back(c < 128 ? static_cast<char>(c) : '#');
  }
  return out;
}

std::vector<std::string> shown(const terminal::PanelState& state,
                               int lines,
                               int columns) {
  std::vector<std::string> out;
  for (const std::u32string& line :
       terminal::panel_text(state, lines, columns)) {
    EXPECT_LE(line.size(), static_cast<std::size_t>(columns));
    out.push_back(narrow(line));
  }
  EXPECT_EQ(out.size(), static_cast<std::size_t>(lines));
  return out;
}

terminal::PanelState two_seats() {
  terminal::PanelState state;
  state.seat = 2;
  state.players = 3;
  state.computers = 0b100;
  state.connected = true;
  return state;
}

TEST(SidePanel, SaysWhoseTurnWhoIsAwayAndTheLinkByName) {
  struct Case {
    const char* what;
    std::vector<std::string> names;
    int turn;
    int away;
    bool connected;
    std::vector<std::string> top;
  };
  const Case cases[] = {
      {"before the names",
       {},
       1,
       0b001,
       true,
       {"NOVAROUTE room, you are seat 2", "Link: connected", "seat 1's turn.",
        "seat 1 away"}},
      {"once named",
       {"ANN", "BOB", "HAL"},
       2,
       0,
       true,
       {"NOVAROUTE room, you are BOB", "Link: connected", "Your turn.", ""}},
      {"a computer's turn",
       {"ANN", "BOB", "HAL"},
       3,
       0b011,
       true,
       {"NOVAROUTE room, you are BOB", "Link: connected",
        "HAL (computer)'s turn.", "ANN, BOB away"}},
      {"the link down",
       {"ANN", "BOB", "HAL"},
       2,
       0,
       false,
       {"NOVAROUTE room, you are BOB", "Link: connecting to the room...",
        "the server cannot be reached", ""}},
  };
  for (const Case& c : cases) {
    terminal::PanelState state = two_seats();
    state.names = c.names;
    state.turn = c.turn;
    state.away = c.away;
    state.connected = c.connected;
    state.trouble = c.connected ? "" : "the server cannot be reached";
    const auto lines = shown(state, 5, 39);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4), c.top)
        << c.what;
  }
}

// The host is told how to give a seat nobody is at to a computer; a seat
// given shows as the computer's, also to its person once back, until the
// seat's next prompt is theirs.
TEST(SidePanel, SaysWhoPlaysASeatGivenToAComputer) {
  struct Case {
    const char* what;
    int seat;
    int turn;
    int away;
    int computers;
    std::string says;
    std::string not_said;
  };
  const Case cases[] = {
      {"the host, seat 2 away", 1, 1, 0b010, 0b100,
       "BOB away|Tab, /give N hard: a computer plays|", "answers for"},
      {"the host, seat 2 given", 1, 2, 0b010, 0b110,
       "BOB (computer)'s turn.|BOB (a computer plays it) away", "/give"},
      {"seat 2 back before its next prompt", 2, 2, 0, 0b110,
       "BOB (computer)'s turn.|A computer answers for you until your",
       "Your turn."},
  };
  for (const Case& c : cases) {
    terminal::PanelState state = two_seats();
    state.names = {"ANN", "BOB", "HAL"};
    state.seat = c.seat;
    state.turn = c.turn;
    state.away = c.away;
    state.computers = c.computers;
    std::string text;
    for (const std::string& line : shown(state, 9, 39)) {
      text += line + "|";
    }
    EXPECT_NE(text.find(c.says), std::string::npos) << c.what << ": " << text;
    EXPECT_EQ(text.find(c.not_said), std::string::npos)
        << c.what << ": " << text;
  }
}

TEST(SidePanel, ShowsTheNewestChatThatFitsWrappedAboveTheLineBeingTyped) {
  terminal::PanelState state = two_seats();
  state.names = {"ANN", "BOB", "HAL"};
  state.turn = 1;
  state.chat = {{"ANN", "first"},
                {"BOB", "second"},
                {"ANN", "a line long enough to wrap onto a second one"},
                {"", "Too many lines: wait 3 s and say it again."}};
  state.typing = true;
  state.draft = U"hi";
  const auto lines = shown(state, 10, 24);
  const std::vector<std::string> wanted = {
      "NOVAROUTE room, you are",
      "BOB",
      "Link: connected",
      "ANN's turn.",
      "",
      // the oldest lines of chat left out, whole or in part
      "to wrap onto a second",
      "one",
      "* Too many lines: wait 3",
      "s and say it again.",
      "> hi_",
  };
  EXPECT_EQ(lines, wanted);
  const auto fewer = shown(state, 7, 24);
  EXPECT_EQ(fewer[5], "s and say it again.");
  EXPECT_EQ(fewer[6], "> hi_");
  // The room's state goes first in a panel too short for all of it.
  EXPECT_EQ(shown(state, 2, 24),
            (std::vector<std::string>{"NOVAROUTE room, you are", "BOB"}));
  // The host is told how to turn it back on; others that it is off.
  state.typing = false;
  state.chat_open = false;
  EXPECT_EQ(shown(state, 6, 60).back(), "The host has turned the chat off.");
  state.seat = 1;
  EXPECT_EQ(shown(state, 6, 60).back(),
            "Chat is off. Tab, /on and Enter turns it on.");
}

TEST(SidePanel, EveryCharacterTakesOneCell) {
  const test::Utf8Locale locale;
  // Wide letters would push the rest of the row out of place, and marks
  // of no width would sit on the cell before: neither is shown as it is.
  EXPECT_EQ(terminal::one_cell_each("Ż亀😀e\u0301x\x1b"), U"Ż??ex?");
}

}  // namespace
