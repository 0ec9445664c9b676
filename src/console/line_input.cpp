/*
 * Asks for a line until it scans as the wanted kinds, printing a redo message after each refusal.
 * The single-value functions pass one kind and unpack the first element, so kind and type must
 * match.
 */
#include "console/line_input.hpp"

#include "console/console.hpp"

namespace console {

std::vector<InputValue> input_values(Console& con,
                                     std::string_view prompt,
                                     const std::vector<InputKind>& kinds) {
  std::vector<InputValue> values;
  for (;;) {
    // The prompt starts where the cursor stands and wraps like any text.
    con.put_text(prompt);
    con.put_text("? ");
    // Ctrl-C leaves here as a FatalError, so neither answer_accepted nor step_boundary runs.
    const std::string line = read_line(con);
    con.end_line();
    const ScanVerdict verdict = scan_values(line, kinds, values);
    if (verdict == ScanVerdict::ACCEPTED) {
      con.answer_accepted(prompt);
      con.step_boundary();
      return values;
    }
    // Overflow falls through to the redo message, so it prints two lines where another refusal
    // prints one.
    if (verdict == ScanVerdict::OVERFLOW) {
      con.print_text("Overflow");
      con.end_line();
    }
    con.print_text("?Redo from start");
    con.end_line();
  }
}

std::string input_text(Console& con, std::string_view prompt) {
  return std::get<std::string>(input_values(con, prompt, {InputKind::TEXT})[0]);
}

std::int16_t input_whole(Console& con, std::string_view prompt) {
  return std::get<std::int16_t>(
      input_values(con, prompt, {InputKind::WHOLE})[0]);
}

float input_number(Console& con, std::string_view prompt) {
  return std::get<float>(input_values(con, prompt, {InputKind::NUMBER})[0]);
}

}  // namespace console
