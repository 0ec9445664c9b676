#include "terminal/key_decode.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using console::char_key;
using console::Key;

TEST(DecodeChar, ControlCodesKeepTheirMeaning) {
  struct Case {
    char32_t typed;
    Key key;
  };
  const Case cases[] = {
      {U'\r', char_key(13)},  // Enter
      {U'\n', char_key(10)},  // Ctrl-J is a line feed, refused later
      {0x7f, char_key(8)},    // the Backspace key on most terminals
      {U'\b', char_key(8)},   // Ctrl-H, Backspace on the others
      {U'\t', char_key(9)},  {0x1b, char_key(27)},  // Tab, Esc
      {0x03, char_key(3)},                          // Ctrl-C: a key, no signal
      {0x05, char_key(5)},   {0x0e, char_key(14)},  // Ctrl-E, Ctrl-N
      {0x01, char_key(1)},   {0x00, Key::OTHER},    // Ctrl-A; Ctrl-Space
      {U'A', char_key('A')}, {U' ', char_key(32)}, {U'~', char_key('~')},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(terminal::decode_char(c.typed), c.key)
        << "U+" << std::hex << static_cast<int>(c.typed);
  }
}

TEST(DecodeChar, UnicodeMapsBackToTheCodePage) {
  struct Case {
    char32_t typed;
    int code;
  };
  const Case cases[] = {
      {U'é', 130}, {U'Ç', 128}, {U'ü', 129}, {U'£', 156},
      {U'ñ', 164}, {U'Φ', 232}, {U'∙', 249}, {U'☼', 15},
      {U'☺', 1},   {U'⌂', 127}, {U'█', 219}, {U'\u00a0', 255},
      {U'α', 224}, {U'²', 253}, {U'ß', 225}, {U'µ', 230},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(terminal::decode_char(c.typed), char_key(c.code))
        << "U+" << std::hex << static_cast<int>(c.typed);
  }
}

TEST(DecodeChar, CharactersOutsideTheCodePageAreRefused) {
  for (const char32_t typed : {U'ã', U'€', U'ő', U'中', U'\U0001F600'}) {
    EXPECT_EQ(terminal::decode_char(typed), Key::OTHER)
        << "U+" << std::hex << static_cast<int>(typed);
  }
}

TEST(DecodeKeyName, EditingAndFunctionKeys) {
  struct Case {
    const char* name;
    Key key;
  };
  const Case cases[] = {
      {"KEY_ENTER", char_key(13)},
      {"KEY_BACKSPACE", char_key(8)},
      {"KEY_DC", Key::DELETE},
      {"KEY_IC", Key::INSERT},
      {"KEY_HOME", Key::HOME},
      {"KEY_END", Key::END},
      {"KEY_LEFT", Key::LEFT},
      {"KEY_RIGHT", Key::RIGHT},
      {"KEY_UP", Key::UP},
      {"KEY_DOWN", Key::DOWN},
      {"KEY_PPAGE", Key::PAGE_UP},
      {"KEY_NPAGE", Key::PAGE_DOWN},
      {"kEND5", Key::CTRL_END},
      {"kHOM5", Key::CTRL_HOME},
      {"kLFT5", Key::CTRL_LEFT},
      {"kRIT5", Key::CTRL_RIGHT},
      // ESC[1~ and ESC[4~ are find and select in some descriptions; the
      // keypad's corners are Home and End with Num Lock off.
      {"KEY_FIND", Key::HOME},
      {"KEY_SELECT", Key::END},
      {"KEY_A1", Key::HOME},
      {"KEY_C1", Key::END},
      {"KEY_F(1)", Key::F1},
      {"KEY_F(2)", Key::F2},
      {"KEY_F(9)", Key::F9},
      {"KEY_F(10)", Key::F10},
      {"KEY_F(12)", Key::F12},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(terminal::decode_key_name(c.name), c.key) << c.name;
  }
}

TEST(DecodeKeyName, OtherKeysAreRefusedAndEventsAreNoKeys) {
  // Shifted function keys and other modifiers are no F1: they must not
  // open the game-length dialogue.
  for (const char* name :
       {"KEY_F(13)", "KEY_F(24)", "KEY_F(0)", "KEY_BTAB", "kEND3", "kDC5",
        "KEY_SEND", "KEY_B2", "KEY_F(1", "KEY_F(x)", ""}) {
    EXPECT_EQ(terminal::decode_key_name(name), Key::OTHER) << name;
  }
  for (const char* name : {"KEY_RESIZE", "KEY_MOUSE"}) {
    EXPECT_EQ(terminal::decode_key_name(name), std::nullopt) << name;
  }
}

TEST(CommonKeySequences, EveryNameDecodesAndNoSequenceIsBoundTwice) {
  std::set<std::string_view> seen;
  for (const auto& [sequence, name] : terminal::common_key_sequences()) {
    const auto key = terminal::decode_key_name(name);
    ASSERT_TRUE(key.has_value()) << name;
    EXPECT_NE(*key, Key::OTHER) << name;
    EXPECT_TRUE(seen.insert(sequence).second)
        << "bound twice: " << std::string(sequence.substr(1));
    EXPECT_EQ(sequence.front(), '\x1b');
  }
}

}  // namespace
