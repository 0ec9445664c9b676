#include "terminal/curses_platform.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <functional>
#include <optional>
#include <string>

#include "support/pipe_terminal.hpp"
#include "support/utf8_locale.hpp"

namespace {

using console::Key;

// Each test sees only what it made the front end send, not the start-up.
class PipeTerminal : public test::PipeTerminal {
 public:
  explicit PipeTerminal(const std::string& term,
                        int lines = 25,
                        int columns = 40)
      : test::PipeTerminal(term, lines, columns) {
    take_output();
  }
};

using test::Utf8Locale;

// The parameters of every SGR sequence sent, one by one; a 256-colour
// selection stays whole ("38;5;130").
std::vector<std::string> sgr_parameters(const std::string& sent) {
  std::vector<std::string> found;
  for (std::size_t at = sent.find("\x1b["); at != std::string::npos;
       at = sent.find("\x1b[", at + 1)) {
    const std::size_t end = sent.find_first_of(
        "@ABCDEFGHIJKLMNOPQRSTUVWXYZ"
        "`abcdefghijklmnopqrstuvwxyz{|}~",
        at + 2);
    if (end == std::string::npos || sent[end] != 'm') {
      continue;
    }
    std::vector<std::string> parts;
    std::string part;
    for (const char c : sent.substr(at + 2, end - at - 2) + ";") {
      if (c == ';') {
        parts.push_back(part);
        part.clear();
      } else {
        part += c;
      }
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if ((parts[i] == "38" || parts[i] == "48") && i + 2 < parts.size() &&
          parts[i + 1] == "5") {
        found.push_back(parts[i] + ";5;" + parts[i + 2]);
        i += 2;
      } else {
        found.push_back(parts[i]);
      }
    }
  }
  return found;
}

console::Screen screen_with(int row,
                            const std::string& codes,
                            std::uint8_t attribute = 0x07) {
  console::Screen screen;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    screen.at(row, static_cast<int>(i) + 1) = {
        static_cast<std::uint8_t>(codes[i]), attribute};
  }
  return screen;
}

TEST(CursesPresent, AnUnchangedScreenSendsNothing) {
  PipeTerminal term("tmux-256color");
  const auto screen = screen_with(1, "HOW MANY PLAYERS (2-4)? ");
  EXPECT_FALSE(term.present(screen).empty());
  EXPECT_EQ(term.present(screen), "");
  EXPECT_EQ(term.present(screen), "");
}

TEST(CursesPresent, OnlyTheChangedCellsAreSent) {
  PipeTerminal term("tmux-256color");
  auto screen = screen_with(12, std::string(40, 'A'), 0x17);
  const std::string full = term.present(screen);
  screen.at(12, 20).code = 'Z';
  const std::string change = term.present(screen);
  EXPECT_NE(change.find('Z'), std::string::npos);
  EXPECT_EQ(change.find('A'), std::string::npos) << "redrew unchanged cells";
  EXPECT_LT(change.size() * 10, full.size());
}

TEST(CursesPresent, AnEchoIsTheGlyphAlone) {
  // Typing at a prompt, moving back over the answer and typing again: the
  // colours stay set from one frame to the next and the cursor already
  // stands where the glyph goes.
  for (const char* term :
       {"tmux-256color", "xterm-256color", "linux", "screen-256color"}) {
    PipeTerminal pipe(term);
    auto screen = screen_with(23, "WHAT IS YOUR MOVE? ", 0x0E);
    EXPECT_FALSE(pipe.present(screen, {23, 20, true, 6, 7}).empty());
    // The first glyph may select its colours: the rest of the screen was
    // drawn in others.
    screen.at(23, 20) = {'3', 0x0E};
    const std::string first = pipe.present(screen, {23, 21, true, 6, 7});
    EXPECT_TRUE(first == "3" || first.ends_with("m3")) << term;
    EXPECT_EQ(first.find("\x1b[2"), std::string::npos) << "moved: " << term;
    screen.at(23, 21) = {'A', 0x0E};
    EXPECT_EQ(pipe.present(screen, {23, 22, true, 6, 7}), "A") << term;
    EXPECT_EQ(pipe.present(screen, {23, 21, true, 6, 7}), "\b") << term;
    screen.at(23, 21) = {'B', 0x0E};
    EXPECT_EQ(pipe.present(screen, {23, 22, true, 6, 7}), "B") << term;
  }
}

