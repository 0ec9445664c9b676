#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace console {

// The text operations the game applies to its answers. Positions count from
// 1; a bad argument is a fatal "Illegal function call".
std::string first_chars(std::string_view text, int n);
std::string last_chars(std::string_view text, int n);
std::string chars_from(std::string_view text, int position, int n = 32767);
// Overwrites characters of target from position; its length never changes.
void replace_chars(std::string& target,
                   int position,
                   std::string_view source,
                   int n = 32767);
std::uint8_t first_code(std::string_view text);
std::string char_text(int code);
std::string spaces(int n);

}  // namespace console
