#include "support/key_script.hpp"

#include <map>
#include <stdexcept>
#include <string>

namespace test {

using console::Key;

std::vector<Key> keys(std::string_view script) {
  static const std::map<std::string, Key, std::less<>> named = {
      {"Left", Key::LEFT},
      {"Right", Key::RIGHT},
      {"Up", Key::UP},
      {"Down", Key::DOWN},
      {"Ins", Key::INSERT},
      {"Del", Key::DELETE},
      {"Home", Key::HOME},
      {"End", Key::END},
      {"C-Home", Key::CTRL_HOME},
      {"C-End", Key::CTRL_END},
      {"C-Left", Key::CTRL_LEFT},
      {"C-Right", Key::CTRL_RIGHT},
      {"PgUp", Key::PAGE_UP},
      {"PgDn", Key::PAGE_DOWN},
      {"Esc", console::char_key(27)},
      {"BS", console::char_key(8)},
      {"Tab", console::char_key(9)},
      {"CR", console::char_key(13)},
      {"C-C", console::char_key(3)},
      {"lt", console::char_key('<')},
      {"F1", Key::F1},
      {"F2", Key::F2},
      {"F3", Key::F3},
      {"F4", Key::F4},
      {"F5", Key::F5},
      {"F6", Key::F6},
      {"F7", Key::F7},
      {"F8", Key::F8},
      {"F9", Key::F9},
      {"F10", Key::F10},
      {"F11", Key::F11},
      {"F12", Key::F12},
  };
  std::vector<Key> result;
  for (std::size_t i = 0; i < script.size(); ++i) {
    if (script[i] != '<') {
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
    } else if (const auto it = named.find(name); it != named.end()) {
      result.push_back(it->second);
    } else {
      throw std::invalid_argument("unknown key <" + std::string(name) + ">");
    }
    i = close;
  }
  return result;
}

}  // namespace test
