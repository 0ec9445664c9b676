#pragma once

// The front end running on a terminal made of two pipes: tests read back
// what it sent, benchmarks count it. Header-only, so that the benchmarks can
// use it without the test libraries.

#include <string>

#include "console/screen.hpp"
#include "support/terminal_pipes.hpp"
#include "terminal/curses_platform.hpp"

namespace test {

// The front end on such pipes, as on a terminal of the given type and size.
// What it sends on starting stays in the pipe for the owner to take or
// count. curses reads the locale as it starts: set it first where it
// matters.
class PipeTerminal : public TerminalPipes {
 public:
  explicit PipeTerminal(const std::string& term,
                        int lines = 25,
                        int columns = 40)
      : platform_(terminal::CursesOptions{.input = input(),
                                          .output = output(),
                                          .term = term,
                                          .catch_signals = false,
                                          .lines = lines,
                                          .columns = columns}) {}

  terminal::CursesPlatform& platform() { return platform_; }

  // Shows one frame and returns what that sent.
  std::string present(const console::Screen& screen,
                      console::CursorState cursor = {},
                      int border = 0) {
    platform_.present({screen, cursor, border});
    return take_output();
  }

 private:
  terminal::CursesPlatform platform_;
};

}  // namespace test
