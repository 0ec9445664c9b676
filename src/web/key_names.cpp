#include "web/key_names.hpp"

#include <array>

namespace web {
namespace {

using console::Key;

constexpr std::array<KeyName, 31> KEY_NAMES = {{
    // keys that are character codes, as a PC keyboard delivers them
    {"Enter", console::char_key(13)},
    {"Backspace", console::char_key(8)},
    {"Tab", console::char_key(9)},
    {"Escape", console::char_key(27)},
    {"Ctrl+c", console::char_key(3)},  // the break key
    // the editing keys
    {"Insert", Key::INSERT},
    {"Delete", Key::DELETE},
    {"Home", Key::HOME},
    {"End", Key::END},
    {"Ctrl+Home", Key::CTRL_HOME},
    {"Ctrl+End", Key::CTRL_END},
    {"ArrowUp", Key::UP},
    {"ArrowDown", Key::DOWN},
    {"ArrowLeft", Key::LEFT},
    {"ArrowRight", Key::RIGHT},
    {"Ctrl+ArrowLeft", Key::CTRL_LEFT},
    {"Ctrl+ArrowRight", Key::CTRL_RIGHT},
    {"PageUp", Key::PAGE_UP},
    {"PageDown", Key::PAGE_DOWN},
    // the function keys: F1 is the game-length key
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
}};

}  // namespace

std::span<const KeyName> key_names() {
  return KEY_NAMES;
}

std::string key_names_text() {
  std::string text;
  for (const KeyName& entry : KEY_NAMES) {
    text += entry.name;
    text += ' ';
    text += std::to_string(static_cast<int>(entry.key));
    text += '\n';
  }
  return text;
}

}  // namespace web
