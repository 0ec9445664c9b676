/*
 * Turns a recorded game into lines of text and back, and computes digests of screens and of game
 * states. A Writer makes the first line and the header, then a line for each answer, then "end";
 * from the second line on, each starts with a CRC-32 that goes on from the line before, so one
 * Writer has to make them in order, or take up a parsed record's chain through continue_after.
 * parse_record follows the same chain, gives header lines to the HEADER_FIELDS table and answers
 * to parse_answer, and throws a RecordError with the line's number at the first thing it refuses.
 * The append_ functions and their parse_ counterparts share one notation, so both sides have to
 * change together.
 */
#include "record/record.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <optional>

namespace record {
namespace {

using console::Key;

// The blank at the end belongs to the match: the format's digits follow at once, and parse_record
// begins to read them at MAGIC.size().
constexpr std::string_view MAGIC = "novaroute record ";

// Entry n is what eight shifts make of the byte n, worked out at compile time so that crc32 can
// take a whole byte per step. For n = 128, seven shifts bring the bit down to 1 and the eighth
// turns it into 0xEDB88320.
constexpr std::array<std::uint32_t, 256> CRC_TABLE = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) {
      c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1U) : c >> 1U;
    }
    table[n] = c;
  }
  return table;
}();

// CRC-32 (the one of zip and PNG), going on from an earlier result.
std::uint32_t crc32(std::uint32_t crc, std::string_view text) {
  // The inversions here and at the return cancel out between calls, so crc32(crc32(0, "ab"), "cd")
  // equals crc32(0, "abcd"). The chain of checksums from line to line rests on this; a fresh start
  // passes 0.
  crc = ~crc;
  for (const char c : text) {
    crc = CRC_TABLE[(crc ^ static_cast<std::uint8_t>(c)) & 0xFFU] ^ (crc >> 8U);
  }
  return ~crc;
}

// A key and the name it has between < and >. append_key and named_key search the same table, one
// by key and one by name.
struct NamedKey {
  std::string_view name;
  Key key;
};

// The size has to match the entries: a slot left over would have an empty name, and <> would then
// read as a key. "lt" is there because a bare < opens a name. "CR" serves reading alone, since
// append_key writes code 13 as \r before it looks here.
constexpr std::array<NamedKey, 33> NAMED_KEYS = {{
    {"Left", Key::LEFT},
    {"Right", Key::RIGHT},
    {"Up", Key::UP},
    {"Down", Key::DOWN},
    {"Ins", Key::INSERT},
    {"Del", Key::DELETE},
    {"Home", Key::HOME},
    {"End", Key::END},
    {"C-Home", Key::CTRL_HOME},
    {"C-End", Key::CTRL_END},
    {"C-Left", Key::CTRL_LEFT},
    {"C-Right", Key::CTRL_RIGHT},
    {"PgUp", Key::PAGE_UP},
    {"PgDn", Key::PAGE_DOWN},
    {"Other", Key::OTHER},
    {"Esc", console::char_key(27)},
    {"BS", console::char_key(8)},
    {"Tab", console::char_key(9)},
    {"C-C", console::char_key(3)},
    {"lt", console::char_key('<')},
    {"CR", console::char_key(13)},
    {"F1", Key::F1},
    {"F2", Key::F2},
    {"F3", Key::F3},
    {"F4", Key::F4},
    {"F5", Key::F5},
    {"F6", Key::F6},
    {"F7", Key::F7},
    {"F8", Key::F8},
    {"F9", Key::F9},
    {"F10", Key::F10},
    {"F11", Key::F11},
    {"F12", Key::F12},
}};

// Characters that open something else in the text of the reads.
bool special(char c) {
  // append_key must never write these as themselves, and parse_key refuses a bare { or [ as a key.
  // The closing ], } and > are plain characters here, so [>] is a polled > key.
  return c == '\\' || c == '<' || c == '{' || c == '[';
}

// The width is a least length, filled with zeros on the left: 7 at width 2 gives "07", while 123
// at width 2 stays "123".
void append_number(std::string& out, long value, int width = 0) {
  // A 64-bit long needs at most 20 characters with its sign, so to_chars has room for every value
  // and its error can be ignored.
  std::array<char, 24> digits{};
  const auto [end, error] =
      std::to_chars(digits.data(), digits.data() + digits.size(), value);
  (void)error;
  const auto length = static_cast<int>(end - digits.data());
  out.append(static_cast<std::size_t>(std::max(0, width - length)), '0');
  out.append(digits.data(), end);
}

// Eight lowercase digits with leading zeros, whatever the value, because parse_hex takes no other
// length or case: 0xBEEF becomes "0000beef".
void append_hex(std::string& out, std::uint32_t value) {
  constexpr std::string_view DIGITS = "0123456789abcdef";
  for (int shift = 28; shift >= 0; shift -= 4) {
    out += DIGITS[(value >> static_cast<unsigned>(shift)) & 0xFU];
  }
}

// Plain decimal digits, at most max; advances `at` past them.
std::optional<long> parse_number(std::string_view text,
                                 std::size_t& at,
                                 long max) {
  const std::size_t start = at;
  long value = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    value = value * 10 + (text[at] - '0');
    // The test comes at each digit, so an overlong number stops at the digit that takes it past
    // max, with `at` still on that digit.
    if (value > max) {
      return std::nullopt;
    }
    ++at;
  }
  // No digit at all is a failure and not a zero. What follows the digits is no error here: callers
  // that want nothing after the number compare `at` with the end themselves.
  if (at == start) {
    return std::nullopt;
  }
  return value;
}

