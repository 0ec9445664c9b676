#pragma once

#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/headless.hpp"
#include "rules/market/purchase.hpp"
#include "rules/moves/move_entry.hpp"
#include "state/game.hpp"

namespace test {

// The game's own prompts judge a computer player's answers: each must be
// taken at the first try, with nothing asked again, warned about or left
// over.
// Both return why the game refused them, or the empty text.

inline std::vector<console::Key> typed(const std::vector<std::string>& lines) {
  std::vector<console::Key> keys;
  for (const std::string& line : lines) {
    for (char c : line) {
      keys.push_back(console::char_key(static_cast<std::uint8_t>(c)));
    }
    keys.push_back(console::char_key(13));
  }
  return keys;
}

inline std::string judge(const game::GameState& state,
                         const std::vector<std::string>& lines,
                         void (*prompt)(game::Game&)) {
  console::HeadlessPlatform platform(typed(lines));
  console::Console con(platform);
  game::Game scratch(con);
  scratch.state = state;
  try {
    prompt(scratch);
  } catch (const console::OutOfKeys&) {
    return "the game asked again";
  }
  if (platform.keys_left() != 0) {
    return "answers were left over";
  }
  if (scratch.state.warning_count != state.warning_count) {
    return "the purchase warned";
  }
  return "";
}

inline std::string move_refusal(const game::GameState& state,
                                const std::string& answer) {
  return judge(state, {answer}, moves::read_move);
}

inline std::string purchase_refusal(const game::GameState& state,
                                    const std::vector<std::string>& answers) {
  return judge(state, answers, market::share_purchase);
}

// The state the game's own purchase leaves after the answers, each taken at
// the first try.
inline game::GameState after_purchase(const game::GameState& state,
                                      const std::vector<std::string>& answers) {
  console::HeadlessPlatform platform(typed(answers));
  console::Console con(platform);
  game::Game scratch(con);
  scratch.state = state;
  market::share_purchase(scratch);
  return scratch.state;
}

}  // namespace test
