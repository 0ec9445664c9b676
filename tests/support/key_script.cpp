/*
 * Scans the script once from left to right, making one key of each plain byte or bracketed group;
 * an unclosed group or unknown name throws.
 */
#include "support/key_script.hpp"

#include <stdexcept>
#include <string>

#include "record/record.hpp"

namespace test {

using console::Key;

std::vector<Key> keys(std::string_view script) {
  std::vector<Key> result;
  for (std::size_t i = 0; i < script.size(); ++i) {
    if (script[i] != '<') {
      // Without the cast, bytes from 128 up would be negative where char is signed.
      result.push_back(console::char_key(static_cast<std::uint8_t>(script[i])));
      continue;
    }
    const std::size_t close = script.find('>', i);
    if (close == std::string_view::npos) {
      throw std::invalid_argument("unclosed < in key script");
    }
    const std::string_view name = script.substr(i + 1, close - i - 1);
    if (!name.empty() && name[0] == '#') {
      result.push_back(console::char_key(
          static_cast<std::uint8_t>(std::stoi(std::string(name.substr(1))))));
    } else if (const auto key = record::named_key(name)) {
      result.push_back(*key);
    } else {
      throw std::invalid_argument("unknown key <" + std::string(name) + ">");
    }
    // The loop's ++i then steps past the '>': in "<#65>B" close is 4, so B is read next, at 5.
    i = close;
  }
  return result;
}

}  // namespace test
