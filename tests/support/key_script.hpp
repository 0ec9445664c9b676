#pragma once

#include <string_view>
#include <vector>

#include "console/keys.hpp"

namespace test {

// Turns a script such as "3\rANN<Left><Ins>E\r<F1>" into keys. Plain bytes
// are character codes; named keys go in angle brackets: <Left> <Right> <Up>
// <Down> <Ins> <Del> <Home> <End> <C-Home> <C-End> <C-Left> <C-Right> <PgUp>
// <PgDn> <Esc> <BS> <Tab> <CR> <C-C> <F1>..<F12> <lt> (a literal "<"),
// and <#NNN> for the character code NNN.
std::vector<console::Key> keys(std::string_view script);

}  // namespace test
