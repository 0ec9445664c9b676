#pragma once

#include "terminal/colours.hpp"
#include "terminal/painter.hpp"

namespace terminal {

// The current terminal's control strings, looked up once, with colours as
// far as `depth` shows them.
TerminalCodes terminal_codes(ColourDepth depth);

}  // namespace terminal
