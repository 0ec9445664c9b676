#pragma once

#include <clocale>
#include <string>

namespace test {

// A UTF-8 locale for the duration of a test; curses reads it at start.
class Utf8Locale {
 public:
  Utf8Locale() : previous_(std::setlocale(LC_ALL, nullptr)) {
    std::setlocale(LC_ALL, "C.UTF-8");
  }
  ~Utf8Locale() { std::setlocale(LC_ALL, previous_.c_str()); }
  Utf8Locale(const Utf8Locale&) = delete;
  Utf8Locale& operator=(const Utf8Locale&) = delete;

 private:
  std::string previous_;
};

}  // namespace test
