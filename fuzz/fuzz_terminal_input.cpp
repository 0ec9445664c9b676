// Bytes from the terminal, through the front end's decoding, to keys: on
// several terminal types, in a UTF-8 and in the C locale. The input is a
// run of pieces, each followed by a '!' that no piece contains:
//   a real key (a control byte, or a key's escape sequence),
//   a character encoded in UTF-8 (a picture of a control code often),
//   a run of bytes of 128 or more, well formed or not,
//   a printable ASCII character.
// Only a real key may come out as a control key or an extended key, and
// every '!' must come out where it was typed: nothing after a malformed
// sequence is lost.
#include <fuzzer/FuzzedDataProvider.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/cp437.hpp"
#include "console/keys.hpp"
#include "support/pipe_terminal.hpp"
#include "terminal/key_decode.hpp"

namespace {

using console::Key;

struct Setting {
  const char* term;
  const char* locale;
  bool utf8;
};
constexpr Setting SETTINGS[] = {
    {"tmux-256color", "C.UTF-8", true},
    {"xterm-256color", "C.UTF-8", true},
    {"linux", "C.UTF-8", true},
    {"vt100", "C.UTF-8", true},
    {"tmux-256color", "C", false},
    {"xterm-256color", "C", false},
    {"linux", "C", false},
    {"vt100", "C", false},
};
constexpr int SETTING_COUNT = sizeof SETTINGS / sizeof SETTINGS[0];

constexpr char SENTINEL = '!';
// Well within the pipe, so that writing the input never blocks.
constexpr std::size_t MAX_BYTES = 32 * 1024;

enum class Kind { REAL_KEY, PASTE_MARKER, CHARACTER, HIGH_BYTES, PRINTABLE };

struct Piece {
  Kind kind;
  std::string bytes;
  std::uint8_t control = 0;  // the byte, for a real key that is one
};

// A control key: a control code, or an extended key.
bool is_control(Key key) {
  if (console::is_typed_glyph(key) || key == Key::OTHER) {
    return false;
  }
  if (!console::is_char(key)) {
    return true;
  }
  const std::uint8_t code = console::char_code(key);
  return code < 32 || code == 127;
}

std::string utf8(char32_t ch) {
  std::string text;
  if (ch < 0x800) {
    text += static_cast<char>(0xc0 | (ch >> 6));
  } else if (ch < 0x10000) {
    text += static_cast<char>(0xe0 | (ch >> 12));
    text += static_cast<char>(0x80 | ((ch >> 6) & 0x3f));
  } else {
    text += static_cast<char>(0xf0 | (ch >> 18));
    text += static_cast<char>(0x80 | ((ch >> 12) & 0x3f));
    text += static_cast<char>(0x80 | ((ch >> 6) & 0x3f));
  }
  text += static_cast<char>(0x80 | (ch & 0x3f));
  return text;
}

Piece printable(char byte) {
  return {Kind::PRINTABLE, std::string(1, byte == SENTINEL ? ' ' : byte)};
}

Piece next_piece(FuzzedDataProvider& data) {
  const auto sequences = terminal::common_key_sequences();
  switch (data.ConsumeIntegralInRange(0, 4)) {
    case 0: {
      // Esc alone is left out: it is a key only after a pause.
      std::uint8_t byte = data.ConsumeIntegralInRange<std::uint8_t>(0, 32);
      if (byte == 27) {
        byte = 3;
      } else if (byte == 32) {
        byte = 127;
      }
      return {Kind::REAL_KEY, std::string(1, static_cast<char>(byte)), byte};
    }
    case 1: {
      const auto& sequence = sequences[data.ConsumeIntegralInRange<std::size_t>(
          0, sequences.size() - 1)];
      const bool marker =
          terminal::decode_key_name(sequence.name) == std::nullopt;
      return {marker ? Kind::PASTE_MARKER : Kind::REAL_KEY,
              std::string(sequence.sequence)};
    }
    case 2: {
      char32_t ch = 0;
      if (data.ConsumeBool()) {
        ch = console::CP437_TO_UNICODE[data.ConsumeIntegralInRange(1, 255)];
      } else {
        ch = data.ConsumeIntegralInRange<char32_t>(0x80, 0x10ffff);
        if (ch >= 0xd800 && ch < 0xe000) {
          ch = 0xfffd;
        }
      }
      if (ch < 0x80) {
        return printable(static_cast<char>(ch));
      }
      return {Kind::CHARACTER, utf8(ch)};
    }
    case 3: {
      std::string bytes(data.ConsumeIntegralInRange(1, 6), '\0');
      for (char& byte : bytes) {
        byte = static_cast<char>(
            data.ConsumeIntegralInRange<std::uint8_t>(0x80, 0xff));
      }
      return {Kind::HIGH_BYTES, bytes};
    }
    default:
      return printable(
          static_cast<char>(data.ConsumeIntegralInRange(0x20, 0x7e)));
  }
}

[[noreturn]] void broken(const Setting& setting,
                         std::size_t index,
                         const Piece& piece,
                         const std::vector<Key>& keys,
                         const char* rule) {
  std::fprintf(stderr, "invariant broken (%s, %s): piece %zu, bytes", rule,
               setting.term, index);
  for (const char byte : piece.bytes) {
    std::fprintf(stderr, " %02x", static_cast<unsigned char>(byte));
  }
  std::fprintf(stderr, " (%s), keys", setting.locale);
  for (const Key key : keys) {
    std::fprintf(stderr, " %d", static_cast<int>(key));
  }
  std::fprintf(stderr, "\n");
  std::abort();
}

// What one piece must come out as.
void check(const Setting& setting,
           std::size_t index,
           const Piece& piece,
           const std::vector<Key>& keys) {
  const std::size_t count = keys.size();
  const auto fail = [&](const char* rule) {
    broken(setting, index, piece, keys, rule);
  };
  switch (piece.kind) {
    case Kind::REAL_KEY:
      if (count != 1) {
        fail("a real key is one key");
      }
      if (piece.bytes.size() == 1) {
        const std::uint8_t byte = piece.control;
        const Key expected = byte == 0     ? Key::OTHER
                             : byte == 127 ? console::char_key(8)
                                           : console::char_key(byte);
        if (keys[0] != expected) {
          fail("a control byte is its control key");
        }
      } else if (console::is_typed_glyph(keys[0]) ||
                 (console::is_char(keys[0]) && !is_control(keys[0]))) {
        // The keypad's Enter is an Enter, but never a printable character.
        fail("a key's sequence types no character");
      }
      return;
    case Kind::PASTE_MARKER:
      if (count != 0) {
        fail("a paste marker is dropped");
      }
      return;
    case Kind::PRINTABLE:
      if (count != 1 || keys[0] != console::char_key(static_cast<std::uint8_t>(
                                       piece.bytes[0]))) {
        fail("a printable character is itself");
      }
      return;
    case Kind::CHARACTER:
    case Kind::HIGH_BYTES:
      for (const Key key : keys) {
        if (is_control(key)) {
          fail("only a real key is a control key");
        }
      }
      if (!setting.utf8) {
        // The C locale has no character of 128 or more: one refusal each.
        if (count != piece.bytes.size()) {
          fail("every high byte is one refused key");
        }
        for (const Key key : keys) {
          if (key != Key::OTHER) {
            fail("every high byte is one refused key");
          }
        }
      } else if (piece.kind == Kind::CHARACTER && count != 1) {
        fail("a well-formed character is one key");
      } else if (count < 1 || count > piece.bytes.size()) {
        fail("malformed bytes are refused keys, at most one for each");
      }
      return;
  }
}

// The front end on pipes, kept while the setting stays the same: starting
// curses is far slower than decoding an input.
test::PipeTerminal& terminal_for(int setting) {
  static int current = -1;
  static std::unique_ptr<test::PipeTerminal> kept;
  if (setting != current) {
    kept.reset();
    std::setlocale(LC_ALL, SETTINGS[setting].locale);
    kept = std::make_unique<test::PipeTerminal>(SETTINGS[setting].term);
    current = setting;
  }
  kept->drain();
  return *kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes,
                                      std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  const int setting_index = data.ConsumeIntegralInRange(0, SETTING_COUNT - 1);
  const Setting& setting = SETTINGS[setting_index];
  std::vector<Piece> pieces;
  std::string input;
  while (data.remaining_bytes() > 0 && input.size() < MAX_BYTES) {
    pieces.push_back(next_piece(data));
    input += pieces.back().bytes;
    input += SENTINEL;
  }
  if (pieces.empty()) {
    return 0;
  }
  test::PipeTerminal& term = terminal_for(setting_index);
  term.type(input);
  // Every byte is in the pipe already: no sequence waits for its end.
  std::vector<Key> keys;
  std::size_t index = 0;
  while (const auto key = term.platform().poll_key()) {
    if (*key != console::char_key(SENTINEL)) {
      keys.push_back(*key);
      continue;
    }
    if (index == pieces.size()) {
      broken(setting, index, pieces.back(), keys, "a '!' too many");
    }
    check(setting, index, pieces[index], keys);
    keys.clear();
    ++index;
  }
  if (index != pieces.size()) {
    broken(setting, index, pieces[index], keys, "a '!' was lost");
  }
  return 0;
}
