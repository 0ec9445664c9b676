/*
 * Turns game state, chat, names and keys into byte messages and back, a tag byte first and numbers
 * low byte first. The encoders build a fresh buffer and check little, often clamping or cutting
 * what a field cannot hold; the decoders check tag and size before they read on, and answer
 * nullopt or false on a mismatch. Frames carry changed cells, so apply_frame needs the state that
 * the earlier frames left. decode_client takes in what clients send and also checks the values
 * themselves. No state is kept between calls.
 */
#include "server/protocol.hpp"

#include <algorithm>

#include "console/cell_changes.hpp"

namespace server {
namespace {

// Low byte first whatever the machine's own order: 0x0141 goes out as 0x41, 0x01.
void put_u16(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xff));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put_u32(Bytes& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

// The caller must have checked that four bytes are there from `at`; nothing is checked here.
std::uint32_t get_u32(std::span<const std::uint8_t> bytes, std::size_t at) {
  std::uint32_t value = 0;
  // Runs from the last byte down, since the highest one comes last: 0x2C, 1, 0, 0 gives 0x12C,
  // which is 300.
  for (int k = 3; k >= 0; --k) {
    value = value << 8 | bytes[at + static_cast<std::size_t>(k)];
  }
  return value;
}

// Clamps first because a bare cast would wrap: 300 becomes 255, not 44, and -1 becomes 0.
std::uint8_t byte(int value) {
  return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// Lower case only, so a token written in capitals is refused.
bool hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

bool code_symbol(char c) {
  return CODE_ALPHABET.find(c) != std::string_view::npos;
}

}  // namespace

// Two ranges pass: 0 up to and including OTHER, and the 256 values from TYPED_GLYPH_BASE.
// decode_client casts a number to Key only after this check.
bool known_key(std::uint16_t value) {
  return value < static_cast<std::uint16_t>(console::Key::OTHER) + 1 ||
         (value >= console::TYPED_GLYPH_BASE &&
          value < console::TYPED_GLYPH_BASE + 256);
}

Bytes encode_frame(const FrameState& now, const FrameState* before) {
  std::vector<std::uint32_t> cells;
  console::append_changed_cells(
      now.screen, before != nullptr ? &before->screen : nullptr, cells);
  // These eight bytes and the four of the cell count make up FRAME_HEADER. apply_frame reads them
  // by position, so the two must change together.
  Bytes out = {static_cast<std::uint8_t>(Tag::FRAME),
               byte(now.screen.width),
               byte(now.cursor.row),
               byte(now.cursor.column),
               byte(now.cursor.visible ? 1 : 0),
               byte(now.cursor.first_line),
               byte(now.cursor.last_line),
               byte(now.border)};
  out.reserve(FRAME_HEADER + 4 * cells.size());
  // Counts cells, not bytes: three cells make a frame of 12 + 4 * 3 = 24 bytes.
  put_u32(out, static_cast<std::uint32_t>(cells.size()));
  for (const std::uint32_t cell : cells) {
    put_u32(out, cell);
  }
  return out;
}

bool apply_frame(std::span<const std::uint8_t> bytes, FrameState& state) {
  if (bytes.size() < FRAME_HEADER ||
      bytes[0] != static_cast<std::uint8_t>(Tag::FRAME)) {
    return false;
  }
  const int width = bytes[1];
  const std::uint32_t count = get_u32(bytes, 8);
  // Divides the size rather than multiplying the count, which could wrap in 32 bits: 0x40000000
  // cells times four would come out as 0. The remainder test refuses a cell cut short, and a width
  // of at least 1 keeps the division by it below defined.
  if (width < 1 || width > console::MAX_COLUMNS ||
      (bytes.size() - FRAME_HEADER) / 4 != count ||
      (bytes.size() - FRAME_HEADER) % 4 != 0) {
    return false;
  }
  state.screen.width = width;
  state.cursor.row = bytes[2];
  state.cursor.column = bytes[3];
  state.cursor.visible = bytes[4] != 0;
  state.cursor.first_line = bytes[5];
  state.cursor.last_line = bytes[6];
  state.border = bytes[7];
  for (std::uint32_t k = 0; k < count; ++k) {
    const std::uint32_t packed = get_u32(bytes, FRAME_HEADER + 4 * k);
    // The index sits in the upper 16 bits, above the attribute and the code. At width 40, index 85
    // is row 2, column 5.
    const auto index = static_cast<int>(packed >> 16);
    // An index past the last row would write outside the screen's cells.
    if (index >= console::SCREEN_ROWS * width) {
      return false;
    }
    console::Cell& cell = state.screen.cells[index / width][index % width];
    cell.attr = static_cast<std::uint8_t>(packed >> 8);
    cell.code = static_cast<std::uint8_t>(packed);
  }
  return true;
}

Bytes encode_status(const Status& status) {
  return {static_cast<std::uint8_t>(Tag::STATUS),
          byte(status.seat),
          byte(status.players),
          byte(status.turn),
          byte(status.away),
          byte(status.computers),
          byte(status.ended ? 1 : 0)};
}

std::optional<Status> decode_status(std::span<const std::uint8_t> bytes) {
  // The size is tested first, so the fixed positions can be read. The ended flag must be exactly 0
  // or 1.
  if (bytes.size() != 7 || bytes[0] != static_cast<std::uint8_t>(Tag::STATUS) ||
      bytes[6] > 1) {
    return std::nullopt;
  }
  return Status{bytes[1], bytes[2], bytes[3],
                bytes[4], bytes[5], bytes[6] != 0};
}

Bytes encode_refused(int turn) {
  return {static_cast<std::uint8_t>(Tag::REFUSED), byte(turn)};
}

Bytes encode_answers(std::uint32_t answers) {
  Bytes out = {static_cast<std::uint8_t>(Tag::ANSWERS)};
  put_u32(out, answers);
  return out;
}

std::optional<std::uint32_t> decode_answers(
    std::span<const std::uint8_t> bytes) {
  if (bytes.size() != 5 ||
      bytes[0] != static_cast<std::uint8_t>(Tag::ANSWERS)) {
    return std::nullopt;
  }
  return get_u32(bytes, 1);
}

Bytes encode_late_refused(std::size_t keys) {
  Bytes out = {static_cast<std::uint8_t>(Tag::LATE_REFUSED)};
  // Stops at 65535, the most two bytes hold; a bare cast would turn 65536 into 0.
  put_u16(out, static_cast<std::uint16_t>(std::min<std::size_t>(keys, 65535)));
  return out;
}

Bytes encode_tag(Tag tag) {
  return {static_cast<std::uint8_t>(tag)};
}

namespace {

// A tag and then text. Built in one go: g++ 12 at -O3 takes an insert
// after the first byte for a write out of bounds.
Bytes tagged_text(Tag tag, std::string_view text) {
  Bytes out(1 + text.size());
  out[0] = static_cast<std::uint8_t>(tag);
  std::copy(text.begin(), text.end(), out.begin() + 1);
  return out;
}

}  // namespace

Bytes encode_error(std::string_view reason) {
  return tagged_text(Tag::ERROR, reason);
}

Bytes encode_notice(std::string_view text) {
  return tagged_text(Tag::NOTICE, text);
}

Bytes encode_give_refused(std::string_view why) {
  return tagged_text(Tag::GIVE_REFUSED, why);
}

Bytes encode_chat(const ChatLine& line) {
  // The name's length travels in one byte, hence the cut at 255 bytes. The text needs no length,
  // since it runs to the end of the message.
  const std::string_view name = std::string_view(line.name).substr(0, 255);
  // A name "Ann" with the text "hi" takes 3 + 3 + 2 = 8 bytes, the text starting at byte 6.
  Bytes out(3 + name.size() + line.text.size());
  out[0] = static_cast<std::uint8_t>(Tag::CHAT);
  out[1] = byte(line.seat);
  out[2] = static_cast<std::uint8_t>(name.size());
  std::copy(name.begin(), name.end(), out.begin() + 3);
  std::copy(line.text.begin(), line.text.end(),
            out.begin() + 3 + static_cast<std::ptrdiff_t>(name.size()));
  return out;
}

std::optional<ChatLine> decode_chat(std::span<const std::uint8_t> bytes) {
  // The order matters: bytes[2] is read only once three bytes are known to be there. An empty name
  // or text passes.
  if (bytes.size() < 3 || bytes[0] != static_cast<std::uint8_t>(Tag::CHAT) ||
      bytes.size() < 3 + std::size_t{bytes[2]}) {
    return std::nullopt;
  }
  ChatLine line;
  line.seat = bytes[1];
  const auto name = bytes.subspan(3, bytes[2]);
  const auto text = bytes.subspan(3 + std::size_t{bytes[2]});
  line.name.assign(name.begin(), name.end());
  line.text.assign(text.begin(), text.end());
  return line;
}

Bytes encode_chat_open(bool open) {
  return {static_cast<std::uint8_t>(Tag::CHAT_OPEN),
          static_cast<std::uint8_t>(open ? 1 : 0)};
}

Bytes encode_story(std::string_view json) {
  return tagged_text(Tag::STORY, json);
}

Bytes encode_move(const MoveCount& count) {
  Bytes out = encode_tag(Tag::MOVE);
  put_u16(out, static_cast<std::uint16_t>(count.move));
  put_u16(out, static_cast<std::uint16_t>(count.max_moves));
  return out;
}

std::optional<MoveCount> decode_move(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != 5 || bytes[0] != static_cast<std::uint8_t>(Tag::MOVE)) {
    return std::nullopt;
  }
  // Low byte first, as put_u16 wrote it: 44 and 1 give 44 + 256 = 300.
  return MoveCount{bytes[1] | (bytes[2] << 8), bytes[3] | (bytes[4] << 8)};
}

Bytes encode_names(const std::vector<std::string>& names) {
  Bytes out = encode_tag(Tag::NAMES);
  // Each name follows its own length byte, so "Ann" and an empty name give 3, A, n, n, 0, and a
  // seat without a name keeps its place.
  for (const std::string& name : names) {
    const std::string_view kept = std::string_view(name).substr(0, 255);
    out.push_back(static_cast<std::uint8_t>(kept.size()));
    out.insert(out.end(), kept.begin(), kept.end());
  }
  return out;
}

std::optional<std::vector<std::string>> decode_names(
    std::span<const std::uint8_t> bytes) {
  if (bytes.empty() || bytes[0] != static_cast<std::uint8_t>(Tag::NAMES)) {
    return std::nullopt;
  }
  std::vector<std::string> names;
  for (std::size_t at = 1; at < bytes.size();) {
    const std::size_t size = bytes[at];
    // Has to come before the subspan, whose range must lie within the message. A name beyond
    // MAX_SEATS is refused too, while a tag alone gives an empty list.
    if (at + 1 + size > bytes.size() || names.size() == MAX_SEATS) {
      return std::nullopt;
    }
    const auto name = bytes.subspan(at + 1, size);
    names.emplace_back(name.begin(), name.end());
    at += 1 + size;
  }
  return names;
}

std::optional<ClientMessage> decode_client(
    std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) {
    return std::nullopt;
  }
  ClientMessage message;
  const auto rest = bytes.subspan(1);
  if (bytes[0] == static_cast<std::uint8_t>(Tag::HELLO)) {
    // The length alone tells the kinds apart: 32 characters are a token, 10 a code, none a
    // watcher. message.token carries either of the first two.
    const bool token = rest.size() == TOKEN_CHARS;
    if (!rest.empty() && !token && rest.size() != CODE_CHARS) {
      return std::nullopt;
    }
    message.tag = Tag::HELLO;
    for (const std::uint8_t c : rest) {
      // Both checks have the same signature, so the conditional picks which function to call. One
      // wrong character refuses the whole hello.
      if (!(token ? hex_digit : code_symbol)(static_cast<char>(c))) {
        return std::nullopt;
      }
      message.token.push_back(static_cast<char>(c));
    }
    return message;
  }
  if (bytes[0] == static_cast<std::uint8_t>(Tag::SAY)) {
    message.tag = Tag::SAY;
    message.text.assign(rest.begin(), rest.end());
    return message;
  }
  if (bytes[0] == static_cast<std::uint8_t>(Tag::CHAT_SWITCH)) {
    if (rest.size() != 1 || rest[0] > 1) {
      return std::nullopt;
    }
    message.tag = Tag::CHAT_SWITCH;
    message.on = rest[0] == 1;
    return message;
  }
  if (bytes[0] == static_cast<std::uint8_t>(Tag::GIVE)) {
    // The levels are three.
    if (rest.size() != 2 || rest[0] < 1 || rest[0] > MAX_SEATS || rest[1] > 2) {
      return std::nullopt;
    }
    message.tag = Tag::GIVE;
    message.seat = rest[0];
    message.level = rest[1];
    return message;
  }
  // KEYS and LATE_KEYS share the checks at the end; a late message first has the four bytes of its
  // answer count taken off the front.
  auto keys = rest;
  if (bytes[0] == static_cast<std::uint8_t>(Tag::LATE_KEYS)) {
    if (rest.size() < 4) {
      return std::nullopt;
    }
    message.tag = Tag::LATE_KEYS;
    message.answers = get_u32(bytes, 1);
    keys = rest.subspan(4);
  } else if (bytes[0] != static_cast<std::uint8_t>(Tag::KEYS)) {
    return std::nullopt;
  }
  // Needs at least one key, whole pairs of bytes, and no more than 64 keys, which is 128 bytes.
  if (keys.empty() || keys.size() % 2 != 0 ||
      keys.size() / 2 > MAX_KEYS_PER_MESSAGE) {
    return std::nullopt;
  }
  for (std::size_t k = 0; k < keys.size(); k += 2) {
    const auto value = static_cast<std::uint16_t>(keys[k] | (keys[k + 1] << 8));
    // One unknown value refuses the whole message, including the good keys before it.
    if (!known_key(value)) {
      return std::nullopt;
    }
    message.keys.push_back(static_cast<console::Key>(value));
  }
  return message;
}