// The length test also catches text cut short, which lets callers pass a substr that may run out
// before eight characters. Capitals are refused, so a value has one spelling.
std::optional<std::uint32_t> parse_hex(std::string_view text) {
  if (text.size() != 8) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  for (const char c : text) {
    std::uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<std::uint32_t>(c - 'a' + 10);
    } else {
      return std::nullopt;
    }
    value = (value << 4U) | digit;
  }
  return value;
}

// The widths of 2 give the eleven characters that parse_time insists on: 9 hours, 5 minutes, 3
// seconds and 7 hundredths become 09:05:03.07.
void append_time(std::string& out, const console::TimeOfDay& time) {
  append_number(out, time.hours, 2);
  out += ':';
  append_number(out, time.minutes, 2);
  out += ':';
  append_number(out, time.seconds, 2);
  out += '.';
  append_number(out, time.hundredths, 2);
}

std::optional<console::TimeOfDay> parse_time(std::string_view text) {
  // HH:MM:SS.hh
  if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.') {
    return std::nullopt;
  }
  std::array<int, 4> parts{};
  // The highest hour, minute, second and hundredth, in the order of the text.
  const std::array<int, 4> limits = {23, 59, 59, 99};
  // Part i starts at character i * 3, so the seconds (i = 2) start at 6. The text is cut behind
  // the part's two characters and `at` must reach that cut, which refuses a part with a single
  // digit.
  for (std::size_t i = 0; i < 4; ++i) {
    std::size_t at = i * 3;
    const auto value = parse_number(text.substr(0, at + 2), at, limits[i]);
    if (!value || at != i * 3 + 2) {
      return std::nullopt;
    }
    parts[i] = static_cast<int>(*value);
  }
  return console::TimeOfDay{parts[0], parts[1], parts[2], parts[3]};
}

// {cS STATE W:TEXT|W:TEXT}: the computer at seat S queues its lines, each
// W milliseconds before its first key, and keeps STATE of its own after
// them (sixteen hexadecimal digits). The text is in key notation, with |
// and } as character codes.
void append_typing(std::string& out, const Read& read) {
  // A read of this kind keeps its seat in `polls`. Seat 2 with state 5 and two lines, "ab" after
  // 500 ms and Enter at once, gives {c2 0000000000000005 500:ab|0:\r}.
  out += "{c";
  append_number(out, read.polls);
  out += ' ';
  // The high half goes first, and parse_typing puts the halves together in that order.
  append_hex(out, static_cast<std::uint32_t>(read.typed.state >> 32U));
  append_hex(out, static_cast<std::uint32_t>(read.typed.state));
  // A blank stands before the first line and a bar before the later ones. With no lines, the state
  // is directly followed by the closing brace.
  char separator = ' ';
  for (const console::TypedLine& line : read.typed.lines) {
    out += separator;
    separator = '|';
    append_number(out, line.wait_ms);
    out += ':';
    for (const char c : line.text) {
      const auto code = static_cast<std::uint8_t>(c);
      // parse_reads looks for the first } before it reads any key, and parse_typing ends a line at
      // a bare bar. Written plainly, either character would cut the text short, so they become
      // <#124> and <#125>.
      if (c == '|' || c == '}') {
        out += "<#";
        append_number(out, code);
        out += '>';
      } else {
        append_key(out, console::char_key(code));
      }
    }
  }
  out += '}';
}

// A hundred million, which still fits the int that parse_typing casts the wait to.
constexpr long MAX_TYPING_WAIT_MS = 100000000;

// The inside of a {c...}, without its braces.
Read parse_typing(std::string_view inside) {
  Read read;
  read.kind = Read::Kind::TYPING;
  // Starts past the "c" that parse_reads has already seen.
  std::size_t at = 1;
  const auto seat = parse_number(inside, at, game::MAX_PLAYERS);
  if (!seat || *seat == 0 || at >= inside.size() || inside[at] != ' ') {
    throw std::invalid_argument("a computer's lines without its seat, 1 to " +
                                std::to_string(game::MAX_PLAYERS));
  }
  read.polls = static_cast<int>(*seat);
  // `at` is on the blank after the seat, so the high half fills at + 1 to at + 8 and the low half
  // the eight characters after it.
  const auto high = parse_hex(inside.substr(at + 1, 8));
  // substr throws out_of_range when it starts past the end. The min turns a text that is too short
  // into an empty piece, which parse_hex refuses, so the error stays one that parse_reads gives a
  // column to.
  const auto low = parse_hex(inside.substr(std::min(inside.size(), at + 9), 8));
  // Passes the blank and sixteen digits. In "c2 0000000000000005 500:ab" it goes from 2 to 19, the
  // blank before 500.
  at += 17;
  if (!high || !low || (at < inside.size() && inside[at] != ' ')) {
    throw std::invalid_argument("a computer's lines without what it keeps");
  }
  read.typed.state = static_cast<std::uint64_t>(*high) << 32U | *low;
  // Each round starts on a separator, the blank at first and a bar later, and steps over it. A bar
  // with nothing behind it therefore fails for want of a wait, while "0:" is a line with empty
  // text.
  while (at < inside.size()) {
    ++at;
    const auto wait = parse_number(inside, at, MAX_TYPING_WAIT_MS);
    if (!wait || at >= inside.size() || inside[at] != ':') {
      throw std::invalid_argument("a computer's line without its wait");
    }
    ++at;
    console::TypedLine line;
    line.wait_ms = static_cast<int>(*wait);
    while (at < inside.size() && inside[at] != '|') {
      // parse_key moves `at` past the whole key, so the bar in a coded <#124> is never taken for
      // the end of the line.
      const Key key = parse_key(inside, at);
      // The line's text is made of chars and has no room for keys such as the arrows.
      if (!console::is_char(key)) {
        throw std::invalid_argument(
            "a computer's line holds a key that is "
            "not a character");
      }
      line.text += static_cast<char>(console::char_code(key));
    }
    read.typed.lines.push_back(std::move(line));
  }
  return read;
}

