#include "terminal/key_decode.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "console/cp437.hpp"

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
      {U'é', 130}, {U'Ç', 128}, {U'ü', 129}, {U'£', 156},      {U'ñ', 164},
      {U'Φ', 232}, {U'∙', 249}, {U'█', 219}, {U'\u00a0', 255}, {U'α', 224},
      {U'²', 253}, {U'ß', 225}, {U'µ', 230},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(terminal::decode_char(c.typed), char_key(c.code))
        << "U+" << std::hex << static_cast<int>(c.typed);
  }
}

TEST(DecodeChar, ThePicturesOfControlCodesAreTypedGlyphsNotKeys) {
  // ♥ is not Ctrl-C, ♪ not Enter, ← not Esc, ◘ not Backspace, ⌂ not Del.
  for (int code = 1; code < 128; ++code) {
    if (code >= 32 && code < 127) {
      continue;
    }
    const char32_t glyph = console::CP437_TO_UNICODE[code];
    EXPECT_EQ(terminal::decode_char(glyph),
              console::typed_glyph(static_cast<std::uint8_t>(code)))
        << "code " << code;
  }
}

TEST(DecodeChar, CharactersOutsideTheCodePageAreRefused) {
  for (const char32_t typed : {U'ã', U'€', U'ő', U'中', U'\U0001F600'}) {
    EXPECT_EQ(terminal::decode_char(typed), Key::OTHER)
        << "U+" << std::hex << static_cast<int>(typed);
  }
}

// The keys decoded from a run of bytes, with the end of the input cutting
// whatever is unfinished.
std::vector<Key> decoded(terminal::CharDecoder& decoder,
                         std::string_view bytes) {
  std::vector<Key> keys;
  for (const char byte : bytes) {
    decoder.push(static_cast<std::uint8_t>(byte),
                 [&](Key key) { keys.push_back(key); });
  }
  if (decoder.cut()) {
    keys.push_back(Key::OTHER);
  }
  return keys;
}

TEST(CharDecoder, MalformedUtf8IsOneRefusedKeyAndLosesNothingAfterIt) {
  const Key A = char_key('A');
  const Key B = char_key('B');
  const Key ENTER = char_key(13);
  const Key REFUSED = Key::OTHER;
  struct Case {
    std::string_view bytes;
    std::vector<Key> keys;
  };
  const Case cases[] = {
      // well formed: one, two, three and four bytes
      {"AB\r", {A, B, ENTER}},
      {"\xc3\xa9\r", {char_key(130), ENTER}},                // é
      {"\xe2\x99\xa5\r", {console::typed_glyph(3), ENTER}},  // ♥
      {"\xf0\x9f\x98\x80"
       "A",
       {REFUSED, A}},  // 😀: not in the code page
      // a lead byte cut short by ASCII: the ASCII is itself
      {"\xc3"
       "AB\r",
       {REFUSED, A, B, ENTER}},
      {"\xe0"
       "AB\r",
       {REFUSED, A, B, ENTER}},
      {"\xf0"
       "AB\r",
       {REFUSED, A, B, ENTER}},
      {"\xe2\x99\r", {REFUSED, ENTER}},
      {"\xf0\x9f\x98\r", {REFUSED, ENTER}},
      // bytes that never start a character, one refusal each
      {"\x80"
       "AB\r",
       {REFUSED, A, B, ENTER}},
      {"\xff"
       "AB\r",
       {REFUSED, A, B, ENTER}},
      {"\x9b"
       "AB\r",
       {REFUSED, A, B, ENTER}},
      {"\xc0\xc1\xf5\r", {REFUSED, REFUSED, REFUSED, ENTER}},
      {"\x80\x80", {REFUSED, REFUSED}},
      // a lead byte cut short by another lead byte, which then counts
      {"\xc3\xc3\xa9", {REFUSED, char_key(130)}},
      // overlong forms, surrogates and code points past U+10FFFF
      {"\xc1\x81\r", {REFUSED, REFUSED, ENTER}},
      {"\xe0\x81\x81\r", {REFUSED, REFUSED, REFUSED, ENTER}},
      {"\xed\xa0\x80"
       "A",
       {REFUSED, REFUSED, REFUSED, A}},
      {"\xf4\x90\x80\x80"
       "A",
       {REFUSED, REFUSED, REFUSED, REFUSED, A}},
      // a control byte inside a sequence is still the control key
      {"\xc3\x03", {REFUSED, char_key(3)}},
      {"\xe2\x1b", {REFUSED, char_key(27)}},
      // unfinished at the end of the input
      {"A\xe2\x99", {A, REFUSED}},
  };
  for (const auto& c : cases) {
    terminal::CharDecoder decoder(true);
    EXPECT_EQ(decoded(decoder, c.bytes), c.keys)
        << testing::PrintToString(std::string(c.bytes));
  }
}

TEST(CharDecoder, TheCLocaleRefusesEveryHighByteAlone) {
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
  terminal::CharDecoder decoder(false);
  for (int byte = 0x80; byte <= 0xff; ++byte) {
    const std::string bytes = {static_cast<char>(byte), 'A', '\r'};
    EXPECT_EQ(decoded(decoder, bytes),
              (std::vector<Key>{Key::OTHER, char_key('A'), char_key(13)}))
        << byte;
  }
  EXPECT_EQ(decoded(decoder, "\x03\x7f\x1b"),
            (std::vector<Key>{char_key(3), char_key(8), char_key(27)}));
  std::setlocale(LC_ALL, previous.c_str());
}

TEST(CharDecoder, ASingleByteLocaleDecodesItsOwnCharacters) {
  // A Latin-1 locale made for the test, where the machine can make one.
  const std::string dir = testing::TempDir() + "novaroute-locales";
  const std::string made =
      "localedef -i en_US -f ISO-8859-1 '" + dir + "/latin1' >/dev/null 2>&1";
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  if (std::system(("mkdir -p '" + dir + "' && " + made).c_str()) != 0 ||
      setenv("LOCPATH", dir.c_str(), 1) != 0 ||
      std::setlocale(LC_ALL, "latin1") == nullptr) {
    GTEST_SKIP() << "no Latin-1 locale can be made here (localedef and the "
                    "locale sources)";
  }
  terminal::CharDecoder decoder(false);
  EXPECT_EQ(decoded(decoder, "\xe9\xa3\xff\xa4\xb5\r"),
            (std::vector<Key>{char_key(130), char_key(156), char_key(152),
                              Key::OTHER, char_key(230), char_key(13)}));
  std::setlocale(LC_ALL, previous.c_str());
  unsetenv("LOCPATH");
}

TEST(DecodeKeyName, EditingAndFunctionKeys) {
  struct Case {
    const char* name;
    Key key;
  };
  const Case cases[] = {
      {"KEY_ENTER", char_key(13)},
      {"KEY_BACKSPACE", char_key(8)},
      {"KEY_SUSPEND", char_key(26)},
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
    // The markers around a paste are bound only to be dropped.
    const bool paste_marker =
        sequence == "\x1b[200~" || sequence == "\x1b[201~";
    EXPECT_EQ(key.has_value(), !paste_marker) << name;
    if (!key) {
      continue;
    }
    EXPECT_NE(*key, Key::OTHER) << name;
    EXPECT_TRUE(seen.insert(sequence).second)
        << "bound twice: " << std::string(sequence.substr(1));
    EXPECT_EQ(sequence.front(), '\x1b');
  }
}

}  // namespace
