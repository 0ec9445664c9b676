#pragma once

#include <string>

namespace console {

class Console;

// The line editor: the raw text typed from the cursor until Enter, up to
// 255 characters, with the editing keys.
std::string read_line(Console& con);

}  // namespace console
