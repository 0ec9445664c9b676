#pragma once

#include <string>

namespace terminal {

// Thin wrappers over the current terminal's description, kept apart because
// term.h defines macros (lines, columns, ...) that clash with ordinary names.

// A string capability without its padding, or empty when the terminal
// lacks it.
std::string terminfo_string(const char* name);
// A parameterised string capability with one number filled in.
std::string terminfo_with(const std::string& capability, int parameter);
// ... with two numbers.
std::string terminfo_with(const std::string& capability, int first, int second);
// A boolean capability.
bool terminfo_flag(const char* name);
// The number of colours, or -1 when the terminal has none.
int terminfo_colours();

}  // namespace terminal