TEST(CursesPresent, WaitingForAKeySendsNothing) {
  // curses must not refresh its own idea of the screen over ours.
  PipeTerminal term("tmux-256color");
  const auto screen = screen_with(1, "HOW MANY PLAYERS (2-4)? ", 0x17);
  term.present(screen, {1, 25, true, 6, 7});
  term.type("2\x1b[D");
  EXPECT_EQ(term.platform().wait_key(), console::char_key('2'));
  EXPECT_EQ(term.platform().wait_key(), Key::LEFT);
  EXPECT_EQ(term.platform().poll_key(), std::nullopt);
  EXPECT_EQ(term.take_output(), "");
}

TEST(CursesPresent, ABorderChangeRedrawsEveryCell) {
  // A larger terminal, so that the border shows around the screen.
  PipeTerminal term("tmux-256color", 27, 44);
  const auto screen = screen_with(1, "X", 0x17);
  term.present(screen, {}, 0);
  const std::string sent = term.present(screen, {}, 4);
  // Every cell is drawn again, the screen's in its own colours, the
  // border's in dark red.
  EXPECT_NE(sent.find("48;5;124m"), std::string::npos);
  EXPECT_NE(sent.find('X'), std::string::npos);
  EXPECT_GE(std::count(sent.begin(), sent.end(), ' '), 999);
}

TEST(CursesPresent, ControlCodesShowTheirGlyphs) {
  Utf8Locale utf8;
  PipeTerminal term("tmux-256color");
  std::string codes;
  for (int code = 1; code < 32; ++code) {
    codes += static_cast<char>(code);
  }
  codes += '\x7f';
  codes += '\x9b';  // the 8-bit CSI: shown as a cent sign
  const std::string sent = term.present(screen_with(3, codes));
  EXPECT_NE(sent.find("☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼⌂¢"), std::string::npos);
  // Escape sequences, the line motions curses may use and the shift-in
  // that ends an attribute reset are all that carry control bytes.
  for (std::size_t i = 0; i < sent.size(); ++i) {
    const auto b = static_cast<unsigned char>(sent[i]);
    const bool after_sgr = i > 0 && sent[i - 1] == 'm';
    if (b < 0x20) {
      EXPECT_TRUE(b == 0x1b || b == '\r' || b == '\n' || b == '\b' ||
                  (b == 0x0f && after_sgr))
          << "control byte " << int{b} << " at " << i;
    }
    EXPECT_NE(b, 0x7f);
  }
}

TEST(CursesPresent, AsciiStandInsWithoutUtf8) {
  // The tests run in the "C" locale unless they pick another.
  PipeTerminal term("tmux-256color");
  const std::string sent = term.present(screen_with(1,
                                                    "\xf9\xe8\x0f"
                                                    "ABC\x82"));
  EXPECT_NE(sent.find(".+@ABCe"), std::string::npos);
  for (const char byte : sent) {
    EXPECT_LT(static_cast<unsigned char>(byte), 0x80);
  }
}

