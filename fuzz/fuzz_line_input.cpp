// The number scanner and the line input, on arbitrary bytes.
//
// The scanner: any text, any start position; the result must not depend on
// blanks or on the case of letters, and value_of_checked must agree with it.
// The line input: the bytes are keys (editing keys included) typed at a
// prompt of each kind, from any row of the screen. The same keys are also
// read line by line with the bare line editor, and every value input_values
// accepts must be what the scanner gives for the line that was typed.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "console/fatal.hpp"
#include "console/headless.hpp"
#include "console/keys.hpp"
#include "console/line_input.hpp"
#include "console/numbers.hpp"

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
std::vector<Key> keys_of(const std::uint8_t* data, std::size_t size) {
  static constexpr Key EXTENDED[] = {
      Key::F1,         Key::INSERT, Key::DELETE,   Key::LEFT,
      Key::RIGHT,      Key::END,    Key::CTRL_END, Key::HOME,
      Key::CTRL_HOME,  Key::UP,     Key::DOWN,     Key::CTRL_LEFT,
      Key::CTRL_RIGHT, Key::F2,     Key::PAGE_UP,  Key::OTHER};
  std::vector<Key> keys;
  keys.reserve(size);
  for (std::size_t i = 0; i < size; ++i) {
    keys.push_back(data[i] >= 0xF0 ? EXTENDED[data[i] - 0xF0]
                                   : console::char_key(data[i]));
  }
  return keys;
}

// The lines the keys type at this prompt, read with the bare editor from
// the same place on the same screen.
std::vector<std::string> typed_lines(const std::vector<Key>& keys,
                                     std::string_view prompt,
                                     int row) {
  console::HeadlessPlatform platform(keys);
  console::Console con(platform);
  std::vector<std::string> lines;
  try {
    for (;;) {
      con.locate(row, 1);
      for (char c : prompt) {
        con.put_char(static_cast<std::uint8_t>(c));
      }
      con.put_char('?');
      con.put_char(' ');
      lines.push_back(console::read_line(con));
      if (lines.back().size() > 255) {
        fail("the editor made a line longer than 255", lines.back());
      }
      con.end_line();
      row = con.cursor_row();
    }
  } catch (const console::OutOfKeys&) {
  } catch (const console::FatalError&) {
    // Ctrl-C
  }
  return lines;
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
  const InputKind kind = KINDS[data[0] % 3];
  const std::string_view prompt = PROMPTS[(data[0] / 3) % 3];
  const int row = 1 + data[1] % console::SCREEN_ROWS;
  const std::vector<Key> keys = keys_of(data + 2, size - 2);

  // input_values starts each try of its prompt in column 1, so the
  // editor sees the same columns (the tab stops) on both sides.
  const std::vector<std::string> lines = typed_lines(keys, prompt, row);

  console::HeadlessPlatform platform(keys);
  console::Console con(platform);
  con.locate(row, 1);
  std::vector<console::InputValue> values;
  try {
    values = console::input_values(con, prompt, {kind});
  } catch (const console::OutOfKeys&) {
    return;
  } catch (const console::FatalError& error) {
    if (error.kind() != console::FatalError::Kind::BREAK) {
      fail("the line input ended the program", error.what());
    }
    return;
  }
  if (values.size() != 1) {
    fail("input_values gave the wrong number of values", "");
  }
  if (platform.keys_left() > keys.size()) {
    fail("the input read more keys than typed", "");
  }
  // The accepted line is the last one the keys finished before the rest.
  std::size_t typed = 0;
  std::size_t lines_read = 0;
  {
    // Count the Enters consumed: each ends one line.
    const std::size_t used = keys.size() - platform.keys_left();
    for (std::size_t i = 0; i < used; ++i) {
      typed += keys[i] == console::char_key(13) ? 1 : 0;
    }
    lines_read = typed;
  }
  if (lines_read == 0 || lines_read > lines.size()) {
    fail("the accepted line is not one that was typed", "");
  }
  const std::string& line = lines[lines_read - 1];
  if (kind == InputKind::TEXT) {
    const std::string& text = std::get<std::string>(values[0]);
    if (text.size() > line.size()) {
      fail("an accepted text is longer than its line", line);
    }
    if (!text.empty() && line.find(text) == std::string::npos) {
      fail("an accepted text is not part of its line", line);
    }
  } else {
    check_number(kind, values[0], line);
  }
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
