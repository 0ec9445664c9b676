#pragma once

#include <chrono>
#include <map>
#include <string>
#include <string_view>

namespace server {

// A token bucket: `per_second` tokens come in, it holds `size` at most.
class Bucket {
 public:
  using Clock = std::chrono::steady_clock;
  Bucket(double size, double per_second, Clock::time_point now)
      : size_(size), rate_(per_second), tokens_(size), filled_(now) {}
  // Takes a token; false when there is none.
  bool take(Clock::time_point now);
  // Seconds until a token is there again, at least 1.
  int wait(Clock::time_point now) const;
  bool full(Clock::time_point now) const;

 private:
  double level(Clock::time_point now) const;
  double size_;
  double rate_;
  double tokens_;
  Clock::time_point filled_;
};

// How fast rooms are made: from one address, and from everywhere.
class CreationRates {
 public:
  CreationRates(int per_minute_each, int per_second_all);
  // 0 when a room may be made now (and counts it), else the seconds to
  // wait.
  int take(std::string_view address, Bucket::Clock::time_point now);

 private:
  int per_minute_each_;
  Bucket all_;
  std::map<std::string, Bucket, std::less<>> each_;
};

// Wrong guesses at the seats' codes from one address: `size` at once, then
// `per_minute` a minute. Once they are spent every guess waits, right or
// wrong, so a guesser learns nothing meanwhile.
class GuessRates {
 public:
  GuessRates(int size, int per_minute);
  // 0 when the address may guess now, else the seconds to wait.
  int wait(std::string_view address, Bucket::Clock::time_point now) const;
  void wrong(std::string_view address, Bucket::Clock::time_point now);

 private:
  int size_;
  int per_minute_;
  std::map<std::string, Bucket, std::less<>> each_;
};

}  // namespace server
