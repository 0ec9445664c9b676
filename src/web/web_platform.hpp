#pragma once

#include <optional>

#include "console/platform.hpp"
#include "web/screen_changes.hpp"

namespace web {

// The console's screen, keyboard and clock in a browser page. The page
// keeps the cells; a frame sends it only those that changed. Waiting for a
// key or a pause suspends the program until the browser has an event.
class WebPlatform : public console::Platform {
 public:
  // Hands the page the glyphs, the colours and the key names.
  WebPlatform();

  void present(const console::Frame& frame) override;
  console::Key wait_key() override;
  std::optional<console::Key> poll_key() override;
  console::TimeOfDay time_of_day() override;
  void sleep_ms(int milliseconds) override;
  void beep() override;

 private:
  ScreenChanges changes_;
};

}  // namespace web
