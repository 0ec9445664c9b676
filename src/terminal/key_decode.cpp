#include "terminal/key_decode.hpp"

#include <array>
#include <charconv>

#include "terminal/glyphs.hpp"

namespace terminal {
namespace {

using console::Key;

struct NamedKey {
  std::string_view name;
  Key key;
};

constexpr std::array NAMED_KEYS = {
    NamedKey{"KEY_ENTER", console::char_key(13)},
    NamedKey{"KEY_BACKSPACE", console::char_key(8)},
    // Some descriptions (linux, putty) call Ctrl-Z the suspend key; the game
    // has no suspend key, and Ctrl-Z types its glyph.
    NamedKey{"KEY_SUSPEND", console::char_key(26)},
    NamedKey{"KEY_DC", Key::DELETE},
    NamedKey{"KEY_IC", Key::INSERT},
    // Home and End go by several names: the keypad's corner keys, and the
    // find/select keys that some descriptions give to ESC[1~ and ESC[4~.
    NamedKey{"KEY_HOME", Key::HOME},
    NamedKey{"KEY_FIND", Key::HOME},
    NamedKey{"KEY_A1", Key::HOME},
    NamedKey{"KEY_END", Key::END},
    NamedKey{"KEY_SELECT", Key::END},
    NamedKey{"KEY_C1", Key::END},
    NamedKey{"KEY_UP", Key::UP},
    NamedKey{"KEY_DOWN", Key::DOWN},
    NamedKey{"KEY_LEFT", Key::LEFT},
    NamedKey{"KEY_RIGHT", Key::RIGHT},
    NamedKey{"KEY_PPAGE", Key::PAGE_UP},
    NamedKey{"KEY_A3", Key::PAGE_UP},
    NamedKey{"KEY_NPAGE", Key::PAGE_DOWN},
    NamedKey{"KEY_C3", Key::PAGE_DOWN},
    NamedKey{"kHOM5", Key::CTRL_HOME},
    NamedKey{"kEND5", Key::CTRL_END},
    NamedKey{"kLFT5", Key::CTRL_LEFT},
    NamedKey{"kRIT5", Key::CTRL_RIGHT},
};

// The markers around a paste, which some terminals send unasked: read as
// keys they would be an Esc that erases the line. Dropped; the pasted text
// between them is typed as it is.
constexpr const char* PASTE_START = "paste start";
constexpr const char* PASTE_END = "paste end";

// Not keys: the front end deals with these itself.
constexpr std::array NOT_KEYS = {
    std::string_view{"KEY_RESIZE"}, std::string_view{"KEY_MOUSE"},
    std::string_view{"KEY_EVENT"},  std::string_view{PASTE_START},
    std::string_view{PASTE_END},
};

std::optional<int> function_key_number(std::string_view name) {
  constexpr std::string_view PREFIX = "KEY_F(";
  if (!name.starts_with(PREFIX) || !name.ends_with(')')) {
    return std::nullopt;
  }
  const std::string_view digits =
      name.substr(PREFIX.size(), name.size() - PREFIX.size() - 1);
  int number = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc{} || end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  return number;
}

constexpr std::array COMMON_SEQUENCES = {
    // Home and End: tmux and screen, rxvt, xterm in normal and application
    // cursor mode.
    KeySequence{"\x1b[1~", "KEY_HOME"},
    KeySequence{"\x1b[7~", "KEY_HOME"},
    KeySequence{"\x1b[H", "KEY_HOME"},
    KeySequence{"\x1bOH", "KEY_HOME"},
    KeySequence{"\x1b[4~", "KEY_END"},
    KeySequence{"\x1b[8~", "KEY_END"},
    KeySequence{"\x1b[F", "KEY_END"},
    KeySequence{"\x1bOF", "KEY_END"},
    // Control variants: xterm-style modifiers and rxvt.
    KeySequence{"\x1b[1;5H", "kHOM5"},
    KeySequence{"\x1b[7^", "kHOM5"},
    KeySequence{"\x1b[1;5F", "kEND5"},
    KeySequence{"\x1b[8^", "kEND5"},
    KeySequence{"\x1b[1;5D", "kLFT5"},
    KeySequence{"\x1bOd", "kLFT5"},
    KeySequence{"\x1b[1;5C", "kRIT5"},
    KeySequence{"\x1bOc", "kRIT5"},
    // Arrows in both cursor modes.
    KeySequence{"\x1b[A", "KEY_UP"},
    KeySequence{"\x1bOA", "KEY_UP"},
    KeySequence{"\x1b[B", "KEY_DOWN"},
    KeySequence{"\x1bOB", "KEY_DOWN"},
    KeySequence{"\x1b[C", "KEY_RIGHT"},
    KeySequence{"\x1bOC", "KEY_RIGHT"},
    KeySequence{"\x1b[D", "KEY_LEFT"},
    KeySequence{"\x1bOD", "KEY_LEFT"},
    KeySequence{"\x1b[2~", "KEY_IC"},
    KeySequence{"\x1b[3~", "KEY_DC"},
    KeySequence{"\x1b[5~", "KEY_PPAGE"},
    KeySequence{"\x1b[6~", "KEY_NPAGE"},
    KeySequence{"\x1bOM", "KEY_ENTER"},
    // Function keys: xterm, VT220, and the Linux console's F1-F5.
    KeySequence{"\x1bOP", "KEY_F(1)"},
    KeySequence{"\x1bOQ", "KEY_F(2)"},
    KeySequence{"\x1bOR", "KEY_F(3)"},
    KeySequence{"\x1bOS", "KEY_F(4)"},
    KeySequence{"\x1b[11~", "KEY_F(1)"},
    KeySequence{"\x1b[12~", "KEY_F(2)"},
    KeySequence{"\x1b[13~", "KEY_F(3)"},
    KeySequence{"\x1b[14~", "KEY_F(4)"},
    KeySequence{"\x1b[[A", "KEY_F(1)"},
    KeySequence{"\x1b[[B", "KEY_F(2)"},
    KeySequence{"\x1b[[C", "KEY_F(3)"},
    KeySequence{"\x1b[[D", "KEY_F(4)"},
    KeySequence{"\x1b[[E", "KEY_F(5)"},
    KeySequence{"\x1b[15~", "KEY_F(5)"},
    KeySequence{"\x1b[17~", "KEY_F(6)"},
    KeySequence{"\x1b[18~", "KEY_F(7)"},
    KeySequence{"\x1b[19~", "KEY_F(8)"},
    KeySequence{"\x1b[20~", "KEY_F(9)"},
    KeySequence{"\x1b[21~", "KEY_F(10)"},
    KeySequence{"\x1b[23~", "KEY_F(11)"},
    KeySequence{"\x1b[24~", "KEY_F(12)"},
    KeySequence{"\x1b[200~", PASTE_START},
    KeySequence{"\x1b[201~", PASTE_END},
};

}  // namespace

Key decode_char(char32_t ch) {
  if (ch == 127) {
    return console::char_key(8);  // what the Backspace key sends
  }
  if (ch == 0) {
    return Key::OTHER;  // Ctrl-Space carries no character
  }
  if (ch < 127) {
    return console::char_key(static_cast<std::uint8_t>(ch));
  }
  if (const auto code = cp437_code(ch)) {
    if (*code < 32 || *code == 127) {
      return console::typed_glyph(*code);
    }
    return console::char_key(*code);
  }
  return Key::OTHER;
}

CharDecoder::CharDecoder(bool utf8) : utf8_(utf8) {}

int CharDecoder::push(std::uint8_t byte, Key (&done)[2]) {
  return utf8_ ? push_utf8(byte, done) : push_locale(byte, done);
}

int CharDecoder::push_utf8(std::uint8_t byte, Key (&done)[2]) {
  int count = 0;
  if (wanted_ > 0) {
    if (byte >= next_low_ && byte <= next_high_) {
      partial_ = partial_ << 6 | (byte & 0x3fU);
      next_low_ = 0x80;
      next_high_ = 0xbf;
      if (--wanted_ == 0) {
        done[0] = decode_char(partial_);
        return 1;
      }
      return 0;
    }
    // Cut short: what came so far is one refused key, and this byte
    // starts afresh.
    wanted_ = 0;
    done[count++] = Key::OTHER;
  }
  if (byte < 0x80) {
    done[count++] = decode_char(byte);
    return count;
  }
  next_low_ = 0x80;
  next_high_ = 0xbf;
  if (byte >= 0xc2 && byte <= 0xdf) {
    wanted_ = 1;
    partial_ = byte & 0x1fU;
  } else if (byte >= 0xe0 && byte <= 0xef) {
    wanted_ = 2;
    partial_ = byte & 0x0fU;
    next_low_ = byte == 0xe0 ? 0xa0 : 0x80;
    next_high_ = byte == 0xed ? 0x9f : 0xbf;
  } else if (byte >= 0xf0 && byte <= 0xf4) {
    wanted_ = 3;
    partial_ = byte & 0x07U;
    next_low_ = byte == 0xf0 ? 0x90 : 0x80;
    next_high_ = byte == 0xf4 ? 0x8f : 0xbf;
  } else {
    // A continuation byte with nothing before it, or a byte that never
    // occurs in UTF-8.
    done[count++] = Key::OTHER;
  }
  return count;
}

int CharDecoder::push_locale(std::uint8_t byte, Key (&done)[2]) {
  int count = 0;
  for (;;) {
    if (byte < 0x80 && !pending_) {
      // ASCII is ASCII in every character set a terminal uses, and the
      // control bytes must stay keys.
      done[count++] = decode_char(byte);
      return count;
    }
    const char c = static_cast<char>(byte);
    wchar_t wide = 0;
    const std::size_t result = std::mbrtowc(&wide, &c, 1, &state_);
    if (result == static_cast<std::size_t>(-2)) {
      pending_ = true;
      return count;
    }
    if (result != static_cast<std::size_t>(-1)) {
      pending_ = false;
      done[count++] =
          result == 0 ? Key::OTHER : decode_char(static_cast<char32_t>(wide));
      return count;
    }
    // No character of the locale's set: one refused key. A byte that cut
    // a pending sequence short is read again from a fresh state.
    state_ = std::mbstate_t{};
    done[count++] = Key::OTHER;
    if (!pending_) {
      return count;
    }
    pending_ = false;
  }
}

bool CharDecoder::cut() {
  const bool unfinished = wanted_ > 0 || pending_;
  wanted_ = 0;
  pending_ = false;
  state_ = std::mbstate_t{};
  return unfinished;
}

std::optional<Key> decode_key_name(std::string_view name) {
  for (const auto& named : NAMED_KEYS) {
    if (named.name == name) {
      return named.key;
    }
  }
  for (const auto not_key : NOT_KEYS) {
    if (not_key == name) {
      return std::nullopt;
    }
  }
  if (const auto number = function_key_number(name)) {
    if (*number >= 1 && *number <= 12) {
      return static_cast<Key>(static_cast<int>(Key::F1) + *number - 1);
    }
  }
  return Key::OTHER;
}

std::span<const KeySequence> common_key_sequences() {
  return COMMON_SEQUENCES;
}

}  // namespace terminal
