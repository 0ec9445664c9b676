/*
 * Checks the server's small parts as plain calls on values, with no network and no running room:
 * messages, requests, paths, links, room files, rates, codes, tokens and caps. Where one function
 * writes and another reads, a value has to survive the round trip, and cut or altered input has to
 * be refused. Tables of cases drive the parsers, and some use a marker in the expected column,
 * such as 0 players or an empty code, for a refusal. The rate tests hand in their own times, so
 * nothing sleeps. The tests share no state, so they can run in any order.
 */
#include "server/protocol.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "server/client.hpp"
#include "server/limits.hpp"
#include "server/rates.hpp"
#include "server/requests.hpp"
#include "server/room_file.hpp"
#include "server/room_json.hpp"
#include "server/secrets.hpp"
#include "texts.hpp"

namespace {

using server::Bytes;

// Cells (1, 1) and (25, 40) together with a cursor and a border give each part of the state
// something other than an untouched screen to carry.
server::FrameState sample() {
  server::FrameState state;
  state.screen.at(1, 1) = {'N', 0x1f};
  state.screen.at(25, 40) = {'*', 0x8e};
  state.cursor = {3, 7, true, 6, 7};
  state.border = 4;
  return state;
}

TEST(Frames, AFrameCarriesOnlyTheChangedCellsAndRebuildsTheSameScreen) {
  const server::FrameState first = sample();
  server::FrameState seen;
  // With nullptr there is no earlier frame to compare with, so the bytes must be enough to rebuild
  // the screen from a fresh FrameState.
  ASSERT_TRUE(server::apply_frame(server::encode_frame(first, nullptr), seen));
  EXPECT_EQ(seen.screen, first.screen);
  EXPECT_EQ(seen.cursor, first.cursor);
  EXPECT_EQ(seen.border, 4);

  server::FrameState second = first;
  second.screen.at(12, 20) = {'Z', 0x07};
  // Encoded against the first frame, so it makes sense only to a receiver that already holds that
  // one, as seen does here. One changed cell costs 4 bytes after the header.
  const Bytes change = server::encode_frame(second, &first);
  EXPECT_EQ(change.size(), static_cast<std::size_t>(server::FRAME_HEADER + 4));
  ASSERT_TRUE(server::apply_frame(change, seen));
  EXPECT_EQ(seen.screen, second.screen);

  // A frame that points outside the screen is not a frame.
  Bytes bad = change;
  // Offset 3 is the last byte of the single 4-byte change. The length stays right, so the refusal
  // has to come from the value and not from the size.
  bad[server::FRAME_HEADER + 3] = 0xff;
  EXPECT_FALSE(server::apply_frame(bad, seen));
  bad = change;
  // Leaves three of the change's four bytes: a cut frame has to be refused, not applied as far as
  // it goes.
  bad.pop_back();
  EXPECT_FALSE(server::apply_frame(bad, seen));
}

TEST(Frames, StatusTravelsWhole) {
  const server::Status status{2, 4, 3, 0b1001, 0b1000, false};
  EXPECT_EQ(server::decode_status(server::encode_status(status)), status);
  EXPECT_FALSE(server::decode_status(Bytes{'S', 1}));
}

TEST(Frames, TheMoveTravelsWholeAndNothingElseReadsAsOne) {
  // 300 and 1000 do not fit in a byte. Cut to one they would come back as 44 and 232, which the
  // small counts would not show.
  for (const server::MoveCount count :
       {server::MoveCount{0, 48}, {47, 48}, {300, 1000}}) {
    EXPECT_EQ(server::decode_move(server::encode_move(count)), count);
  }
  // In order: nothing at all, one byte short, one byte long, and the right length under another
  // message's tag.
  const std::vector<Bytes> bad = {
      {}, {'G', 0, 0, 48}, {'G', 0, 0, 48, 0, 0}, {'S', 0, 0, 48, 0}};
  for (const Bytes& bytes : bad) {
    EXPECT_FALSE(server::decode_move(bytes)) << bytes.size() << " bytes";
  }
}

TEST(ClientMessages, OnlyWellFormedHellosAndKeysAreTaken) {
  const std::string token(32, 'a');
  struct Case {
    Bytes bytes;
    bool taken;
  };
  // The table asks just whether a message is taken; what it decodes to is checked after the loop.
  // A hello holds 32 lower-case hex digits, a ten-symbol code or nothing, and a key takes two
  // bytes, so a K message has an odd length.
  const std::vector<Case> cases = {
      {server::encode_hello(token), true},
      {server::encode_hello(""), true},  // a watcher
      {server::encode_hello(std::string(31, 'a')), false},
      {server::encode_hello(std::string(32, 'A')), false},  // lower case only
      {server::encode_hello(std::string(31, 'a') + "/"), false},
      {server::encode_hello("ABCDE23456"), true},   // a seat's code
      {server::encode_hello("ABCDE2345O"), false},  // O is no code's
      {server::encode_hello("abcde23456"), false},  // the page sends it upper
      {server::encode_hello("ABCDE2345"), false},
      {server::encode_late_keys(7, server_test::keys_of("A\r")), true},
      {Bytes{'L', 7, 0, 0, 0}, false},  // late, but no keys
      {Bytes{'L', 7, 0, 0}, false},     // no whole count
      {server::encode_give(4, 2), true},
      {server::encode_give(1, 0), true},  // the room says why not
      {Bytes{'V', 0, 1}, false},          // no seat
      {Bytes{'V', 5, 1}, false},
      {Bytes{'V', 2, 3}, false},  // no such level
      {Bytes{'V', 2}, false},
      {Bytes{'K', 'A', 0}, true},
      {Bytes{'K', 0x00, 0x01}, true},   // F1
      {Bytes{'K', 0x3f, 0x02}, true},   // a typed glyph
      {Bytes{'K', 0xff, 0x01}, false},  // no such key
      {Bytes{'K', 'A'}, false},         // half a key
      {Bytes{'K'}, false},
      {Bytes{}, false},
      {Bytes{'X', 1, 2}, false},
      {Bytes(1 + 2 * 65, 'A'), false},  // more keys than one message holds
  };
  for (std::size_t k = 0; k < cases.size(); ++k) {
    Bytes bytes = cases[k].bytes;
    // The last case is filled with a single value, so its first byte is made the K tag here: 1 + 2
    // * 65 = 131 bytes, a tag and 65 keys. It is found by its index and must stay last; a case
    // added after it would have its own tag overwritten instead.
    if (k == cases.size() - 1) {
      bytes[0] = 'K';
    }
    EXPECT_EQ(server::decode_client(bytes).has_value(), cases[k].taken)
        << "case " << k;
  }
  const auto keys = server::decode_client(Bytes{'K', 'A', 0, 13, 0});
  // ASSERT and not EXPECT, because the next lines read through the optional, which is undefined
  // when it is empty.
  ASSERT_TRUE(keys);
  EXPECT_EQ(keys->keys, (std::vector<console::Key>{console::char_key('A'),
                                                   console::char_key(13)}));
  // 70000 is above 65535, so a count kept in 16 bits would come back as 4464.
  const auto late = server::decode_client(
      server::encode_late_keys(70000, server_test::keys_of("A\r")));
  ASSERT_TRUE(late);
  EXPECT_EQ(late->tag, server::Tag::LATE_KEYS);
  EXPECT_EQ(late->answers, 70000u);
  EXPECT_EQ(late->keys, keys->keys);
  EXPECT_EQ(server::decode_answers(server::encode_answers(70000)), 70000u);
  const auto give = server::decode_client(server::encode_give(3, 1));
  ASSERT_TRUE(give);
  EXPECT_EQ(give->tag, server::Tag::GIVE);
  EXPECT_EQ(give->seat, 3);
  EXPECT_EQ(give->level, 1);
}

TEST(Requests, ARoomIsAskedForWithTwoToFourPlayersAndAtLeastOnePerson) {
  struct Case {
    std::string body;
    int players;  // 0: refused
    int computers;
  };
  // Computers left out means none. Refused are a key given twice, an unknown key, text after the
  // closing brace, a number in quotes, and as many computers as players.
  const std::vector<Case> cases = {
      {R"({"players": 2, "computers": 0})", 2, 0},
      {R"({"computers":3,"players":4})", 4, 3},
      {R"( { "players" : 3 } )", 3, 0},
      {R"({"players": 1})", 0, 0},
      {R"({"players": 5})", 0, 0},
      {R"({"players": 2, "computers": 2})", 0, 0},
      {R"({"players": 22})", 0, 0},
      {R"({"players": 2, "players": 3})", 0, 0},
      {R"({"players": 2, "pace": 0})", 0, 0},
      {R"({"computers": 1})", 0, 0},
      {R"({"players": 2} x)", 0, 0},
      {R"({"players": "2"})", 0, 0},
      {R"({"players": 2, "computers": 1, "level": "hard"})", 2, 1},
      {R"({"players": 2, "level": "fiendish"})", 0, 0},
      {R"({"players": 2, "level": 2})", 0, 0},
      {R"({"players": 2, "level": "easy", "level": "hard"})", 0, 0},
      {"", 0, 0},
  };
  // A request without a level gets NORMAL, and the order of the keys does not matter.
  EXPECT_EQ(server::parse_room_request(R"({"players": 3})")->level,
            strategy::Level::NORMAL);
  EXPECT_EQ(
      server::parse_room_request(R"({"level": "easy", "players": 3})")->level,
      strategy::Level::EASY);
  for (const Case& c : cases) {
    const auto request = server::parse_room_request(c.body);
    if (c.players == 0) {
      EXPECT_FALSE(request) << c.body;
    } else {
      ASSERT_TRUE(request) << c.body;
      EXPECT_EQ(request->players, c.players) << c.body;
      EXPECT_EQ(request->computers, c.computers) << c.body;
    }
  }
}

TEST(Requests, PathsNameARoomTheServerMadeOrAPlainFileAndNothingElse) {
  const std::string id = "0123456789abcdef";
  using R = server::Route;
  struct Case {
    std::string target;
    R::Kind kind;
    std::string room;
    int seat;
    std::string file;
  };
  // Relative links explain the file rows: page.js asked for from /room/ID/seat/2 resolves to
  // /room/ID/seat/page.js, and from /room/ID/watch to /room/ID/page.js. Nothing resolves to a file
  // below watch, and that row is refused.
  const std::vector<Case> cases = {
      {"/", R::FILE, "", 0, "index.html"},
      {"/page.js?x=1", R::FILE, "", 0, "page.js"},
      {"/room/" + id + "/seat/2", R::SEAT, id, 2, ""},
      {"/room/" + id + "/watch", R::WATCH, id, 0, ""},
      {"/room/" + id + "/seat/page.js", R::FILE, id, 0, "page.js"},
      {"/room/" + id + "/unifont-cp437.otf", R::FILE, id, 0,
       "unifont-cp437.otf"},
      {"/room/" + id + "/seat/3/record", R::RECORD, id, 3, ""},
      {"/room/" + id + "/watch/record", R::RECORD, id, 0, ""},
      {"/room/" + id + "/seat/5", R::NONE, "", 0, ""},
      {"/room/" + id + "/seat/5/record", R::NONE, "", 0, ""},
      {"/room/" + id + "/record", R::NONE, "", 0, ""},
      {"/room/" + id + "/watch/page.js", R::NONE, "", 0, ""},
      {"/room/" + id + "/seat/..", R::NONE, "", 0, ""},
      {"/room/../seat/1", R::NONE, "", 0, ""},
      {"/room/0123456789ABCDEF/watch", R::NONE, "", 0, ""},
      {"/../etc/passwd", R::NONE, "", 0, ""},
      {"/.hidden", R::NONE, "", 0, ""},
      {"//x", R::NONE, "", 0, ""},
      {"x", R::NONE, "", 0, ""},
  };
  // The four parts are compared for refused paths too: seat 5 of a well-formed room must leave the
  // room empty and the seat 0, not half filled.
  for (const Case& c : cases) {
    const R route = server::route_of(c.target);
    EXPECT_EQ(route.kind, c.kind) << c.target;
    EXPECT_EQ(route.room, c.room) << c.target;
    EXPECT_EQ(route.seat, c.seat) << c.target;
    EXPECT_EQ(route.file, c.file) << c.target;
  }
}

TEST(Links, ASeatLinkNeedsItsTokenAndAWatchLinkHasNone) {
  const std::string id = "0123456789abcdef";
  // The token follows the #, and the expected path below ends before it. With no port in the link,
  // https gives 443.
  const auto seat = server::parse_link("https://games.example.org/room/" + id +
                                       "/seat/3#" + std::string(32, 'f'));
  ASSERT_TRUE(seat);
  EXPECT_TRUE(seat->tls);
  EXPECT_EQ(seat->host, "games.example.org");
  EXPECT_EQ(seat->port, "443");
  EXPECT_EQ(seat->path, "/room/" + id + "/seat/3");
  EXPECT_EQ(seat->seat, 3);
  // The brackets keep the colons of an IPv6 address apart from the one before the port, and are
  // taken off the host.
  const auto watch =
      server::parse_link("http://[::1]:8080/room/" + id + "/watch");
  ASSERT_TRUE(watch);
  EXPECT_EQ(watch->host, "::1");
  EXPECT_EQ(watch->port, "8080");
  EXPECT_EQ(watch->seat, 0);
  // The bad links fail by scheme, missing token, a token on a watch link, port, empty host and
  // path. The last is wrapped in std::string because a braced list in a loop needs elements of one
  // type.
  for (const std::string& bad :
       {"ftp://h/room/" + id + "/watch", "http://h/room/" + id + "/seat/1",
        "http://h/room/" + id + "/watch#t", "http://h:x/room/" + id + "/watch",
        "http:///room/" + id + "/watch", std::string("http://h/rooms")}) {
    EXPECT_FALSE(server::parse_link(bad)) << bad;
  }
}

TEST(RoomFiles, WhatIsWrittenReadsBackAndADamagedFileIsNoRoom) {
  server::RoomMeta meta;
  meta.players = 3;
  meta.computers = 1;
  // Three players less one computer leave two people, hence two token digests and, below, two code
  // digests.
  meta.digests = {std::string(64, 'a'), server::digest_hex("token")};
  meta.level = strategy::Level::HARD;
  meta.codes = {server::digest_hex("ABCDE23456"), std::string(64, 'b')};
  const std::string text = server::room_file_text(meta);
  std::istringstream in(text);
  const auto read = server::parse_room_file(in);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->players, 3);
  EXPECT_EQ(read->computers, 1);
  EXPECT_EQ(read->digests, meta.digests);
  EXPECT_EQ(read->level, strategy::Level::HARD);
  EXPECT_EQ(read->codes, meta.codes);