TEST(CursesPresent, ColoursAndBlink) {
  struct Case {
    const char* term;
    std::uint8_t attribute;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const Case cases[] = {
      // brown on black from the 256-colour palette, not ANSI yellow
      {"tmux-256color", 0x06, {"38;5;130", "48;5;16"}, {"1", "5"}},
      // the map's white on blue, the marker blinking red on blue
      {"tmux-256color", 0x17, {"38;5;248", "48;5;19"}, {"1", "5"}},
      {"tmux-256color", 0x94, {"5", "38;5;124", "48;5;19"}, {"1"}},
      // grey and yellow are colours of their own, not bold
      {"tmux-256color", 0x08, {"38;5;240"}, {"1"}},
      {"tmux-256color", 0x0E, {"38;5;227"}, {"1"}},
      // eight colours: bright as bold
      {"linux", 0x0E, {"1", "33", "40"}, {"5"}},
      {"linux", 0x14, {"31", "44"}, {"1", "5"}},
      {"linux", 0x9C, {"1", "5", "31", "44"}, {}},
  };
  for (const auto& c : cases) {
    PipeTerminal term(c.term);
    const auto sent =
        sgr_parameters(term.present(screen_with(5, "X", c.attribute)));
    const auto has = [&sent](const std::string& parameter) {
      return std::find(sent.begin(), sent.end(), parameter) != sent.end();
    };
    for (const auto& parameter : c.present) {
      EXPECT_TRUE(has(parameter)) << c.term << " attribute 0x" << std::hex
                                  << int{c.attribute} << " lacks " << parameter;
    }
    for (const auto& parameter : c.absent) {
      EXPECT_FALSE(has(parameter)) << c.term << " attribute 0x" << std::hex
                                   << int{c.attribute} << " has " << parameter;
    }
  }
}

TEST(CursesPresent, CursorShapeFollowsInsertMode) {
  PipeTerminal term("tmux-256color");
  console::Screen screen;
  const std::string underline = "\x1b[3 q";
  const std::string block = "\x1b[1 q";
  std::string sent = term.present(screen, {1, 25, true, 6, 7});
  EXPECT_NE(sent.find(underline), std::string::npos);
  sent = term.present(screen, {1, 26, true, 4, 7});
  EXPECT_NE(sent.find(block), std::string::npos);
  sent = term.present(screen, {1, 26, false, 4, 7});
  EXPECT_EQ(sent.find(" q"), std::string::npos);
  EXPECT_NE(sent.find("\x1b[?25l"), std::string::npos);  // hidden
  sent = term.present(screen, {1, 26, true, 6, 7});
  EXPECT_NE(sent.find(underline), std::string::npos);

  // A terminal without cursor shapes gets none.
  PipeTerminal plain("linux");
  sent = plain.present(screen, {1, 1, true, 4, 7});
  EXPECT_EQ(sent.find(" q"), std::string::npos);
}

TEST(CursesPresent, RestoreLeavesTheTerminalAsItWas) {
  PipeTerminal term("tmux-256color");
  term.present(console::Screen{}, {1, 1, true, 4, 7});
  term.present(console::Screen{}, {1, 1, false, 4, 7});
  term.platform().restore();
  const std::string sent = term.take_output();
  EXPECT_NE(sent.find("\x1b[?1049l"), std::string::npos);  // alternate screen
  EXPECT_NE(sent.find("\x1b[?25h"), std::string::npos);    // cursor shown
  EXPECT_NE(sent.find("\x1b[2 q"), std::string::npos);     // its usual shape
  term.platform().restore();
  term.platform().present({console::Screen{}, {}, 0});
  EXPECT_EQ(term.take_output(), "");

  // Without an alternate screen, text written afterwards must not take the
  // game's colours.
  PipeTerminal linux_console("linux");
  linux_console.present(screen_with(25, std::string(40, 'A'), 0x9E),
                        {1, 1, false, 6, 7});
  linux_console.platform().restore();
  const std::string reset = linux_console.take_output();
  const std::size_t off = reset.rfind("\x1b[m");
  ASSERT_NE(off, std::string::npos) << "attributes left on";
  EXPECT_NE(reset.find("\x1b[39;49m", off), std::string::npos);
  EXPECT_NE(reset.find("\x1b[?25h"), std::string::npos);
  EXPECT_EQ(reset.find("\x1b[3", off + 1), reset.find("\x1b[39;49m", off))
      << "a colour selected after the reset";
}

TEST(CursesPresent, TooSmallATerminalShowsARequest) {
  PipeTerminal term("tmux-256color", 20, 40);
  const std::string sent = term.present(screen_with(1, "HOW MANY PLAYERS"));
  EXPECT_EQ(sent.find("PLAYERS"), std::string::npos);
  EXPECT_NE(sent.find("40 x 24"), std::string::npos);
  // Keys typed meanwhile would go unseen: only Ctrl-C still counts.
  term.type("3\r\x03");
  EXPECT_EQ(term.platform().wait_key(), console::char_key(3));
}

TEST(CursesKeys, WhatTerminalsSend) {
  Utf8Locale utf8;
  struct Case {
    const char* term;
    std::string bytes;
    Key key;
  };
  const Case cases[] = {
      {"tmux-256color", "\r", console::char_key(13)},
      {"tmux-256color", "\x7f", console::char_key(8)},
      {"tmux-256color", "\b", console::char_key(8)},
      {"tmux-256color", "\x03", console::char_key(3)},
      {"tmux-256color", "\t", console::char_key(9)},
      {"tmux-256color", "\n", console::char_key(10)},
      {"tmux-256color", "\x1bOP", Key::F1},
      {"tmux-256color", "\x1b[24~", Key::F12},
      {"tmux-256color", "\x1b[2~", Key::INSERT},
      {"tmux-256color", "\x1b[3~", Key::DELETE},
      {"tmux-256color", "\x1b[1~", Key::HOME},
      {"tmux-256color", "\x1b[4~", Key::END},
      {"tmux-256color", "\x1b[1;5F", Key::CTRL_END},
      {"tmux-256color", "\x1b[1;5H", Key::CTRL_HOME},
      {"tmux-256color", "\x1b[1;5D", Key::CTRL_LEFT},
      {"tmux-256color", "\x1b[1;5C", Key::CTRL_RIGHT},
      {"tmux-256color", "\x1bOD", Key::LEFT},
      {"tmux-256color", "\x1b[C", Key::RIGHT},
      // End and Home as other terminals send them
      {"tmux-256color", "\x1b[F", Key::END},
      {"tmux-256color", "\x1bOH", Key::HOME},
      {"tmux-256color", "\x1b[8~", Key::END},
      {"tmux-256color", "\x1b[8^", Key::CTRL_END},
      {"xterm-256color", "\x1bOF", Key::END},
      {"xterm-256color", "\x1b[F", Key::END},
      {"xterm-256color", "\x1b[4~", Key::END},
      {"xterm-256color", "\x1b[1~", Key::HOME},
      {"xterm-256color", "\x1b[1;5F", Key::CTRL_END},
      {"xterm-256color", "\x1b[2~", Key::INSERT},
      {"xterm-256color", "\x7f", console::char_key(8)},
      {"xterm-256color", "\x1bOM", console::char_key(13)},
      // the Linux console, and tmux's keys under TERM=linux
      {"linux", "\x1b[[A", Key::F1},
      {"linux", "\x1bOP", Key::F1},
      {"linux", "\x1b[15~", Key::F5},
      {"linux", "\x1b[1~", Key::HOME},
      {"linux", "\x1b[4~", Key::END},
      {"linux", "\x1b[1;5F", Key::CTRL_END},
      {"linux", "\x1b[1;5D", Key::CTRL_LEFT},
      {"linux", "\x1b[D", Key::LEFT},
      // the linux description names Ctrl-Z a suspend key: it is Ctrl-Z
      {"linux", "\x1a", console::char_key(26)},
      {"tmux-256color", "\x1a", console::char_key(26)},
      // typed characters come back as their code page codes
      {"tmux-256color", "\xc3\xa9", console::char_key(130)},        // é
      {"tmux-256color", "\xe2\x98\xbc", console::typed_glyph(15)},  // ☼
      {"tmux-256color", "\xc3\xa3", Key::OTHER},                    // ã
      {"tmux-256color", "\x1b[1;2P", Key::OTHER},                   // Shift-F1
  };
  for (const auto& c : cases) {
    PipeTerminal term(c.term);
    term.type(c.bytes);
    EXPECT_EQ(term.platform().wait_key(), c.key)
        << c.term << ": "
        << (c.bytes[0] == '\x1b' ? c.bytes.substr(1) : c.bytes);
    EXPECT_EQ(term.platform().poll_key(), std::nullopt) << c.term;
  }
}

// A run of bytes as the platform hands it out, until nothing is left.
std::vector<Key> keys_from(PipeTerminal& term, const std::string& bytes) {
  term.type(bytes);
  std::vector<Key> keys = {term.platform().wait_key()};
  while (const auto key = term.platform().poll_key()) {
    keys.push_back(*key);
  }
  return keys;
}

TEST(CursesKeys, NothingIsLostAfterAMalformedCharacter) {
  const Key A = console::char_key('A');
  const Key ENTER = console::char_key(13);
  {
    Utf8Locale utf8;
    PipeTerminal term("tmux-256color");
    for (const char* lead : {"\xc3", "\xe0", "\xf0", "\x80", "\xff", "\x9b"}) {
      EXPECT_EQ(
          keys_from(term, std::string(lead) + "AB\r"),
          (std::vector<Key>{Key::OTHER, A, console::char_key('B'), ENTER}))
          << testing::PrintToString(std::string(lead));
    }
    // A sequence cut short by a function key, and one that is whole.
    EXPECT_EQ(keys_from(term, "\xe2\x99\x1b[D\xe2\x99\xa5\r"),
              (std::vector<Key>{Key::OTHER, Key::LEFT, console::typed_glyph(3),
                                ENTER}));
  }
  // Under the C locale no byte of 128 or more is a character.
  PipeTerminal term("tmux-256color");
  EXPECT_EQ(keys_from(term,
                      "\xe9"
                      "A\r"),
            (std::vector<Key>{Key::OTHER, A, ENTER}));
}

TEST(CursesKeys, PasteMarkersAreDropped) {
  Utf8Locale utf8;
  for (const char* term_type : {"tmux-256color", "xterm-256color", "linux"}) {
    PipeTerminal term(term_type);
    EXPECT_EQ(
        keys_from(term, "A\x1b[200~B\xe2\x99\xa5\x1b[201~\r"),
        (std::vector<Key>{console::char_key('A'), console::char_key('B'),
                          console::typed_glyph(3), console::char_key(13)}))
        << term_type;
  }
}

TEST(CursesKeys, EscAloneAndKeysInOrder) {
  PipeTerminal term("tmux-256color");
  term.type("\x1b");
  EXPECT_EQ(term.platform().wait_key(), console::char_key(27));
  term.type("AB\x1b[DC\x1bOP");
  const Key expected[] = {console::char_key('A'), console::char_key('B'),
                          Key::LEFT, console::char_key('C'), Key::F1};
  for (const Key key : expected) {
    EXPECT_EQ(term.platform().poll_key(), key);
  }
  EXPECT_EQ(term.platform().poll_key(), std::nullopt);
}

TEST(CursesBeep, ABurstOfRefusalsRingsOnce) {
  PipeTerminal term("tmux-256color");
  for (int i = 0; i < 1000; ++i) {
    term.platform().beep();
  }
  const std::string sent = term.take_output();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), '\a'), 1);
}

