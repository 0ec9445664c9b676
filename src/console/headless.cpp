/*
 * Plays scripted keys to the console and keeps a copy of the last frame shown; a wait drains the
 * polled queue before the main one.
 */
#include "console/headless.hpp"

namespace console {

HeadlessPlatform::HeadlessPlatform(std::vector<Key> keys)
    : keys_(keys.begin(), keys.end()) {}

void HeadlessPlatform::add_keys(const std::vector<Key>& keys) {
  keys_.insert(keys_.end(), keys.begin(), keys.end());
}

void HeadlessPlatform::add_polled_keys(const std::vector<Key>& keys) {
  polled_keys_.insert(polled_keys_.end(), keys.begin(), keys.end());
}

void HeadlessPlatform::present(const Frame& frame) {
  ++presents_;
  last_screen_ = frame.screen;
  last_cursor_ = frame.cursor;
}

Key HeadlessPlatform::wait_key() {
  if (!polled_keys_.empty()) {
    Key key = polled_keys_.front();
    polled_keys_.pop_front();
    return key;
  }
  if (keys_.empty()) {
    throw OutOfKeys();
  }
  Key key = keys_.front();
  keys_.pop_front();
  return key;
}

std::optional<Key> HeadlessPlatform::poll_key() {
  // Keys in keys_ stay hidden here: Console::poll_keyboard loops until nothing comes and would
  // otherwise move the whole script into the type-ahead.
  if (polled_keys_.empty()) {
    return std::nullopt;
  }
  Key key = polled_keys_.front();
  polled_keys_.pop_front();
  return key;
}

}  // namespace console