// {@S LEVEL}: a computer of the level takes seat S; {@S p}: its person
// takes it back.
void append_hands(std::string& out, const console::Hands& hands) {
  // Seat 2 going to a computer gives, for example, {@2 hard}, and going back to its person {@2 p}.
  out += "{@";
  append_number(out, hands.seat);
  out += ' ';
  if (hands.level) {
    out += strategy::level_name(static_cast<strategy::Level>(*hands.level));
  } else {
    out += 'p';
  }
  out += '}';
}

// The inside of a {@...}, without its braces.
Read parse_hands(std::string_view inside) {
  Read read;
  read.kind = Read::Kind::HANDS;
  std::size_t at = 1;
  const auto seat = parse_number(inside, at, game::MAX_PLAYERS);
  if (!seat || *seat == 0 || at >= inside.size() || inside[at] != ' ') {
    throw std::invalid_argument("a change of hands without its seat, 1 to " +
                                std::to_string(game::MAX_PLAYERS));
  }
  read.hands.seat = static_cast<int>(*seat);
  // Everything after the blank has to be the "p" or the level's name; "p" sets no level, and
  // append_hands writes "p" for hands without one.
  const std::string_view who = inside.substr(at + 1);
  if (who != "p") {
    const auto level = strategy::level_named(who);
    if (!level) {
      throw std::invalid_argument(
          "a change of hands to p (the person) or easy, normal or hard");
    }
    read.hands.level = static_cast<int>(*level);
  }
  return read;
}

// The reads stand side by side with no separator, because the first character of each tells its
// kind: [a]{12}\r is a polled a, twelve polls that found nothing, and Enter.
void append_reads(std::string& out, const std::vector<Read>& reads) {
  for (const Read& read : reads) {
    switch (read.kind) {
      case Read::Kind::KEY:
        append_key(out, read.key);
        break;
      case Read::Kind::POLLED_KEY:
        out += '[';
        append_key(out, read.key);
        out += ']';
        break;
      case Read::Kind::EMPTY_POLLS:
        // parse_reads refuses {0}, so a read of this kind needs a count of at least 1 to be read
        // back.
        out += '{';
        append_number(out, read.polls);
        out += '}';
        break;
      case Read::Kind::CLOCK:
        out += '{';
        append_time(out, read.time);
        out += '}';
        break;
      case Read::Kind::TYPING:
        append_typing(out, read);
        break;
      case Read::Kind::HANDS:
        append_hands(out, read.hands);
        break;
    }
  }
}

// A billion, which a 32-bit int still holds, as `polls` is cast to int.
constexpr long MAX_POLLS = 1000000000;

// Lines of format 3 may hold a computer's lines.
std::vector<Read> parse_reads(std::string_view text, int line, bool typing) {
  std::vector<Read> reads;
  std::size_t at = 0;
  // The parsers called in here throw invalid_argument with no place in it; the catch below adds
  // the line and the column. `at` moves past a {...} only once its inside has been read, so an
  // error there points at the opening brace.
  try {
    while (at < text.size()) {
      Read read;
      if (text[at] == '[') {
        ++at;
        read.kind = Read::Kind::POLLED_KEY;
        read.key = parse_key(text, at);
        if (at >= text.size() || text[at] != ']') {
          throw std::invalid_argument("a [ that holds more than one key");
        }
        ++at;
      } else if (text[at] == '{') {
        // The first } closes, which holds for a computer's lines too because append_typing writes
        // a } in their text as a code.
        const std::size_t close = text.find('}', at);
        if (close == std::string_view::npos) {
          throw std::invalid_argument("a { without its }");
        }
        const std::string_view inside = text.substr(at + 1, close - at - 1);
        // These two kinds have to be told apart before the search for a colon, since a computer's
        // lines have a colon after each wait and would be taken for a time.
        if (typing && inside.starts_with('c')) {
          read = parse_typing(inside);
        } else if (typing && inside.starts_with('@')) {
          read = parse_hands(inside);
        } else if (inside.find(':') != std::string_view::npos) {
          const auto time = parse_time(inside);
          if (!time) {
            throw std::invalid_argument("a time that is not HH:MM:SS.hh");
          }
          read.kind = Read::Kind::CLOCK;
          read.time = *time;
        } else {
          std::size_t digits = 0;
          const auto polls = parse_number(inside, digits, MAX_POLLS);
          // Comparing with the size refuses anything behind the digits, as in {12x}.
          if (!polls || *polls == 0 || digits != inside.size()) {
            throw std::invalid_argument("a count of looks that is not 1 to " +
                                        std::to_string(MAX_POLLS));
          }
          read.kind = Read::Kind::EMPTY_POLLS;
          read.polls = static_cast<int>(*polls);
        }
        at = close + 1;
      } else {
        read.key = parse_key(text, at);
      }
      reads.push_back(std::move(read));
    }
  } catch (const std::invalid_argument& error) {
    throw RecordError(line, std::string(error.what()) + " at column " +
                                std::to_string(at + 1) + " of the reads");
  }
  return reads;
}

}  // namespace

