#pragma once

#include <functional>
#include <optional>

#include "console/platform.hpp"
#include "record/record.hpp"

namespace run {

enum class Watched { ENDED, STOPPED };

// A record played back on `screen` to watch, each of its keys taking
// `pace_ms` and the game's pauses as long as that pace makes them (none at
// 0), with keys of the screen's keyboard: space pauses and goes on, Right
// plays one answer on and pauses, Left goes one answer back (the game
// replayed fast from its start), + and - quicken and slow the pace, End
// jumps to the end, q or Ctrl-C stops. At the end the last screen stays
// until a key (Left still goes back). Throws record::RecordError when the
// game goes another way than its record.
//
// A page's slider: `at` hears how many answers the replay has played,
// `seek` is asked after every key and says where to go (the replay
// pauses there), or nothing; `at_end` hears that the last screen stands.
struct WatchHooks {
  std::function<void(int answers)> at;
  std::function<std::optional<int>()> seek;
  std::function<void()> at_end;
};
Watched watch_record(const record::Record& record,
                     console::Platform& screen,
                     int pace_ms,
                     const WatchHooks& hooks = {});

}  // namespace run
