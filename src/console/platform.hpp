#pragma once

#include <optional>

#include "console/keys.hpp"
#include "console/screen.hpp"

namespace console {

struct TimeOfDay {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int hundredths = 0;
};

// The console's only way to the outside world: the terminal front end serves
// it in play, a headless implementation in tests.
class Platform {
 public:
  virtual ~Platform() = default;

  // Make the frame visible now (before a key wait, a pause, and at the end).
  virtual void present(const Frame& frame) = 0;
  // Block until the next key.
  virtual Key wait_key() = 0;
  // A key already typed, without waiting.
  virtual std::optional<Key> poll_key() = 0;
  virtual TimeOfDay time_of_day() = 0;
  // Sleep one short slice of a pause.
  virtual void sleep_ms(int milliseconds) = 0;
  virtual void beep() = 0;
  // The game took a whole answer, shown as in the frame. A platform that
  // keeps the game makes what was read up to here durable now.
  virtual void answer_accepted(const Frame& frame) { (void)frame; }
};

// Hands every call to the platform below: a platform that watches or
// changes a few of the calls derives from it and overrides only those.
class PassThrough : public Platform {
 public:
  explicit PassThrough(Platform& below) : below_(below) {}

  void present(const Frame& frame) override { below_.present(frame); }
  Key wait_key() override { return below_.wait_key(); }
  std::optional<Key> poll_key() override { return below_.poll_key(); }
  TimeOfDay time_of_day() override { return below_.time_of_day(); }
  void sleep_ms(int milliseconds) override { below_.sleep_ms(milliseconds); }
  void beep() override { below_.beep(); }
  void answer_accepted(const Frame& frame) override {
    below_.answer_accepted(frame);
  }

 private:
  Platform& below_;
};

}  // namespace console
