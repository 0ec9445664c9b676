#pragma once

#include <string>

namespace console {

// Appends the UTF-8 bytes of a code point (at most U+10FFFF).
void append_utf8(std::string& out, char32_t code_point);
// The UTF-8 bytes of a code point.
std::string utf8(char32_t code_point);

}  // namespace console