RecordError::RecordError(int line, const std::string& what)
    : std::runtime_error("line " + std::to_string(line) + ": " + what),
      line_(line) {}

std::string_view program_version() {
  return NOVAROUTE_VERSION;
}

// The digest depends on the cells of the visible columns, the cursor and the border. Its lanes,
// constants and order of mixing all shape the result, so a change to one of them gives other
// digests for the same screens.
std::uint32_t screen_digest(const console::Frame& frame) {
  // Eight bytes of cells at a time, each multiplied in, in four lanes that
  // the processor works on side by side: cheap enough for every answer.
  constexpr std::uint64_t MULTIPLIER = 0xff51afd7ed558ccdULL;
  // In a multiplication, bits act only on those at their own height or above. The shift brings the
  // high bits down again, so that they count in the low ones at the next step.
  const auto mix = [](std::uint64_t& lane, std::uint64_t value) {
    lane = (lane ^ value) * MULTIPLIER;
    lane ^= lane >> 29U;
  };
  // Up to four cells, their bytes in the order they stand, the first
  // lowest, on any machine.
  static_assert(sizeof(console::Cell) == 2);
  // With fewer than four cells the bytes not copied stay zero. The swap on big-endian machines
  // puts the first cell lowest there too, so the digest is the same on both.
  const auto word = [](const console::Cell* cells, std::size_t count) {
    std::uint64_t value = 0;
    std::memcpy(&value, cells, 2 * count);
    if constexpr (std::endian::native == std::endian::big) {
      value = __builtin_bswap64(value);
    }
    return value;
  };
  // Four different starts, so that lanes fed the same cells, as in a blank row, don't go through
  // the same values.
  std::uint64_t a = 0x9e3779b97f4a7c15ULL;
  std::uint64_t b = 0xc2b2ae3d27d4eb4fULL;
  std::uint64_t c = 0x165667b19e3779f9ULL;
  std::uint64_t d = 0x27d4eb2f165667c5ULL;
  const console::Screen& screen = frame.screen;
  // The clamp keeps the reads inside a row's cells whatever the width says, and gives no cells for
  // a negative width.
  const auto cells = static_cast<std::size_t>(
      std::clamp(screen.width, 0, console::MAX_COLUMNS));
  for (const auto& row : screen.cells) {
    std::size_t at = 0;
    // With 40 cells, two rounds of sixteen go to the four lanes, and the 8 left over go to lane a
    // as two words of 4. A rest that four doesn't divide ends in a shorter word.
    for (; at + 16 <= cells; at += 16) {
      mix(a, word(&row[at], 4));
      mix(b, word(&row[at + 4], 4));
      mix(c, word(&row[at + 8], 4));
      mix(d, word(&row[at + 12], 4));
    }
    for (; at < cells; at += 4) {
      mix(a, word(&row[at], std::min<std::size_t>(4, cells - at)));
    }
  }
  const console::CursorState& cursor = frame.cursor;
  // Each value gets bits of its own, so that one can't pass for another. Width 80, row 2, column 5
  // and a visible cursor, with the other values zero, give 0x01050250.
  mix(a, static_cast<std::uint64_t>(cells) |
             static_cast<std::uint64_t>(cursor.row & 0xff) << 8U |
             static_cast<std::uint64_t>(cursor.column & 0xff) << 16U |
             static_cast<std::uint64_t>(cursor.visible ? 1 : 0) << 24U |
             static_cast<std::uint64_t>(cursor.first_line & 0xff) << 32U |
             static_cast<std::uint64_t>(cursor.last_line & 0xff) << 40U |
             static_cast<std::uint64_t>(frame.border & 0xff) << 48U);
  // The lanes are folded into a one after another, and the return folds the upper half of a into
  // the lower, so all four count in the 32 bits.
  mix(a, b);
  mix(a, c);
  mix(a, d);
  return static_cast<std::uint32_t>(a ^ (a >> 32U));
}

// The same parts of the screen as screen_digest takes, but one byte at a time and with another
// result: digests of the two can't be compared with each other.
std::uint32_t first_screen_digest(const console::Frame& frame) {
  // FNV-1a over what shows: the cells, the cursor and the border.
  std::uint32_t hash = 2166136261U;
  // Only the low byte of a value counts: 300 mixes in as 44, and -1 as 255.
  const auto mix = [&hash](int value) {
    hash = (hash ^ static_cast<std::uint8_t>(value)) * 16777619U;
  };
  const console::Screen& screen = frame.screen;
  mix(screen.width);
  for (const auto& row : screen.cells) {
    // The second test keeps the column inside the row when the width is larger than the row.
    for (int column = 0; column < screen.width && column < console::MAX_COLUMNS;
         ++column) {
      mix(row[static_cast<std::size_t>(column)].code);
      mix(row[static_cast<std::size_t>(column)].attr);
    }
  }
  mix(frame.cursor.row);
  mix(frame.cursor.column);
  mix(frame.cursor.visible ? 1 : 0);
  mix(frame.cursor.first_line);
  mix(frame.cursor.last_line);
  mix(frame.border);
  return hash;
}

