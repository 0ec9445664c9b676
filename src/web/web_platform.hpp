#pragma once

#include <optional>

#include "console/platform.hpp"
#include "web/screen_changes.hpp"

namespace web {

// The console's screen, keyboard and clock in a browser page. The page
// keeps the cells; a frame sends it only those that changed. Waiting for a
// key or a pause suspends the program until the browser has an event; a
// sleep of nothing (a long computation's breath) gives the page the thread
// only when it has gone without it for a few milliseconds.
class WebPlatform : public console::Platform {
 public:
  // Hands the page the glyphs, the colours and the key names.
  WebPlatform();

  void present(const console::Frame& frame) override;
  console::Key wait_key() override;
  std::optional<console::Key> poll_key() override;
  console::TimeOfDay time_of_day() override;
  void sleep_ms(int milliseconds) override;
  std::optional<double> steady_ms() override;
  void beep() override;

 private:
  ScreenChanges changes_;
  double woke_ms_ = 0.0;  // when the page last gave the thread back
};

}  // namespace web
