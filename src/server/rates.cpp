/*
 * Limits rates with token buckets that work out their refill when asked, without a timer.
 * CreationRates charges an address's bucket and a common one together; GuessRates is asked through
 * wait before a guess and charged through wrong after a bad one. Nothing locks here, so threads
 * sharing an object need a lock of their own.
 */
#include "server/rates.hpp"

#include <algorithm>
#include <cmath>

namespace server {
namespace {

// Addresses whose buckets have filled up again are forgotten, so a flood
// from many addresses leaves no table behind it.
constexpr std::size_t FORGET_AT = 4096;

}  // namespace

// With 2 tokens left and half a token a second, 4 seconds later there are 4, if `size_` allows. A
// `now` before `filled_` counts as no time passed.
double Bucket::level(Clock::time_point now) const {
  const double since = std::chrono::duration<double>(now - filled_).count();
  return std::min(size_, tokens_ + rate_ * std::max(0.0, since));
}

bool Bucket::take(Clock::time_point now) {
  // Stores the refill even when refusing, so the fraction gained is kept.
  tokens_ = level(now);
  filled_ = now;
  if (tokens_ < 1.0) {
    return false;
  }
  tokens_ -= 1.0;
  return true;
}

int Bucket::wait(Clock::time_point now) const {
  const double missing = 1.0 - level(now);
  // Rounds up: 0.75 of a token missing at half a token a second is 1.5 seconds, given as 2.
  return std::max(1, static_cast<int>(std::ceil(missing / rate_)));
}

bool Bucket::full(Clock::time_point now) const {
  return level(now) >= size_;
}

CreationRates::CreationRates(int per_minute_each, int per_second_all)
    : per_minute_each_(per_minute_each),
      all_(per_second_all, per_second_all, Bucket::Clock::now()) {}

int CreationRates::take(std::string_view address,
                        Bucket::Clock::time_point now) {
  // Sweeps before the find, since erasing later could leave `found` pointing at a removed entry.
  if (each_.size() >= FORGET_AT) {
    std::erase_if(each_,
                  [now](const auto& item) { return item.second.full(now); });
  }
  const auto found = each_.find(address);
  // Judged on a copy, so a refusal costs neither bucket; and an address
  // is kept only once everyone's bucket let it in.
  Bucket mine = found != each_.end()
                    ? found->second
                    : Bucket(per_minute_each_, per_minute_each_ / 60.0, now);
  if (!mine.take(now)) {
    return mine.wait(now);
  }
  if (!all_.take(now)) {
    return all_.wait(now);
  }
  if (found != each_.end()) {
    found->second = mine;
  } else {
    each_.emplace(std::string(address), mine);
  }
  return 0;
}

GuessRates::GuessRates(int size, int per_minute)
    : size_(size), per_minute_(per_minute) {}

int GuessRates::wait(std::string_view address,
                     Bucket::Clock::time_point now) const {
  const auto found = each_.find(address);
  if (found == each_.end()) {
    return 0;
  }
  Bucket mine = found->second;
  // Tries a take on the copy first, because Bucket::wait gives at least 1 even when a token is
  // there.
  return mine.take(now) ? 0 : mine.wait(now);
}

void GuessRates::wrong(std::string_view address,
                       Bucket::Clock::time_point now) {
  if (each_.size() >= FORGET_AT) {
    std::erase_if(each_,
                  [now](const auto& item) { return item.second.full(now); });
  }
  auto found = each_.find(address);
  if (found == each_.end()) {
    // Divides by 60.0 because whole numbers would turn 5 a minute into 0.
    found = each_
                .emplace(std::string(address),
                         Bucket(size_, per_minute_ / 60.0, now))
                .first;
  }
  found->second.take(now);
}

}  // namespace server