// The values go in one after another, so their order belongs to the digest as much as they do;
// moving a line or adding a field changes the result for every game.
std::uint32_t game_digest(const game::GameState& state,
                          std::string_view prompt) {
  // FNV-1a over the numbers that decide the game, floats by their bits.
  std::uint32_t hash = 2166136261U;
  // Takes the lowest byte first by shifting and not by looking at memory, so the machine's byte
  // order has no effect.
  const auto bytes = [&hash](std::uint32_t value) {
    for (int k = 0; k < 4; ++k) {
      hash = (hash ^ (value & 0xFFU)) * 16777619U;
      value >>= 8U;
    }
  };
  const auto whole = [&bytes](long value) {
    // Keeps the low 32 bits, which makes the result the same where long has 32 bits and where it
    // has 64.
    bytes(static_cast<std::uint32_t>(value));
  };
  // The exact bits count, with no rounding: prices that look alike when printed still differ here
  // if their last bit does, and so do 0.0 and -0.0.
  const auto decimal = [&bytes](float value) {
    // memcpy, not bit_cast: the web edition's library has no bit_cast.
    std::uint32_t bits = 0;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, sizeof bits);
    bytes(bits);
  };
  for (const auto& row : state.map.cells) {
    for (const game::CellCode cell : row) {
      whole(game::code_value(cell));
    }
  }
  // Companies, players and candidates are counted from 1 here, so what stands at index 0 has no
  // part in the digest.
  for (int c = 1; c <= game::COMPANIES; ++c) {
    whole(state.companies[c].size);
    decimal(state.companies[c].share_price);
    for (int p = 1; p <= game::MAX_PLAYERS; ++p) {
      decimal(state.holdings[c][p]);
    }
  }
  for (int p = 1; p <= game::MAX_PLAYERS; ++p) {
    decimal(state.players[p].cash);
  }
  // Goes through all the slots, also those past candidate_count, so what is left in an unused slot
  // counts as well.
  for (int k = 1; k <= game::CANDIDATES; ++k) {
    whole(state.candidates[k].row);
    whole(state.candidates[k].column);
  }
  whole(state.candidate_count);
  whole(state.player_count);
  whole(state.max_moves);
  whole(state.move_count);
  whole(state.current_player);
  decimal(state.market_level);
  decimal(state.dividend_rate);
  // Two games that look the same but would draw different random numbers from here on get
  // different digests.
  whole(static_cast<long>(state.rng.state()));
  // The prompt by its words alone: a number in it is the game's already,
  // and its spacing is the screen's.
  for (const char c : prompt) {
    // "Cash 500?" and "Cash  20?" both go in as Cash. Capitals and small letters stay different.
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619U;
    }
  }
  return hash;
}

void append_key(std::string& out, Key key) {
  if (console::is_char(key)) {
    const std::uint8_t code = console::char_code(key);
    if (code == 13) {
      out += "\\r";
      return;
    }
    if (code == '\\') {
      out += "\\\\";
      return;
    }
    // Leaves out control characters, codes above 126 and the characters that open something else;
    // they go on to the names and codes below.
    if (code >= 32 && code <= 126 && !special(static_cast<char>(code))) {
      out += static_cast<char>(code);
      return;
    }
  }
  for (const NamedKey& named : NAMED_KEYS) {
    if (named.key == key) {
      out += '<';
      out += named.name;
      out += '>';
      return;
    }
  }
  if (console::is_char(key)) {
    out += "<#";
    append_number(out, console::char_code(key));
  } else if (console::is_typed_glyph(key)) {
    out += "<g#";
    append_number(out, console::typed_glyph_code(key));
  } else {
    // For a key that has no name, character or glyph code. It reads back as Key::OTHER, so which
    // key it was is lost.
    out += "<Other";
  }
  out += '>';
}

// The name has to match in full and in case: "esc" finds nothing.
std::optional<Key> named_key(std::string_view name) {
  for (const NamedKey& named : NAMED_KEYS) {
    if (named.name == name) {
      return named.key;
    }
  }
  return std::nullopt;
}

// Moves `at` past the key only when it succeeds. On a throw `at` still stands on the key's first
// character, which is the column that parse_reads reports.
Key parse_key(std::string_view text, std::size_t& at) {
  const char c = text[at];
  if (c == '\\') {
    if (at + 1 < text.size() && (text[at + 1] == 'r' || text[at + 1] == '\\')) {
      const char next = text[at + 1];
      at += 2;
      return console::char_key(next == 'r' ? 13 : '\\');
    }
    throw std::invalid_argument(R"(a backslash is \r (Enter) or \\)");
  }
  if (c == '<') {
    const std::size_t close = text.find('>', at);
    if (close == std::string_view::npos) {
      throw std::invalid_argument("a < without its >");
    }
    const std::string_view name = text.substr(at + 1, close - at - 1);
    const bool glyph = name.starts_with("g#");
    if (glyph || name.starts_with("#")) {
      // Starts after "g#" or "#". The digits must then reach the end of the name, so <#12x> is
      // refused.
      std::size_t digits = glyph ? 2 : 1;
      const auto code = parse_number(name, digits, 255);
      if (!code || digits != name.size()) {
        throw std::invalid_argument("a character code that is not 0 to 255");
      }
      at = close + 1;
      const auto byte = static_cast<std::uint8_t>(*code);
      return glyph ? console::typed_glyph(byte) : console::char_key(byte);
    }
    if (const auto key = named_key(name)) {
      at = close + 1;
      return *key;
    }
    throw std::invalid_argument("no key is called <" + std::string(name) + ">");
  }
  // Where char is signed, bytes above 127 are negative and fail the first test; where it is
  // unsigned, they fail the second.
  if (c < 32 || c > 126 || special(c)) {
    throw std::invalid_argument("a character that is not a key");
  }
  ++at;
  return console::char_key(static_cast<std::uint8_t>(c));
}

