#include "console/utf8.hpp"

namespace console {

void append_utf8(std::string& out, char32_t code_point) {
  const auto byte = [&out](char32_t value) { out += static_cast<char>(value); };
  if (code_point < 0x80) {
    byte(code_point);
    return;
  }
  // The lead byte carries as many high bits as there are bytes in all.
  int continuation = code_point < 0x800 ? 1 : code_point < 0x10000 ? 2 : 3;
  const char32_t lead_marks[] = {0, 0xc0, 0xe0, 0xf0};
  byte(lead_marks[continuation] | (code_point >> (6 * continuation)));
  while (continuation-- > 0) {
    byte(0x80 | ((code_point >> (6 * continuation)) & 0x3f));
  }
}

std::string utf8(char32_t code_point) {
  std::string bytes;
  append_utf8(bytes, code_point);
  return bytes;
}

}  // namespace console