  // A room made before there were codes and levels.
  std::istringstream first("novaroute-room 1\nplayers 2\ncomputers 1\nseat 1 " +
                           std::string(64, 'c') + "\n");
  const auto old = server::parse_room_file(first);
  ASSERT_TRUE(old);
  // The old form has neither level nor codes: it reads as NORMAL with an empty list, so old rooms
  // still open.
  EXPECT_EQ(old->digests, std::vector<std::string>{std::string(64, 'c')});
  EXPECT_EQ(old->level, strategy::Level::NORMAL);
  EXPECT_TRUE(old->codes.empty());

  const auto line_of = [&text](int k) {
    std::istringstream lines(text);
    std::string line;
    for (int n = 0; n <= k; ++n) {
      std::getline(lines, line);
    }
    return line + "\n";
  };
  const std::string head = line_of(0) + line_of(1) + line_of(2);
  for (const std::string& bad : {
           std::string(),
           "novaroute-room 3\n" + line_of(1) + line_of(2) + line_of(3) +
               line_of(4),
           head + line_of(3) + line_of(4) + line_of(6) + line_of(7),  // level?
           head + line_of(3) + line_of(4) + line_of(5) + line_of(6),  // a code
           head + line_of(3) + line_of(4) + "level middling\n",
           head + line_of(3),               // a seat missing
           head + line_of(4) + line_of(3),  // seats out of order
           head + line_of(3) + "seat 2 " + std::string(63, 'a') + "\n",
           head + line_of(3) + "seat 2 " + std::string(64, 'A') + "\n",
           line_of(0) + "players 2\ncomputers 2\n",  // nobody to play
       }) {
    std::istringstream damaged(bad);
    EXPECT_FALSE(server::parse_room_file(damaged)) << bad;
  }
}