// Nine blanks hold the place of the eight checksum digits and the blank behind them; with the
// newline that makes the 10 reserved. The text must hold no newline of its own, since parse_record
// would see two lines.
std::string Writer::line(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 10);
  out.append(9, ' ');
  out += text;
  close_line(out, 0);
  return out;
}

// `start` is where the line begins in `out`, which may hold earlier lines. The line has to be the
// last thing in `out`, because the checksum runs to its end.
void Writer::close_line(std::string& out, std::size_t start) {
  // The line's text stands after room for its checksum and a blank.
  chain_ = crc32(chain_, std::string_view(out).substr(start + 9));
  ++lines_;
  std::string hex;
  append_hex(hex, chain_);
  // Fills eight of the nine blanks. The ninth stays as the separator that parse_record looks for
  // at line[8].
  out.replace(start, 8, hex);
  out += '\n';
}

// The first line has no checksum but starts the chain: its CRC, taken without the newline, is what
// the second line's checksum goes on from. Calling this starts the count of lines again as well.
std::string Writer::first_line(int format) {
  std::string first(MAGIC);
  append_number(first, format);
  chain_ = crc32(0, first);
  lines_ = 1;
  return first + '\n';
}

// The chain and the count are all a Writer carries from line to line, so its next line fits behind
// the last one that parse_record read.
void Writer::continue_after(const Record& record) {
  chain_ = record.chain;
  lines_ = record.lines;
}

std::string Writer::block(const Block& block) {
  std::string out;
  append_block(block, out);
  return out;
}

// Adds to what `out` already holds. An answer typed by a person looks like "a p 0000beef y\r"
// after its checksum, and one by the computer at seat 2 has c2 in place of p.
void Writer::append_block(const Block& block, std::string& out) {
  const std::size_t start = out.size();
  out.append(9, ' ');
  out += "a ";
  // A block with a screen's digest has no mark for who typed it; its digest follows "a " directly,
  // and parse_answer tells the two shapes apart by that.
  if (block.of == Block::Of::GAME) {
    if (block.who == PERSON) {
      out += 'p';
    } else {
      out += 'c';
      append_number(out, block.who);
    }
    out += ' ';
  }
  append_hex(out, block.digest);
  // An answer without reads ends at its digest, with no blank after it.
  if (!block.reads.empty()) {
    out += ' ';
    append_reads(out, block.reads);
  }
  close_line(out, start);
}

std::string Writer::end() {
  return line("end");
}

// Works out every checksum anew from the record's contents and takes nothing from record.chain.
// begin has to come first, as it starts the chain that the blocks and the end go on from.
std::string format_record(const Record& record) {
  Writer writer;
  std::string out = writer.begin(record.header);
  for (const Block& block : record.blocks) {
    out += writer.block(block);
  }
  if (record.finished) {
    out += writer.end();
  }
  return out;
}

