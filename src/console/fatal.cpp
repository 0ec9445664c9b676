/*
 * Builds the exception that ends a run, throws it with the caller's bare file name and line, and
 * prints a caught error on the console.
 */
#include "console/fatal.hpp"

#include <filesystem>

#include "console/console.hpp"

namespace console {

// The base is initialised first, so it joins message and place before the members move them away.
FatalError::FatalError(Kind kind, std::string message, std::string place)
    : std::runtime_error(message + (place.empty() ? "" : " in " + place)),
      kind_(kind),
      message_(std::move(message)),
      place_(std::move(place)) {}

void fatal_error(std::string_view message, const char* file, int line) {
  const std::string name = std::filesystem::path(file).filename().string();
  throw FatalError(FatalError::Kind::ERROR, std::string(message),
                   name + ":" + std::to_string(line));
}

void report_fatal(Console& con, const FatalError& error) {
  if (error.kind() == FatalError::Kind::ERROR) {
    con.end_line();
    con.print_text(error.message() + " in " + error.place());
    con.end_line();
  }
  con.present();
}

}  // namespace console
