/*
 * Turns a typed line into values by walking one position through it from left to right. The
 * scanners move that shared position past what they consumed, and the main loop then demands a
 * comma between values and the line's end after the last. Overflow stops the walk at once, so it
 * wins over a fault further along the line.
 */
#include "console/value_scan.hpp"

#include <optional>
#include <utility>

#include "console/numbers.hpp"

namespace console {
namespace {

std::size_t skip_blanks(std::string_view line, std::size_t pos) {
  while (pos < line.size() && is_blank(line[pos])) {
    ++pos;
  }
  return pos;
}

// A quoted text keeps its blanks and commas, and without a closing quote it takes the rest of the
// line.
std::string scan_text(std::string_view line, std::size_t& pos) {
  if (pos < line.size() && line[pos] == '"') {
    const std::size_t close = line.find('"', pos + 1);
    if (close == std::string_view::npos) {
      std::string value(line.substr(pos + 1));
      pos = line.size();
      return value;
    }
    std::string value(line.substr(pos + 1, close - pos - 1));
    pos = close + 1;
    return value;
  }
  std::size_t end = line.find(',', pos);
  if (end == std::string_view::npos) {
    end = line.size();
  }
  // Only the value loses its trailing blanks; pos still moves to the comma, so "AB ,C" gives "AB"
  // and stops at 3.
  std::size_t last = end;
  while (last > pos && is_blank(line[last - 1])) {
    --last;
  }
  std::string value(line.substr(pos, last - pos));
  pos = end;
  return value;
}

// Reads one value of the kind at pos; nothing when it is too large.
std::optional<InputValue> scan_value(std::string_view line,
                                     std::size_t& pos,
                                     InputKind kind) {
  if (kind == InputKind::TEXT) {
    return scan_text(line, pos);
  }
  const ScanResult scanned = scan_number(line, pos);
  if (scanned.status == ScanResult::Status::OVERFLOW) {
    return std::nullopt;
  }
  // With no digits the scan gives 0, so an empty entry counts as 0, while "X" stays unread and the
  // caller answers REDO.
  pos = scanned.end;
  if (kind == InputKind::WHOLE) {
    // Too large a whole number is refused here, not a fatal error.
    const auto whole = round_whole_checked(scanned.value);
    if (!whole) {
      return std::nullopt;
    }
    return *whole;
  }
  const FloatResult single = to_single(scanned);
  if (single.overflow) {
    return std::nullopt;
  }
  return single.value;
}

}  // namespace

ScanVerdict scan_values(std::string_view line,
                        const std::vector<InputKind>& kinds,
                        std::vector<InputValue>& values) {
  values.clear();
  values.reserve(kinds.size());
  std::size_t pos = 0;
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    pos = skip_blanks(line, pos);
    auto value = scan_value(line, pos, kinds[k]);
    if (!value) {
      // Values read before a refusal stay in the vector until the next call clears it.
      return ScanVerdict::OVERFLOW;
    }
    values.push_back(std::move(*value));
    pos = skip_blanks(line, pos);
    if (k + 1 == kinds.size()) {
      if (pos != line.size()) {
        return ScanVerdict::REDO;
      }
    } else {
      if (pos >= line.size() || line[pos] != ',') {
        return ScanVerdict::REDO;
      }
      ++pos;
    }
  }
  return ScanVerdict::ACCEPTED;
}

}  // namespace console
