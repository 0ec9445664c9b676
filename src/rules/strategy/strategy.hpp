#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "state/state.hpp"

namespace strategy {

// A computer player. It reads the state at a prompt and answers with the
// text a person would type there; the game's own line editor takes it.
class Strategy {
 public:
  virtual ~Strategy() = default;
  virtual std::string_view name() const = 0;
  // At "WHAT IS YOUR MOVE", for the current player: one of the candidates.
  virtual std::string move_answer(const game::GameState& state) = 0;
  // At the share purchase, for the current player: one answer for each
  // company in play, in company order.
  virtual std::vector<std::string> purchase_answers(
      const game::GameState& state) = 0;

  // Shown the table at every player's move prompt and purchase prompt, its
  // own among them, before the answer: what a person at the table sees.
  virtual void watch_move(const game::GameState& /*state*/) {}
  virtual void watch_purchases(const game::GameState& /*state*/) {}

  // How long a person would think over the last answer, in seconds at the
  // default pace: longer when the choice was close. 0 answers at once.
  virtual double thought() const { return 0.0; }

  // What it keeps of its own from answer to answer beside what it watched
  // (its dice), and that put back: a kept game replayed without asking it
  // leaves it as its answers did.
  virtual std::uint64_t own_state() const { return 0; }
  virtual void set_own_state(std::uint64_t state) { (void)state; }

  // Called now and then during a long search: a front end that shares its
  // one thread with a page lets the page draw a frame there.
  void set_breather(std::function<void()> breather) {
    breather_ = std::move(breather);
  }

  // A clock for how long its work takes (nothing where the platform has
  // none), and how many milliseconds a second of thought() lasts at the
  // game's pace (0 where nobody waits): a player may think for as long as
  // its answer is held anyway, unless `enough` says the time is wanted
  // back once it has done its least work.
  void set_clock(std::function<std::optional<double>()> steady_ms,
                 double ms_a_second,
                 std::function<bool()> enough = {}) {
    steady_ms_ = std::move(steady_ms);
    ms_a_second_ = ms_a_second;
    enough_ = std::move(enough);
  }

 protected:
  void breathe() const {
    if (breather_) {
      breather_();
    }
  }
  std::optional<double> steady_ms() const {
    return steady_ms_ ? steady_ms_() : std::nullopt;
  }
  double ms_a_second() const { return ms_a_second_; }
  bool enough_thought() const { return enough_ && enough_(); }

 private:
  std::function<void()> breather_;
  std::function<std::optional<double>()> steady_ms_;
  double ms_a_second_ = 0.0;
  std::function<bool()> enough_;
};

// What a computer seat types at "WHAT IS YOUR NAME": a short name of its
// own for each seat, which the nickname rule leaves alone.
std::string_view seat_name(int player);

}  // namespace strategy