namespace {

// Formats 1 and 2 came before the rules had a version of their own.
constexpr int OLD_FORMATS_RULES = 1;

// "hard", and from format 3 on its version: "hard 1".
void parse_level(std::string_view rest, int number, Header& header) {
  // With no blank, find gives npos and substr then takes the whole text as the name.
  const std::size_t space = rest.find(' ');
  const auto level = strategy::level_named(rest.substr(0, space));
  if (!level) {
    throw RecordError(number, "the level wants easy, normal or hard");
  }
  header.level = *level;
  // Here the name has to stand alone, and level_version keeps the value that parse_record set from
  // the format.
  if (header.format < 3) {
    if (space != std::string_view::npos) {
      throw RecordError(number, "the level wants easy, normal or hard");
    }
    return;
  }
  // With no blank, npos + 1 wraps round to 0, but the number isn't read in that case. For "hard 1"
  // the blank is at 4, so the digits start at 5 and must end at 6, the size of the text.
  std::size_t digits = space + 1;
  const auto version = space == std::string_view::npos
                           ? std::nullopt
                           : parse_number(rest, digits, 1000000);
  if (!version || *version == 0 || digits != rest.size()) {
    throw RecordError(number, "the level wants its version after its name");
  }
  header.level_version = static_cast<int>(*version);
}

// A header's number, from 0 to `limit`.
int header_number(std::string_view name,
                  std::string_view rest,
                  int number,
                  long limit) {
  // The digits have to fill the whole text: an empty one, a sign or a blank at the end is refused.
  std::size_t digits = 0;
  const auto value = parse_number(rest, digits, limit);
  if (!value || digits != rest.size()) {
    throw RecordError(number, "the " + std::string(name) +
                                  " wants a number from 0 to " +
                                  std::to_string(limit));
  }
  return static_cast<int>(*value);
}

// The header's lines in the order they are written: each a word, the
// first format that has it, and how its text is read and written.
struct HeaderField {
  // parse_record finds a field by this name, and it is the first word of the field's line.
  std::string_view name;
  // Writer::begin leaves the line out of records of an earlier format, and parse_record refuses it
  // there.
  int since;
  // `read` has to accept what `write` gives for the same format, or format_record would make
  // records that parse_record refuses.
  void (*read)(std::string_view rest, int number, Header& header);
  std::string (*write)(const Header& header);
};

// The order matters for writing alone: parse_record takes the header's lines in any order, each
// once.
constexpr std::array<HeaderField, 5> HEADER_FIELDS = {{
    {"program", 1,
     [](std::string_view rest, int number, Header& header) {
       // No blank is among the characters allowed, so the version is one word, and an empty one is
       // refused.
       const bool plain =
           !rest.empty() && rest.size() <= MAX_PROGRAM_TEXT &&
           rest.find_first_not_of(
               "0123456789abcdefghijklmnopqrstuvwxyz"
               "ABCDEFGHIJKLMNOPQRSTUVWXYZ.+-~_") == std::string_view::npos;
       if (!plain) {
         throw RecordError(number, "a program version that is not a version");
       }
       header.program = std::string(rest);
     },
     [](const Header& header) { return header.program; }},
    {"rules", 1,
     [](std::string_view rest, int number, Header& header) {
       const int whole = header_number("rules", rest, number, 1000000);
       // The records of formats 1 and 2 say the version of the screens, and
       // were all made by the rules of version 1.
       const int rules = header.format < 3 ? OLD_FORMATS_RULES : whole;
       if (rules != RULES_VERSION) {
         throw RecordError(number, "a game of rules version " +
                                       std::to_string(whole) + " (novaroute " +
                                       header.program +
                                       "); this program plays version " +
                                       std::to_string(RULES_VERSION));
       }
       // Keeps the number as the line had it, not the one used for the comparison, so that a
       // record of format 1 or 2 is written back with the same text.
       header.rules = whole;
     },
     [](const Header& header) { return std::to_string(header.rules); }},
    {"computers", 1,
     [](std::string_view rest, int number, Header& header) {
       header.computers =
           header_number("computers", rest, number, MAX_COMPUTERS);
     },
     [](const Header& header) { return std::to_string(header.computers); }},
    {"pace", 1,
     [](std::string_view rest, int number, Header& header) {
       header.pace_ms = header_number("pace", rest, number, MAX_PACE_MS);
     },
     [](const Header& header) { return std::to_string(header.pace_ms); }},
    {"level", 2, &parse_level,
     [](const Header& header) {
       std::string level(strategy::level_name(header.level));
       // The same limit as in parse_level: the version has a place in the line only from format 3
       // on.
       if (header.format >= 3) {
         level += ' ';
         append_number(level, header.level_version);
       }
       return level;
     }},
}};

// An answer's line after its "a ": "p DIGEST READS" or "cS DIGEST READS"
// (format 3, who typed it and the game's digest), or "DIGEST READS" (the
// screen's digest, in the lines of formats 1 and 2, which a record of
// format 1 or 2 goes on after in lines of format 3).
Block parse_answer(std::string_view rest, int number, const Record& record) {
  Block block;
  block.line = number;
  // Eight hexadecimal digits at the start can't be a mark of who typed: p is no such digit, and
  // the c of a seat is followed by its number and a blank well before the eighth character.
  const bool earlier_format =
      rest.size() >= 8 && parse_hex(rest.substr(0, 8)).has_value();
  if (earlier_format) {
    // The shape of the lines may change once, from the screen's digest to the game's. After the
    // first answer of the later shape, one of the earlier shape is refused, even in a record of
    // format 1 or 2.
    const bool after_format_3 =
        !record.blocks.empty() && record.blocks.back().of == Block::Of::GAME;
    if (record.header.format >= 3 || after_format_3) {
      throw RecordError(number, "an answer without who typed it");
    }
    block.of = Block::Of::SCREEN;
    block.who = UNSAID;
  } else {
    // Past the p or c. For a person it stays there, and for a computer parse_number moves it
    // behind the seat.
    std::size_t at = 1;
    if (rest.starts_with('p')) {
      block.who = PERSON;
    } else if (rest.starts_with('c')) {
      const auto seat = parse_number(rest, at, game::MAX_PLAYERS);
      if (!seat || *seat == 0) {
        throw RecordError(number, "an answer typed by no seat");
      }
      block.who = static_cast<int>(*seat);
    } else {
      throw RecordError(number, "an answer without who typed it");
    }
    if (at >= rest.size() || rest[at] != ' ') {
      throw RecordError(number, "an answer without its game's digest");
    }
    // From here on both shapes are the same: eight digits, then perhaps a blank and the reads.
    rest = rest.substr(at + 1);
  }
  const auto digest = parse_hex(rest.substr(0, 8));
  if (!digest || (rest.size() > 8 && rest[8] != ' ')) {
    throw RecordError(number, earlier_format
                                  ? "an answer without its screen's digest"
                                  : "an answer without its game's digest");
  }
  block.digest = *digest;
  if (rest.size() > 9) {
    // Only lines that say who typed may hold a computer's lines or a change of hands.
    block.reads = parse_reads(rest.substr(9), number, !earlier_format);
  }
  return block;
}

}  // namespace