TEST(CursesTitle, GoesOutAsOneSequenceWithoutItsControlBytes) {
  PipeTerminal term("tmux-256color");
  term.take_output();
  term.platform().set_title("NOVAROUTE: seat 2");
  EXPECT_EQ(term.take_output(), "\x1b]2;NOVAROUTE: seat 2\x1b\\");
  // An escape or a bell in the text would end the sequence and let the
  // rest through as the terminal's own command.
  term.platform().set_title("A\x1b]0;B\aC\x7f\nD");
  EXPECT_EQ(term.take_output(), "\x1b]2;A]0;BCD\x1b\\");
}

TEST(CursesWaitKeyOr, AKeyOrTheOtherSourceWhicheverComesFirst) {
  PipeTerminal term("tmux-256color");
  int news[2];
  ASSERT_EQ(pipe(news), 0);
  term.type("A");
  EXPECT_EQ(term.platform().wait_key_or(news[0]), console::char_key('A'));
  ASSERT_EQ(write(news[1], "!", 1), 1);
  EXPECT_EQ(term.platform().wait_key_or(news[0]), std::nullopt);
  // Keys already typed come before the news, which waits for its turn.
  term.type("B");
  EXPECT_EQ(term.platform().wait_key_or(news[0]), console::char_key('B'));
  EXPECT_EQ(term.platform().wait_key_or(news[0]), std::nullopt);
  close(news[0]);
  close(news[1]);
}

