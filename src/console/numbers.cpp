#include "console/numbers.hpp"

#include <cmath>

namespace console {

// Placeholders until the real scanner lands.
float floor_of(float x) { return std::floor(x); }
std::int16_t round_whole(float x) { return static_cast<std::int16_t>(std::round(x)); }
std::int16_t round_whole(long double x) { return static_cast<std::int16_t>(std::round(x)); }
ScanResult scan_number(std::string_view, std::size_t start) { return {ScanResult::Status::OK, 0, start}; }
FloatResult to_single(const ScanResult& s) { return {false, static_cast<float>(s.value)}; }
float value_of(std::string_view) { return 0; }
FloatResult value_of_checked(std::string_view) { return {}; }
std::string time_text(const TimeOfDay&) { return "00:00:00"; }

}  // namespace console
