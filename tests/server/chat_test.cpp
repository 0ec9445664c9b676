/*
 * Checks the server's chat from typed text to stored line: cleaning, the limit on how fast lines
 * may come, the file that keeps a room's chat, and the messages between client and server. The
 * tests share no state; each builds its own rate, room or bytes. Time is passed in as a value, so
 * hours go by without sleeping.
 */
#include "server/chat.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "server/protocol.hpp"

namespace {

using namespace std::chrono_literals;

TEST(CleanChat, LeavesNothingThatActsAndCutsToTheLimit) {
  struct Case {
    const char* what;
    std::string text;
    std::string cleaned;
  };
  // Some literals are split because a hex escape takes in every hex digit after it: "\x9b1m" in
  // one piece would read the 1 as part of the escape. In the broken UTF-8 case, \xc3 is dropped
  // alone and the \x41 after it stays as A.
  const Case cases[] = {
      {"plain", "hello there", "hello there"},
      {"terminal escapes lose their ESC and CSI",
       "\x1b[2J\x1b]2;x\x07go\xc2\x9b"
       "1m",
       "[2J]2;xgo1m"},
      {"controls and DEL",
       "a\tb\rc\nd\x7f"
       "e\x01",
       "abcde"},
      {"direction overrides and marks",
       "\u202eevil\u202c \u2066x\u2069\u200f\u061c\ufeff", "evil x"},
      {"line separators", "one\u2028two\u2029", "onetwo"},
      {"broken UTF-8 and overlong forms",
       "a\xc3\x41\x80\xff\xc0\xaf\xed\xa0\x80z", "aAz"},
      {"runs of spaces and the ends trimmed", "   so    far  ", "so far"},
      {"others' letters kept", "Żółw 亀 😀 e\u0301", "Żółw 亀 😀 e\u0301"},
      {"nothing left", "\x1b\u202e  \x7f", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(server::clean_chat(c.text), c.cleaned) << c.what;
  }
  std::string long_line;
  for (int k = 0; k < 10000; ++k) {
    long_line += "\u00e9";
  }
  const std::string cut = server::clean_chat(long_line);
  // The limit counts characters, not bytes: each é is two bytes in UTF-8, so the cut line holds
  // twice CHAT_CHARS bytes and no half letter.
  EXPECT_EQ(cut.size(), 2 * server::CHAT_CHARS);
  EXPECT_EQ(server::clean_chat(std::string(10000, 'x')).size(),
            server::CHAT_CHARS);
}

TEST(ChatRate, AFewLinesAtOnceThenOneEveryFewSeconds) {
  server::ChatRate rate;
  const auto start = server::ChatRate::Clock::now();
  for (int k = 0; k < 5; ++k) {
    EXPECT_TRUE(rate.take(start)) << k;
  }
  int wait = 0;
  EXPECT_FALSE(rate.take(start, &wait));
  EXPECT_EQ(wait, 3);
  // A refused try costs nothing: after the refusals at 0 s and 2 s, a line still passes at 3 s,
  // just as the first wait of 3 told.
  EXPECT_FALSE(rate.take(start + 2s, &wait));
  EXPECT_EQ(wait, 1);
  EXPECT_TRUE(rate.take(start + 3s));
  EXPECT_FALSE(rate.take(start + 3s));
  // A long silence gives back the burst, never more.
  for (int k = 0; k < 5; ++k) {
    EXPECT_TRUE(rate.take(start + 1h)) << k;
  }
  EXPECT_FALSE(rate.take(start + 1h));
}

TEST(ChatFile, KeepsTheLinesAndTheSwitchAndPassesOverDamage) {
  server::ChatRoom written;
  std::string file;
  for (int k = 0; k < 60; ++k) {
    file +=
        server::chat_file_line({k % 3, "ANN\tX", "line " + std::to_string(k)});
  }
  file += server::chat_file_switch(false);
  file += "C\t9\tANN\tno such seat\n";
  file += "C\t1\tANN\n";
  file += "garbage\n";
  file += "C\t2\tBOB\t\x1b[31mred\u202e\n";  // cleaned again as it is read
  file += "C\t1\tANN\ttorn";
  server::read_chat_file(file, written);
  EXPECT_FALSE(written.open);
  ASSERT_EQ(written.lines.size(), server::ChatRoom::KEPT);
  // 60 numbered lines and BOB's make 61 good ones; the oldest 11, 0 to 10, fall out. The damaged
  // lines and the torn last one take no place.
  EXPECT_EQ(written.lines.front().text, "line 11");
  EXPECT_EQ(written.lines.front().name, "ANN X");
  EXPECT_EQ(written.lines.back(), (server::ChatLine{2, "BOB", "[31mred"}));
  server::ChatRoom again;
  // The newline ends the torn line, so that the switch stands on a line of its own; the later
  // switch overrides the earlier one.
  server::read_chat_file(file + "\n" + server::chat_file_switch(true), again);
  EXPECT_TRUE(again.open);
}

TEST(ChatProtocol, LinesNamesAndTheSwitchGoBothWays) {
  const server::ChatLine line{2, "BOB", "hi é"};
  EXPECT_EQ(server::decode_chat(server::encode_chat(line)), line);
  EXPECT_EQ(server::decode_chat(server::Bytes{'C', 1, 5, 'A'}), std::nullopt);
  // The empty name in the middle must keep its place, or the names after it would move to other
  // seats.
  const std::vector<std::string> names = {"ANN", "", "Ż"};
  EXPECT_EQ(server::decode_names(server::encode_names(names)), names);
  EXPECT_EQ(server::decode_names(server::Bytes{'P', 4, 'A'}), std::nullopt);

  const auto said = server::decode_client(server::encode_say("\x1b[1mhi"));
  ASSERT_TRUE(said);
  EXPECT_EQ(said->tag, server::Tag::SAY);
  EXPECT_EQ(said->text, "\x1b[1mhi");  // cleaned by the room, not here
  const auto off = server::decode_client(server::encode_chat_switch(false));
  ASSERT_TRUE(off);
  EXPECT_EQ(off->tag, server::Tag::CHAT_SWITCH);
  EXPECT_FALSE(off->on);
  EXPECT_EQ(server::decode_client(server::Bytes{'W', 2}), std::nullopt);
  EXPECT_EQ(server::decode_client(server::Bytes{'W'}), std::nullopt);
}

}  // namespace