TEST(CursesStart, WithoutATerminalTypeSaysSo) {
  for (const char* term : {static_cast<const char*>(nullptr), ""}) {
    if (term == nullptr) {
      unsetenv("TERM");
    } else {
      setenv("TERM", term, 1);
    }
    test::TerminalPipes pipes;
    try {
      terminal::CursesPlatform platform({.input = pipes.input(),
                                         .output = pipes.output(),
                                         .catch_signals = false});
      ADD_FAILURE() << "started without a terminal type";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "TERM is not set");
    }
  }
}

// Continued after a stop it could not catch (SIGSTOP), the front end no
// longer knows what the terminal shows: it draws everything again.
TEST(CursesSignals, AContinueRepaintsTheWholeScreen) {
  test::TerminalPipes pipes;
  terminal::CursesPlatform platform({.input = pipes.input(),
                                     .output = pipes.output(),
                                     .term = "tmux-256color",
                                     .lines = 25,
                                     .columns = 40});
  platform.present({screen_with(1, "HOW MANY PLAYERS (2-4)? "), {}, 0});
  ASSERT_NE(pipes.take_output().find("PLAYERS"), std::string::npos);
  EXPECT_EQ(platform.poll_key(), std::nullopt);
  EXPECT_EQ(pipes.take_output(), "");
  raise(SIGCONT);
  EXPECT_EQ(platform.poll_key(), std::nullopt);
  EXPECT_NE(pipes.take_output().find("HOW MANY PLAYERS (2-4)? "),
            std::string::npos);
}

