// The number scanner and the line input, on arbitrary bytes.
//
// The scanner: any text, any start position; the result must not depend on
// blanks or on the case of letters, and value_of_checked must agree with it.
// The line input: the bytes are keys (editing keys included) typed at a
// prompt asking for one to three values of any kinds, from any row of the
// screen. When input_values accepts a line, the same keys are read again
// line by line with the bare line editor, and every value accepted must be
// what its comma-separated field of the last line typed holds.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "console/fatal.hpp"
#include "console/headless.hpp"
#include "console/keys.hpp"
#include "console/line_input.hpp"
#include "console/numbers.hpp"
#include "console/platform.hpp"

namespace {

using console::InputKind;
using console::Key;
using console::ScanResult;

[[noreturn]] void fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "%s for the text \"", what);
  for (unsigned char c : text) {
    if (c >= 32 && c < 127) {
      std::fputc(c, stderr);
    } else {
      std::fprintf(stderr, "\\x%02x", c);
    }
  }
  std::fprintf(stderr, "\"\n");
  std::abort();
}

bool same_value(long double a, long double b) {
  return a == b || (std::isnan(a) && std::isnan(b));
}

bool same_scan(const ScanResult& a, const ScanResult& b) {
  return a.status == b.status && (a.status == ScanResult::Status::OVERFLOW ||
                                  same_value(a.value, b.value));
}

bool same_float(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

void check_scanner(std::string_view text, std::size_t start) {
  const ScanResult scanned = console::scan_number(text, start);
  if (scanned.end < start || scanned.end > text.size()) {
    fail("the scan ends outside the text", text);
  }
  if (scanned.status == ScanResult::Status::OK &&
      !std::isfinite(scanned.value)) {
    fail("a scanned value is not finite", text);
  }

  // Blanks count nowhere, and letters fold to capitals.
  std::string packed;
  std::string upper;
  for (std::size_t i = start; i < text.size(); ++i) {
    const char c = text[i];
    if (c != ' ' && c != '\t' && c != '\n') {
      packed.push_back(c);
    }
    upper.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
  }
  if (!same_scan(scanned, console::scan_number(packed))) {
    fail("blanks change the scanned number", text);
  }
  if (!same_scan(scanned, console::scan_number(upper))) {
    fail("lower case changes the scanned number", text);
  }

  if (start == 0) {
    const console::FloatResult checked = console::value_of_checked(text);
    const console::FloatResult single = console::to_single(scanned);
    if (checked.overflow != single.overflow ||
        (!checked.overflow && !same_float(checked.value, single.value))) {
      fail("value_of_checked differs from the scanner", text);
    }
    if (!checked.overflow && !std::isfinite(checked.value)) {
      fail("value_of_checked is not finite", text);
    }
  }
}

bool blank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

std::size_t skip_blanks(std::string_view text, std::size_t position) {
  while (position < text.size() && blank(text[position])) {
    ++position;
  }
  return position;
}

// What one number of the kind must be when the line holds nothing else.
void check_number(InputKind kind,
                  const console::InputValue& value,
                  std::string_view line) {
  const ScanResult scanned = console::scan_number(line, skip_blanks(line, 0));
  if (scanned.status != ScanResult::Status::OK ||
      skip_blanks(line, scanned.end) != line.size()) {
    fail("a line the scanner refuses was accepted", line);
  }
  if (kind == InputKind::WHOLE) {
    const auto whole = console::round_whole_checked(scanned.value);
    if (!whole || std::get<std::int16_t>(value) != *whole) {
      fail("an accepted whole number differs from the scanner's", line);
    }
  } else {
    const console::FloatResult single = console::to_single(scanned);
    if (single.overflow || !same_float(std::get<float>(value), single.value)) {
      fail("an accepted number differs from the scanner's", line);
    }
  }
}

// Bytes 0xF0 and up are extended keys (F1 among them); the rest are typed.
Key key_of(std::uint8_t byte) {
  static constexpr Key EXTENDED[] = {
      Key::F1,         Key::INSERT, Key::DELETE,   Key::LEFT,
      Key::RIGHT,      Key::END,    Key::CTRL_END, Key::HOME,
      Key::CTRL_HOME,  Key::UP,     Key::DOWN,     Key::CTRL_LEFT,
      Key::CTRL_RIGHT, Key::F2,     Key::PAGE_UP,  Key::OTHER};
  return byte >= 0xF0 ? EXTENDED[byte - 0xF0] : console::char_key(byte);
}

constexpr std::uint8_t ENTER = 13;

// Types the bytes as keys, straight from the input: nothing is copied, and
// nobody looks at the frames shown, so none is kept.
class KeyPlatform : public console::Platform {
 public:
  KeyPlatform(const std::uint8_t* bytes, std::size_t size)
      : bytes_(bytes), size_(size) {}

  std::size_t keys_read() const { return next_; }

  void present(const console::Frame&) override {}
  Key wait_key() override {
    if (next_ >= size_) {
      throw console::OutOfKeys();
    }
    return key_of(bytes_[next_++]);
  }
  std::optional<Key> poll_key() override { return std::nullopt; }
  console::TimeOfDay time_of_day() override { return {}; }
  void sleep_ms(int) override {}
  void beep() override {}

 private:
  const std::uint8_t* bytes_;
  std::size_t size_;
  std::size_t next_ = 0;
};

// The last of the first `count` lines the keys type at this prompt, read
// with the bare editor from the same place on the same screen.
std::string last_typed_line(const std::uint8_t* keys,
                            std::size_t size,
                            std::string_view prompt,
                            int row,
                            std::size_t count) {
  KeyPlatform platform(keys, size);
  console::Console con(platform);
  std::string line;
  for (std::size_t k = 0; k < count; ++k) {
    con.locate(row, 1);
    for (char c : prompt) {
      con.put_char(static_cast<std::uint8_t>(c));
    }
    con.put_char('?');
    con.put_char(' ');
    line = console::read_line(con);
    if (line.size() > 255) {
      fail("the editor made a line longer than 255", line);
    }
    con.end_line();
    row = con.cursor_row();
  }
  if (platform.keys_read() != size) {
    fail("the bare editor read other keys than the input", line);
  }
  return line;
}

// The accepted line holds one field per value, separated by commas: a text
// in quotes runs to its closing quote (or the end), any other field to the
// next comma. Each field alone must be what that value is.
void check_values(const std::vector<InputKind>& kinds,
                  const std::vector<console::InputValue>& values,
                  std::string_view line) {
  if (values.size() != kinds.size()) {
    fail("input_values gave the wrong number of values", line);
  }
  std::size_t pos = 0;
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    pos = skip_blanks(line, pos);
    if (kinds[k] == InputKind::TEXT && pos < line.size() && line[pos] == '"') {
      const std::size_t close = line.find('"', pos + 1);
      const std::size_t end =
          close == std::string_view::npos ? line.size() : close;
      if (std::get<std::string>(values[k]) !=
          line.substr(pos + 1, end - pos - 1)) {
        fail("an accepted quoted text differs from its field", line);
      }
      pos = close == std::string_view::npos ? line.size() : close + 1;
    } else {
      std::size_t end = line.find(',', pos);
      end = end == std::string_view::npos ? line.size() : end;
      std::string_view field = line.substr(pos, end - pos);
      if (kinds[k] == InputKind::TEXT) {
        while (!field.empty() && blank(field.back())) {
          field.remove_suffix(1);
        }
        if (std::get<std::string>(values[k]) != field) {
          fail("an accepted text differs from its field", line);
        }
      } else {
        check_number(kinds[k], values[k], field);
      }
      pos = end;
    }
    pos = skip_blanks(line, pos);
    const bool last = k + 1 == kinds.size();
    if (last ? pos != line.size() : (pos >= line.size() || line[pos] != ',')) {
      fail("an accepted line has other fields than values", line);
    }
    ++pos;
  }
}

