#pragma once

#include <span>
#include <string>
#include <string_view>

#include "console/keys.hpp"

namespace web {

// A key the game takes by the name the browser gives it (KeyboardEvent.key,
// with "Ctrl+" before it for the control forms). Printable characters are
// not listed: they are taken as their code page 437 codes.
struct KeyName {
  std::string_view name;
  console::Key key;
};
std::span<const KeyName> key_names();

// The same table as the page reads it: one "name code" pair a line.
std::string key_names_text();

}  // namespace web