// first_line has to run before any call of line, because it starts the chain anew.
std::string Writer::begin(const Header& header) {
  std::string out = first_line(header.format);
  for (const HeaderField& field : HEADER_FIELDS) {
    if (header.format >= field.since) {
      out += line(std::string(field.name) + ' ' + field.write(header));
    }
  }
  return out;
}

Record parse_record(std::string_view text) {
  Record record;
  if (text.empty()) {
    throw RecordError(1, "the file is empty, not a game record");
  }
  int number = 0;
  // The header's lines the record has read.
  std::array<bool, HEADER_FIELDS.size()> have{};
  // Asks only for the fields that the record's format has, so a record of format 1 is whole
  // without a level.
  const auto whole_header = [&have, &record] {
    for (std::size_t f = 0; f < HEADER_FIELDS.size(); ++f) {
      if (!have[f] && record.header.format >= HEADER_FIELDS[f].since) {
        return false;
      }
    }
    return true;
  };
  std::size_t at = 0;
  while (at < text.size()) {
    ++number;
    const std::size_t newline = text.find('\n', at);
    // A last line without its newline is refused even if its text is complete, since every line
    // that a Writer makes ends in one.
    if (newline == std::string_view::npos) {
      throw RecordError(number, number == 1 ? "not a game record"
                                            : "cut short: the line has no end");
    }
    std::string_view line = text.substr(at, newline - at);
    at = newline + 1;
    if (!line.empty() && line.back() == '\r') {
      throw RecordError(number,
                        "ends in a carriage return: the record's line ends "
                        "were changed");
    }
    if (number == 1) {
      if (!line.starts_with(MAGIC)) {
        throw RecordError(1, "not a game record");
      }
      std::size_t digits = MAGIC.size();
      const auto format = parse_number(line, digits, 1000000);
      if (!format || digits != line.size()) {
        throw RecordError(1, "not a game record");
      }
      // Has to be settled before any other line, because the fields expected and the way they are
      // read depend on the format.
      if (*format < FIRST_FORMAT || *format > FORMAT_VERSION) {
        throw RecordError(1, "a record of format " + std::to_string(*format) +
                                 "; this program reads formats " +
                                 std::to_string(FIRST_FORMAT) + " to " +
                                 std::to_string(FORMAT_VERSION));
      }
      record.header.format = static_cast<int>(*format);
      // The levels of before their versions were counted are version 1,
      // and the computer before the levels is version 0 of normal.
      record.header.level_version = *format == 1 ? 0 : 1;
      // The same start as in Writer::first_line: the line without its newline, going on from 0.
      record.chain = crc32(0, line);
      continue;
    }
    // Longer than 9 means that something stands after the checksum and its blank, so the content
    // is never empty below.
    const auto sum = line.size() > 9 && line[8] == ' '
                         ? parse_hex(line.substr(0, 8))
                         : std::nullopt;
    if (!sum) {
      throw RecordError(number, "no checksum at the start of the line");
    }
    const std::string_view content = line.substr(9);
    // The sum goes on from all the lines before, so a line taken out, put in or moved shows up
    // here as well as a changed one.
    const std::uint32_t expected = crc32(record.chain, content);
    if (*sum != expected) {
      throw RecordError(number,
                        "the checksum does not match: the line or one "
                        "before it was damaged or edited");
    }
    record.chain = expected;
    // Comes after the checksum test, so a damaged line behind the end is reported as damaged.
    if (record.finished) {
      throw RecordError(number, "a line after the end of the game");
    }
    const std::size_t space = content.find(' ');
    const std::string_view word = content.substr(0, space);
    const std::string_view rest =
        space == std::string_view::npos ? "" : content.substr(space + 1);
    if (word == "a") {
      if (!whole_header()) {
        throw RecordError(number, "an answer before the whole header");
      }
      record.blocks.push_back(parse_answer(rest, number, record));
      continue;
    }
    // The word has to stand alone. "end" with a blank behind it goes on to the tests for header
    // lines and is refused there.
    if (word == "end" && rest.empty() && space == std::string_view::npos) {
      record.finished = true;
      record.end_line = number;
      continue;
    }
    if (!record.blocks.empty()) {
      throw RecordError(number, "a header line among the answers");
    }
    const auto field =
        std::find_if(HEADER_FIELDS.begin(), HEADER_FIELDS.end(),
                     [word](const HeaderField& f) { return f.name == word; });
    // A field that the format doesn't have yet counts as unknown, such as a level line in a record
    // of format 1.
    if (field == HEADER_FIELDS.end() || record.header.format < field->since) {
      throw RecordError(number, "no header line is called \"" +
                                    std::string(word.substr(0, 20)) + "\"");
    }
    // A field's place in the table is also its place in `have`, so whole_header sees this line as
    // read.
    bool& had = have[static_cast<std::size_t>(field - HEADER_FIELDS.begin())];
    if (had) {
      throw RecordError(number, "a second " + std::string(word) + " line");
    }
    had = true;
    field->read(rest, number, record.header);
  }
  // Catches a record that stops, or has its "end", before all its header lines. One with a whole
  // header and no answers is accepted.
  if (!whole_header()) {
    throw RecordError(number, "the header ends before it is whole");
  }
  // With record.chain this is what Writer::continue_after needs to go on behind the last line.
  record.lines = number;
  return record;
}

}  // namespace record
