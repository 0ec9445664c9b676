#include "console/line_input.hpp"

#include "console/console.hpp"

namespace console {

// Placeholder editor until the real one lands.
std::string read_line(Console& con) {
  std::string line;
  for (;;) {
    const Key key = con.read_key();
    if (key == char_key(13)) {
      return line;
    }
    if (is_char(key)) {
      line += static_cast<char>(char_code(key));
      con.put_char(char_code(key));
    }
  }
}

std::vector<InputValue> input_values(Console& con, std::string_view prompt,
                                     const std::vector<InputKind>& kinds) {
  for (char c : prompt) {
    con.put_char(static_cast<std::uint8_t>(c));
  }
  con.put_char('?');
  con.put_char(' ');
  std::string line = read_line(con);
  con.end_line();
  std::vector<InputValue> values;
  for (InputKind kind : kinds) {
    if (kind == InputKind::TEXT) {
      values.emplace_back(line);
    } else if (kind == InputKind::WHOLE) {
      values.emplace_back(static_cast<std::int16_t>(std::atoi(line.c_str())));
    } else {
      values.emplace_back(static_cast<float>(std::atof(line.c_str())));
    }
  }
  con.step_boundary();
  return values;
}

std::string input_text(Console& con, std::string_view prompt) {
  return std::get<std::string>(input_values(con, prompt, {InputKind::TEXT})[0]);
}

std::int16_t input_whole(Console& con, std::string_view prompt) {
  return std::get<std::int16_t>(input_values(con, prompt, {InputKind::WHOLE})[0]);
}

float input_number(Console& con, std::string_view prompt) {
  return std::get<float>(input_values(con, prompt, {InputKind::NUMBER})[0]);
}

}  // namespace console