TEST(CreationRates, OneAddressWaitsItsTurnAndTheOthersShareWhatIsLeft) {
  using namespace std::chrono_literals;
  // A made-up moment on the bucket's clock: the waits are worked out from the times passed in, so
  // the results do not depend on how fast the test runs.
  const auto start = server::Bucket::Clock::time_point{} + 1h;
  // take returns 0 when a room may be made, otherwise the whole seconds to wait.
  server::CreationRates rates(3, 5);  // 3 a minute each, 5 a second in all
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(rates.take("10.0.0.1", start), 0) << k;
  }
  // A token a minute / 3: 20 s away, and a refusal costs nothing.
  EXPECT_EQ(rates.take("10.0.0.1", start), 20);
  EXPECT_EQ(rates.take("10.0.0.1", start + 15s), 5);
  // Back at the start time, these are the fourth and fifth of the shared five. The refusal at 15 s
  // must not have refilled the shared bucket, or the next address would get through.
  EXPECT_EQ(rates.take("10.0.0.2", start), 0);
  EXPECT_EQ(rates.take("10.0.0.3", start), 0);
  // Everyone's five are spent: the next address waits for the whole.
  EXPECT_EQ(rates.take("10.0.0.4", start), 1);
  // At 5 a second a token is back after 0.2 s, which the wait above rounds up to 1.
  EXPECT_EQ(rates.take("10.0.0.4", start + 1s), 0);
  EXPECT_EQ(rates.take("10.0.0.1", start + 20s), 0);
}

