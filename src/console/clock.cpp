/*
 * Splits one reading of the system clock into local time fields.
 */
#include "console/clock.hpp"

#include <ctime>

namespace console {

TimeOfDay local_time_of_day() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  // The division truncates, so 999,999,999 ns gives 99, not 100.
  return {local.tm_hour, local.tm_min, local.tm_sec,
          static_cast<int>(now.tv_nsec / 10'000'000)};
}

}  // namespace console