Bytes encode_late_keys(std::uint32_t answers,
                       std::span<const console::Key> keys) {
  Bytes out = encode_tag(Tag::LATE_KEYS);
  // The count goes ahead of the keys because decode_client reads it at byte 1 and takes what
  // follows it as keys.
  put_u32(out, answers);
  for (const console::Key key : keys) {
    put_u16(out, static_cast<std::uint16_t>(key));
  }
  return out;
}

Bytes encode_hello(std::string_view token) {
  return tagged_text(Tag::HELLO, token);
}

Bytes encode_say(std::string_view text) {
  return tagged_text(Tag::SAY, text);
}

Bytes encode_chat_switch(bool on) {
  return {static_cast<std::uint8_t>(Tag::CHAT_SWITCH),
          static_cast<std::uint8_t>(on ? 1 : 0)};
}

// Clamps to a byte but does not check the ranges: seat 9 goes out as 9, and decode_client refuses
// it.
Bytes encode_give(int seat, int level) {
  return {static_cast<std::uint8_t>(Tag::GIVE), byte(seat), byte(level)};
}

// An empty span, or more than MAX_KEYS_PER_MESSAGE keys, makes a message that decode_client
// refuses, so the caller must split longer input.
Bytes encode_keys(std::span<const console::Key> keys) {
  Bytes out = encode_tag(Tag::KEYS);
  for (const console::Key key : keys) {
    put_u16(out, static_cast<std::uint16_t>(key));
  }
  return out;
}

}  // namespace server
