#include "console/text_ops.hpp"

namespace console {

// Placeholders until the checked versions land.
std::string first_chars(std::string_view t, int n) { return std::string(t.substr(0, n)); }
std::string last_chars(std::string_view t, int n) { return std::string(t.substr(t.size() > static_cast<std::size_t>(n) ? t.size() - n : 0)); }
std::string chars_from(std::string_view t, int p, int n) { return p > static_cast<int>(t.size()) ? "" : std::string(t.substr(p - 1, n)); }
void replace_chars(std::string&, int, std::string_view, int) {}
std::uint8_t first_code(std::string_view t) { return static_cast<std::uint8_t>(t[0]); }
std::string char_text(int code) { return std::string(1, static_cast<char>(code)); }
std::string spaces(int n) { return std::string(n, ' '); }

}  // namespace console
