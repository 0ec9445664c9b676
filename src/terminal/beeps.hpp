#pragma once

#include <chrono>
#include <optional>

namespace terminal {

// The refusal beep at most once per burst: a paste of thousands of refused
// characters rings once, not once for each of them.
class BeepLimiter {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds QUIET{200};

  // Whether a beep asked for at `now` should sound: only when the last one
  // that sounded is at least QUIET ago.
  bool allow(Clock::time_point now) {
    if (last_ && now - *last_ < QUIET) {
      return false;
    }
    last_ = now;
    return true;
  }

 private:
  std::optional<Clock::time_point> last_;
};

}  // namespace terminal
