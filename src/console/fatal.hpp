#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace console {

class Console;

// The one exception of the program: a computation that cannot go on, or a
// Ctrl-C break. Caught once in main (and by tests).
class FatalError : public std::runtime_error {
 public:
  enum class Kind { ERROR, BREAK };
  FatalError(Kind kind, std::string message, std::string place);
  Kind kind() const { return kind_; }
  const std::string& message() const { return message_; }
  const std::string& place() const { return place_; }

 private:
  Kind kind_;
  std::string message_;
  std::string place_;
};

// Ends the program with "Overflow", "Illegal function call" or
// "Division by zero"; the catcher shows it with report_fatal.
// The place is the caller's file and line (the builtins stand in for
// std::source_location, which clang 14's library lacks).
[[noreturn]] void fatal_error(std::string_view message,
                              const char* file = __builtin_FILE(),
                              int line = __builtin_LINE());

// Shows a fatal error on the screen as the old machine did: a new row, the
// message and its place, another new row. A break was shown already.
void report_fatal(Console& con, const FatalError& error);

}  // namespace console
