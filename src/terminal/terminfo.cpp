#include "terminal/terminfo.hpp"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

namespace terminal {
namespace {

// Padding ("$<5>") only means something to tputs; bytes written directly
// leave it out.
std::string without_padding(const std::string& text) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '<') {
      const std::size_t end = text.find('>', i);
      if (end != std::string::npos) {
        // The loop's increment then steps past the '>', so "a$<5>b" gives "ab". A "$<" that is
        // never closed is kept as text.
        i = end;
        continue;
      }
    }
    result += text[i];
  }
  return result;
}

}  // namespace

std::string terminfo_string(const char* name) {
  const char* value = tigetstr(name);
  // (char*)-1 is how tigetstr says "not a string capability".
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) {
    return {};
  }
  return without_padding(value);
}

std::string terminfo_with(const std::string& capability, int parameter) {
  if (capability.empty()) {
    return {};
  }
  // tiparm's result lies in storage that its next call reuses, so it is copied before returning.
  const char* value = tiparm(capability.c_str(), parameter);
  return value ? without_padding(value) : std::string();
}

std::string terminfo_with(const std::string& capability,
                          int first,
                          int second) {
  if (capability.empty()) {
    return {};
  }
  const char* value = tiparm(capability.c_str(), first, second);
  return value ? without_padding(value) : std::string();
}

bool terminfo_flag(const char* name) {
  // tigetflag gives -1 for a name that is no boolean capability, which counts as false here.
  return tigetflag(name) > 0;
}

int terminfo_colours() {
  // Read directly: looking the name up (tigetnum) walks every numeric
  // capability's name.
  return max_colors < 0 ? -1 : max_colors;
}

}  // namespace terminal
