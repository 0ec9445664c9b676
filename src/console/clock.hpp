#pragma once

#include "console/platform.hpp"

namespace console {

// The machine's local time of day, to the hundredth. For the platforms of
// the front ends: the game itself reads the clock only through its
// Platform, so that a record or a test can hand it another.
TimeOfDay local_time_of_day();

}  // namespace console