// The keys typed before it still count; then every wait ends, the polls
// and pauses of a computer's turn as well as a key wait.
TEST(CursesKeys, AGoneTerminalEndsEveryWait) {
  struct Case {
    const char* what;
    std::function<void(terminal::CursesPlatform&)> wait;
    bool reads_keys;
  };
  const Case cases[] = {
      {"key wait", [](auto& platform) { platform.wait_key(); }, true},
      {"key poll", [](auto& platform) { platform.poll_key(); }, true},
      {"pause", [](auto& platform) { platform.sleep_ms(2'000); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PipeTerminal term("tmux-256color");
    term.type("x");
    term.hang_up();
    if (c.reads_keys) {
      EXPECT_EQ(term.platform().poll_key(), console::char_key('x'));
    }
    try {
      c.wait(term.platform());
      FAIL() << "went on with a terminal that is gone";
    } catch (const terminal::Interrupted& interrupted) {
      EXPECT_EQ(interrupted.signal(), SIGHUP);
    }
  }
}

TEST(CursesClock, TimeOfDayIsLocalWithHundredths) {
  PipeTerminal term("tmux-256color");
  const auto time = term.platform().time_of_day();
  EXPECT_GE(time.hours, 0);
  EXPECT_LT(time.hours, 24);
  EXPECT_LT(time.minutes, 60);
  EXPECT_LT(time.seconds, 61);
  EXPECT_GE(time.hundredths, 0);
  EXPECT_LT(time.hundredths, 100);
}

}  // namespace