TEST(GuessRates, WrongCodesFromOneAddressSpendItsGuessesAndNoOneElses) {
  using namespace std::chrono_literals;
  const auto start = server::Bucket::Clock::time_point{} + 1h;
  server::GuessRates guesses(3, 6);  // 3 at once, then one each 10 s
  for (int k = 0; k < 3; ++k) {
    // wait asks without spending; the wrong guess reported after it is what costs one. If both
    // spent, the three would be gone on the second round.
    EXPECT_EQ(guesses.wait("a", start), 0) << k;
    guesses.wrong("a", start);
  }
  EXPECT_EQ(guesses.wait("a", start), 10);
  EXPECT_EQ(guesses.wait("b", start), 0);
  EXPECT_EQ(guesses.wait("a", start + 10s), 0);
}

TEST(Codes, ACodeIsTenSymbolsWithoutLookAlikesAndReadsAsTyped) {
  const std::string code = server::random_code();
  ASSERT_EQ(code.size(), server::CODE_CHARS);
  EXPECT_EQ(code.find_first_not_of(server::CODE_ALPHABET), std::string::npos);
  EXPECT_NE(code, server::random_code());
  // A std::string, since a loop over the bare literal would also take its closing zero byte.
  for (const char alike : std::string("01IO")) {
    EXPECT_EQ(server::CODE_ALPHABET.find(alike), std::string::npos) << alike;
  }
  struct Case {
    std::string typed;
    std::string code;  // empty: no code
  };
  // Letters are raised, spaces and the hyphen dropped, and then exactly ten symbols of the
  // alphabet must be left.
  const std::vector<Case> cases = {
      {"ABCDE23456", "ABCDE23456"},
      {"abcde-23456", "ABCDE23456"},
      {" abc de 234 56 ", "ABCDE23456"},
      {"ABCDE2345", ""},
      {"ABCDE234567", ""},
      {"ABCDE2345O", ""},
      {"ABCDE2345\"", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(server::typed_code(c.typed).value_or(""), c.code) << c.typed;
  }
  // The request hands the text back as typed; parse_code_at below already gives the code in its
  // plain form.
  EXPECT_EQ(server::parse_code_request(R"({"code": "abcde-23456"})"),
            "abcde-23456");
  EXPECT_FALSE(server::parse_code_request(R"({"code": 5})"));
  EXPECT_FALSE(server::parse_code_request(R"({"seat": "A"})"));

  const auto at = server::parse_code_at("abcde-23456@games.example.org:8080");
  ASSERT_TRUE(at);
  EXPECT_EQ(at->code, "ABCDE23456");
  EXPECT_EQ(at->host, "games.example.org");
  EXPECT_EQ(at->port, "8080");
  EXPECT_EQ(server::parse_code_at("ABCDE23456@[::1]")->port, "80");
  for (const char* bad : {"ABCDE23456", "ABCDE23456@", "ABCDE2345@host",
                          "ABCDE23456@host:x", "ABCDE23456@host/room"}) {
    EXPECT_FALSE(server::parse_code_at(bad)) << bad;
  }
}

TEST(Limits, TheCapsFitTheOpenFilesTheServerGot) {
  struct Case {
    long files;
    int rooms_asked;
    int threads_asked;
    int threads;
    int rooms;
    int open_logs;
    int connections;
  };
  // Besides the rooms and the connections: 16 files kept back, 3 for each
  // network thread and 1 for its disk thread. Of what is left, a quarter at
  // most keeps logs open, never more than there are rooms.
  const std::vector<Case> cases = {
      {64, 2000, 15, 5, 28, 7, 21},
      {1024, 2000, 15, 15, 948, 237, 711},
      {1 << 20, 2000, 15, 15, 2000, 2000, (1 << 20) - 2076},
      {1 << 20, 10, 1, 1, 10, 10, (1 << 20) - 30},
      {10, 2000, 4, 1, 2, 0, 2},  // too few to do well: it still starts
  };
  for (const Case& c : cases) {
    server::Config config;
    config.max_rooms = c.rooms_asked;
    config.threads = c.threads_asked;
    // The caps asked for are overwritten in place, so the config afterwards holds what the server
    // will really use.
    server::fit_caps(config, c.files);
    EXPECT_EQ(config.threads, c.threads) << c.files;
    EXPECT_EQ(config.max_rooms, c.rooms) << c.files;
    EXPECT_EQ(config.open_logs, c.open_logs) << c.files;
    EXPECT_EQ(config.max_connections, c.connections) << c.files;
  }
}

TEST(Secrets, TokensAreFreshAndOnlyTheirDigestsAreKept) {
  const std::string a = server::random_hex(server::TOKEN_BYTES);
  EXPECT_EQ(a.size(), server::TOKEN_CHARS);
  EXPECT_NE(a, server::random_hex(server::TOKEN_BYTES));
  // The well-known SHA-256 test value for abc, which pins the digest itself: another hash would no
  // longer match the digests in room files already written.
  EXPECT_EQ(server::digest_hex("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_TRUE(server::same_secret(a, a));
  // Same length but shifted by one, so the contents have to be compared; the line after it differs
  // in length.
  EXPECT_FALSE(server::same_secret(a, a.substr(1) + "0"));
  EXPECT_FALSE(server::same_secret(a, a.substr(1)));
}

}  // namespace
