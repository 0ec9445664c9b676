#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "console/screen.hpp"

namespace test {

// The prompts at which the game reads a line.
enum class Prompt { PLAYERS, NAME, MOVE, PURCHASE, MAXIMUM, ANOTHER_GAME };

inline const char* prompt_name(Prompt prompt) {
  switch (prompt) {
    case Prompt::PLAYERS:
      return "players";
    case Prompt::NAME:
      return "name";
    case Prompt::MOVE:
      return "move";
    case Prompt::PURCHASE:
      return "purchase";
    case Prompt::MAXIMUM:
      return "new maximum";
    case Prompt::ANOTHER_GAME:
      return "another game";
  }
  return "?";
}

inline void PrintTo(Prompt prompt, std::ostream* out) {
  *out << prompt_name(prompt);
}

// A prompt read from the screen, and what is typed after it so far.
struct PromptLine {
  Prompt prompt;
  std::string typed;
};

// The prompt whose line the cursor is on, from the text of the cursor's row
// before the cursor and of the row above it, as bytes or as UTF-8 (the
// prompts are ASCII). The row above counts because a purchase's limit line
// can fill its row: the question mark or the answer then starts on the row
// below. Nothing when no prompt of the game stands there.
inline std::optional<PromptLine> prompt_line(std::string_view above,
                                             std::string_view before) {
  const std::string text = std::string(above) + std::string(before);
  const auto mark = text.rfind("? ");
  if (mark == std::string::npos) {
    return std::nullopt;
  }
  const std::string_view asked = std::string_view(text).substr(0, mark);
  std::string typed = text.substr(mark + 2);
  static constexpr std::pair<std::string_view, Prompt> QUESTIONS[] = {
      {"HOW MANY PLAYERS (2-4)", Prompt::PLAYERS},
      {"WHAT IS YOUR NAME", Prompt::NAME},
      {"WHAT IS YOUR MOVE", Prompt::MOVE},
      {"New maximum=", Prompt::MAXIMUM},
      {"ANOTHER GAME", Prompt::ANOTHER_GAME}};
  for (const auto& [question, prompt] : QUESTIONS) {
    if (asked.ends_with(question)) {
      return PromptLine{prompt, std::move(typed)};
    }
  }
  // "MAX= 12  YOU NOW OWN 3? ": the number held stands between.
  if (asked.find("YOU NOW OWN") != std::string_view::npos) {
    return PromptLine{Prompt::PURCHASE, std::move(typed)};
  }
  return std::nullopt;
}

// The same, read from the console's screen as bytes.
inline std::optional<PromptLine> prompt_line(
    const console::Screen& screen,
    const console::CursorState& cursor) {
  const auto bytes = [&screen](int row, int last) {
    std::string text;
    for (int column = 1; column <= last && column <= screen.width; ++column) {
      text.push_back(static_cast<char>(screen.at(row, column).code));
    }
    return text;
  };
  return prompt_line(cursor.row > 1 ? bytes(cursor.row - 1, screen.width) : "",
                     bytes(cursor.row, cursor.column - 1));
}

// The prompt of a line with nothing typed yet: where a player answers.
inline std::optional<Prompt> unanswered(const std::optional<PromptLine>& line) {
  if (!line || !line->typed.empty()) {
    return std::nullopt;
  }
  return line->prompt;
}

}  // namespace test
