#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "console/platform.hpp"

namespace run {

// A computer's keys come this many milliseconds apart unless told otherwise.
constexpr int DEFAULT_PACE_MS = 125;

// The keyboard a computer player types on. It stands in front of the real
// keyboard and hands the line editor the computer's keys one by one, at a
// pace a person can follow, with a longer pause before Enter and the waits
// asked for before a line. While it
// types, F1 and Ctrl-C from the real keyboard still come through; other
// keys typed meanwhile are dropped.
class Typist : public console::Platform {
 public:
  Typist(console::Platform& keyboard, int pace_ms);

  // Queues a line and its Enter, the first key after a wait of this many
  // keys' worth of time (a computer thinking, or a beat to read the screen).
  void type_line(std::string_view text, double wait_keys = 0.0);
  // The same with the wait in milliseconds, as a kept game has it.
  void type_line(const console::TypedLine& line);
  // The wait before a line's first key, in milliseconds at this pace.
  int wait_ms(double wait_keys) const;
  // The seat of the computer whose lines are queued: an answer its keys
  // end is said to be its own.
  void typing_for(int seat) { seat_ = seat; }
  // Lets the platform serve what waits (a page's frames, signals) in the
  // middle of a long computation.
  // Nothing while the search runs away from the platform's thread.
  void rest() {
    if (!away_) {
      keyboard_.sleep_ms(0);
    }
  }
  // Forgets what is still queued.
  void stop();
  bool typing() const { return !held_ && !queue_.empty(); }
  // While held (the game-length dialogue, which a person answers) every key
  // comes from the real keyboard and the queue waits.
  void hold(bool held) { held_ = held; }
  // The seat whose prompt the game asks now (0 for none): while nothing is
  // queued, each wait for its key first asks `serve`, which queues the
  // answer of a computer that sits there, or leaves the wait to the seat's
  // person, who may lose the seat while they are waited for.
  void prompt_of(int seat) {
    prompt_ = seat;
    typed_at_prompt_ = false;
  }
  void set_server(std::function<void(int seat)> serve) {
    serve_ = std::move(serve);
  }
  // The seat's person typed at the prompt since it opened or last took an
  // answer: a computer that takes over clears the line first.
  bool typed_at_prompt() const { return typed_at_prompt_; }

  void present(const console::Frame& frame) override;
  console::Key wait_key() override;
  std::optional<console::Key> poll_key() override;
  console::TimeOfDay time_of_day() override;
  void sleep_ms(int milliseconds) override;
  std::optional<double> steady_ms() override { return keyboard_.steady_ms(); }
  void think(const console::Frame& shown,
             bool held,
             const std::function<void(bool away)>& search) override;
  bool enough_thought() override { return keyboard_.enough_thought(); }
  void beep() override;
  void answer_accepted(const console::Frame& frame) override;
  void lines_typed(int seat, const console::ComputerLines& lines) override;
  console::KeptTyping kept_typing() override;
  console::ComputerLines kept_lines(int seat) override;
  void answer_typed_by(int seat) override;
  std::optional<console::Hands> hands(int seat) override;
  std::optional<console::Key> wait_key_at(int seat) override;

 private:
  // F1 or Ctrl-C typed on the real keyboard; nothing else gets through.
  std::optional<console::Key> interruption();

  console::Platform& keyboard_;
  int pace_ms_;
  // Each key with the milliseconds to wait before it.
  struct Stroke {
    console::Key key;
    int wait_ms;
  };
  std::deque<Stroke> queue_;
  bool held_ = false;
  int seat_ = 0;
  bool last_key_queued_ = false;
  bool away_ = false;  // a search runs on another thread
  int prompt_ = 0;
  bool typed_at_prompt_ = false;
  std::function<void(int seat)> serve_;
};

}  // namespace run
