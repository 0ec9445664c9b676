#include "run/seats.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "rules/strategy/market_view.hpp"

namespace run {
namespace {

// The computer's thinking before its move, in keys' worth of time for each
// second it says it would think (a second at the default pace), and the beat
// after each of its purchase answers, so that a person can read the screen.
constexpr double KEYS_A_SECOND = 1000.0 / DEFAULT_PACE_MS;
constexpr double BEAT_KEYS = 6.0;

constexpr char ESCAPE = 27;

}  // namespace

Seats::Seats(Typist& typist) : typist_(&typist) {
  typist.set_server([this](int player) { serve(player); });
}

void Seats::seat(int player, strategy::Strategy& strategy) {
  strategies_[static_cast<std::size_t>(player)] = &strategy;
  prepare(strategy);
}

void Seats::seat_for_replay(int player, strategy::Strategy& strategy) {
  replay_strategies_[static_cast<std::size_t>(player)] = &strategy;
  prepare(strategy);
}

void Seats::prepare(strategy::Strategy& strategy) const {
  if (typist_ != nullptr) {
    strategy.set_breather([typist = typist_] { typist->rest(); });
    strategy.set_clock([typist = typist_] { return typist->steady_ms(); },
                       typist_->wait_ms(KEYS_A_SECOND),
                       [typist = typist_] { return typist->enough_thought(); });
  }
}

strategy::Strategy* Seats::at(int player) const {
  if (typist_ == nullptr || player < 1 || player > game::MAX_PLAYERS) {
    return nullptr;
  }
  return strategies_[static_cast<std::size_t>(player)];
}

Typist& Seats::begin(game::Game& game, int player) const {
  typist_->stop();
  game.console.poll_keyboard();
  game.console.drop_typeahead();
  typist_->typing_for(player);
  return *typist_;
}

template <typename Answer>
void Seats::type_answer(game::Game& game, int player, Answer answer) const {
  // Asked first, so that a replay leaves the computer's search out.
  const console::KeptTyping kept = typist_->kept_typing();
  strategy::Strategy& computer = *at(player);
  console::ComputerLines typed;
  if (kept != console::KeptTyping::KEPT) {
    strategy::Strategy* again =
        replay_strategies_[static_cast<std::size_t>(player)];
    strategy::Strategy& asked =
        kept == console::KeptTyping::ASK && again != nullptr ? *again
                                                             : computer;
    typed.lines = answer(asked);
    typed.state = asked.own_state();
  }
  Typist& typist = begin(game, player);
  if (kept == console::KeptTyping::KEPT) {
    typed = typist.kept_lines(player);
    computer.set_own_state(typed.state);
  } else {
    typist.lines_typed(player, typed);
  }
  for (const console::TypedLine& line : typed.lines) {
    typist.type_line(line);
  }
}

void Seats::tell(int player) const {
  if (turns_ != nullptr) {
    turns_->answer_of(player);
  }
}

void Seats::open_prompt(game::Game& game, int player, Asking asking) const {
  game_ = &game;
  asking_ = asking;
  answered_company_ = 0;
  if (typist_ != nullptr) {
    typist_->prompt_of(player);
    take_hands(player);
  }
  tell(player);
}

bool Seats::take_hands(int player) const {
  if (!maker_ || player < 1 || player > game::MAX_PLAYERS) {
    return false;
  }
  const auto change = typist_->hands(player);
  if (!change) {
    return false;
  }
  const auto p = static_cast<std::size_t>(player);
  replay_strategies_[p] = nullptr;
  strategies_[p] = nullptr;
  if (change->level) {
    made_.push_back(
        maker_(static_cast<strategy::Level>(*change->level), player));
    prepare(*made_.back());
    strategies_[p] = made_.back().get();
  }
  if (turns_ != nullptr) {
    turns_->seat_changed_hands(player, change->level.has_value());
  }
  return true;
}

void Seats::serve(int player) const {
  if (game_ == nullptr || asking_ == Asking::NOTHING) {
    return;
  }
  const bool changed = take_hands(player);
  strategy::Strategy* computer = at(player);
  if (computer == nullptr) {
    return;
  }
  game::Game& game = *game_;
  // A computer that sits down in the middle of a prompt sees the table as
  // the others saw it when the prompt opened.
  if (changed && asking_ == Asking::MOVE) {
    computer->watch_move(game.state);
  } else if (changed && asking_ == Asking::PURCHASES) {
    computer->watch_purchases(game.state);
  }
  const bool clear = typist_->typed_at_prompt();
  type_answer(game, player, [&](strategy::Strategy& asked) {
    std::vector<console::TypedLine> lines;
    if (asking_ == Asking::NAME) {
      lines.push_back({std::string(strategy::seat_name(player)), 0});
    } else if (asking_ == Asking::MOVE) {
      lines = move_lines(game, asked);
    } else {
      // One company at a time, from the one offered now.
      const int offered = game.state.offered_company;
      std::string answer = "0";
      if (offered != answered_company_) {
        std::vector<std::string> answers;
        typist_->think(game.console.frame(), false, [&](bool) {
          answers = asked.purchase_answers(game.state);
        });
        std::size_t k = 0;
        for (int c = 1; c < offered && c <= game::COMPANIES; ++c) {
          k += game.state.companies[c].size > 0 ? 1 : 0;
        }
        if (k < answers.size()) {
          answer = std::move(answers[k]);
        }
      }
      answered_company_ = offered;
      // The beat before every purchase answer after the first.
      const bool first =
          std::none_of(game.state.companies.begin() + 1,
                       game.state.companies.begin() + std::max(1, offered),
                       [](const game::Company& c) { return c.size > 0; });
      lines.push_back(
          {std::move(answer), first ? 0 : typist_->wait_ms(BEAT_KEYS)});
    }
    if (clear && !lines.empty()) {
      // What its person had begun goes first.
      lines.front().text.insert(lines.front().text.begin(), ESCAPE);
    }
    return lines;
  });
}

std::vector<console::TypedLine> Seats::move_lines(
    game::Game& game,
    strategy::Strategy& computer) const {
  // The time it took to think is part of the thought the move is held
  // for: the rhythm stays as it was however long the search.
  // A wait for a thread to think on counts too.
  const std::optional<double> start = typist_->steady_ms();
  std::string answer;
  typist_->think(game.console.frame(), true,
                 [&](bool) { answer = computer.move_answer(game.state); });
  const std::optional<double> end = typist_->steady_ms();
  const int spent = start && end ? static_cast<int>(*end - *start) : 0;
  const int wait = typist_->wait_ms(KEYS_A_SECOND * computer.thought()) - spent;
  return {{std::move(answer), std::max(0, wait)}};
}

template <typename Show>
void Seats::show_computers(const game::GameState& state, Show show) const {
  // The computers that may answer again in a replay see the table too.
  const auto each = [&](auto seated) {
    for (int p = 1; p <= state.player_count; ++p) {
      strategy::Strategy* strategy = seated(p);
      bool shown = strategy == nullptr;
      for (int q = 1; q < p && !shown; ++q) {
        shown = seated(q) == strategy;
      }
      if (!shown) {
        show(*strategy);
      }
    }
  };
  each([this](int p) { return at(p); });
  each([this](int p) {
    return at(p) == nullptr ? nullptr
                            : replay_strategies_[static_cast<std::size_t>(p)];
  });
}

void Seats::answer_name(game::Game& game, int player) const {
  open_prompt(game, player, Asking::NAME);
  if (at(player) != nullptr) {
    type_answer(game, player, [player](strategy::Strategy& /*computer*/) {
      return std::vector<console::TypedLine>{
          {std::string(strategy::seat_name(player)), 0}};
    });
  }
}

void Seats::answer_move(game::Game& game) const {
  open_prompt(game, game.state.current_player, Asking::MOVE);
  if (turns_ != nullptr) {
    turns_->move_asked(game.state);
  }
  show_computers(game.state, [&](strategy::Strategy& computer) {
    computer.watch_move(game.state);
  });
  const int player = game.state.current_player;
  if (at(player) != nullptr) {
    type_answer(game, player, [&](strategy::Strategy& computer) {
      return move_lines(game, computer);
    });
  }
}

void Seats::answer_purchases(game::Game& game) const {
  open_prompt(game, game.state.current_player, Asking::PURCHASES);
  if (turns_ != nullptr) {
    turns_->purchases_asked(game.state);
  }
  show_computers(game.state, [&](strategy::Strategy& computer) {
    computer.watch_purchases(game.state);
  });
  const int player = game.state.current_player;
  if (at(player) != nullptr) {
    type_answer(game, player, [&](strategy::Strategy& computer) {
      std::vector<console::TypedLine> lines;
      double wait = 0.0;
      std::vector<std::string> answers;
      const auto search = [&](bool) {
        answers = computer.purchase_answers(game.state);
      };
      // With no company in play there is nothing to search: no answer.
      if (strategy::companies_in_play(game.state).empty()) {
        search(false);
      } else {
        typist_->think(game.console.frame(), false, search);
      }
      for (std::string& answer : answers) {
        lines.push_back({std::move(answer), typist_->wait_ms(wait)});
        wait = BEAT_KEYS;
      }
      return lines;
    });
  }
}

void Seats::answer_another_game(const game::GameState& state) const {
  asking_ = Asking::NOTHING;
  if (typist_ != nullptr) {
    typist_->prompt_of(0);
  }
  if (turns_ != nullptr) {
    turns_->game_ended(state);
  }
  tell(1);
}

}  // namespace run