void check_line_input(const std::uint8_t* data, std::size_t size) {
  if (size < 2) {
    return;
  }
  // A prompt that wraps at the right edge, and an empty one.
  static constexpr std::string_view PROMPTS[] = {
      "", "New maximum=", "A PROMPT LONG ENOUGH TO WRAP AT THE EDGE"};
  static constexpr InputKind KINDS[] = {InputKind::TEXT, InputKind::WHOLE,
                                        InputKind::NUMBER};
  // One to three values; below 9 the first byte asks for one.
  const std::uint8_t choice = data[0];
  const std::string_view prompt = PROMPTS[(choice / 3) % 3];
  const int count = 1 + (choice / 9) % 3;
  std::vector<InputKind> kinds;
  kinds.reserve(static_cast<std::size_t>(count));
  kinds.push_back(KINDS[choice % 3]);
  for (int k = 1; k < count; ++k) {
    kinds.push_back(KINDS[(choice / (k == 1 ? 27 : 81)) % 3]);
  }
  const int row = 1 + data[1] % console::SCREEN_ROWS;
  const std::uint8_t* keys = data + 2;
  const std::size_t key_count = size - 2;

  KeyPlatform platform(keys, key_count);
  console::Console con(platform);
  con.locate(row, 1);
  std::vector<console::InputValue> values;
  try {
    values = console::input_values(con, prompt, kinds);
  } catch (const console::OutOfKeys&) {
    return;
  } catch (const console::FatalError& error) {
    if (error.kind() != console::FatalError::Kind::BREAK) {
      fail("the line input ended the program", error.what());
    }
    return;
  }
  // Each Enter read ends one line: the last of them is the accepted one.
  const std::size_t used = platform.keys_read();
  const auto enters =
      static_cast<std::size_t>(std::count(keys, keys + used, ENTER));
  if (enters == 0) {
    fail("a value was accepted before any Enter", "");
  }
  // input_values starts each try of its prompt in column 1, so the bare
  // editor sees the same columns (the tab stops) on both sides.
  check_values(kinds, values, last_typed_line(keys, used, prompt, row, enters));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) {
    return 0;
  }
  // The first byte chooses the target, so one corpus serves both.
  const std::string_view text(reinterpret_cast<const char*>(data + 1),
                              size - 1);
  if ((data[0] & 1) == 0) {
    check_scanner(text, text.empty() ? 0 : data[0] % (text.size() + 1));
  } else {
    check_line_input(data + 1, size - 1);
  }
  return 0;
}
