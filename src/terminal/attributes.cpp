/*
 * Turns the step from one cell style to the next into the bytes to send. change_attributes
 * compares the tracked state with the wanted style, collects the terminal's strings for the
 * differences and updates that state as it goes. Resets come before settings, because a reset also
 * undoes what later steps must then send again. joined_attributes finally packs the collected
 * strings into one sequence where their form allows it.
 */
#include "terminal/attributes.hpp"

namespace terminal {
namespace {

// The length of the character-set selection at `at`, which sgr0 may carry
// along with its SGR; 0 where there is none.
std::size_t charset_length(const std::string& text, std::size_t at) {
  if (text[at] == '\x0e' || text[at] == '\x0f') {
    return 1;
  }
  if (text[at] == '\x1b' && at + 2 < text.size() &&
      (text[at + 1] == '(' || text[at + 1] == ')')) {
    return 3;
  }
  return 0;
}

}  // namespace

Attributes Attributes::off() {
  return {true, unknown_colours()};
}

bool Attributes::are(const CellStyle& wanted) const {
  // The tracked style keeps hidden false, so a hidden cell would otherwise never match.
  CellStyle drawn = wanted;
  drawn.hidden = false;
  return known && style == drawn;
}

std::string change_attributes(const TerminalCodes& codes,
                              Attributes& now,
                              const CellStyle& wanted) {
  if (now.are(wanted)) {
    return {};
  }
  CellStyle& set = now.style;
  std::vector<std::string> parts;
  // Bold, blink and reverse go off only all together: from bold and blink to blink alone, this
  // sends the reset and blink is set again below.
  if (!now.known || (set.bold && !wanted.bold) ||
      (set.blink && !wanted.blink) || (set.reverse && !wanted.reverse)) {
    parts.push_back(codes.attributes_off);
    now = Attributes::off();
  }
  // This resets both colours, so a wanted one is sent again below even if it was already set.
  // After attributes_off the colours are unknown (-2), which also counts as differing from -1.
  if ((wanted.foreground < 0 && set.foreground != -1) ||
      (wanted.background < 0 && set.background != -1)) {
    parts.push_back(codes.original_colours);
    set.foreground = -1;
    set.background = -1;
  }
  if (wanted.foreground >= 0 && wanted.foreground != set.foreground) {
    parts.push_back(with_parameter(codes.foreground, wanted.foreground));
    set.foreground = wanted.foreground;
  }
  if (wanted.background >= 0 && wanted.background != set.background) {
    parts.push_back(with_parameter(codes.background, wanted.background));
    set.background = wanted.background;
  }
  if (wanted.bold && !set.bold) {
    parts.push_back(codes.bold);
    set.bold = true;
  }
  if (wanted.blink && !set.blink) {
    parts.push_back(codes.blink);
    set.blink = true;
  }
  if (wanted.reverse && !set.reverse) {
    parts.push_back(codes.reverse);
    set.reverse = true;
  }
  return joined_attributes(parts);
}

std::string joined_attributes(const std::vector<std::string>& parts) {
  std::string plain;
  std::string charsets;
  std::string parameters;
  int sequences = 0;
  bool joinable = true;
  for (const std::string& part : parts) {
    plain += part;
    for (std::size_t at = 0; joinable && at < part.size();) {
      if (const std::size_t length = charset_length(part, at); length > 0) {
        charsets += part.substr(at, length);
        at += length;
        continue;
      }
      if (part.compare(at, 2, "\x1b[") != 0) {
        joinable = false;
        break;
      }
      // Anything but digits and semicolons before the m, as in "\e[?25h", makes the whole list
      // unjoinable.
      const std::size_t end = part.find_first_not_of("0123456789;", at + 2);
      if (end == std::string::npos || part[end] != 'm') {
        joinable = false;
        break;
      }
      const std::string these = part.substr(at + 2, end - at - 2);
      parameters +=
          (sequences++ > 0 ? ";" : "") + (these.empty() ? "0" : these);
      at = end + 1;
    }
  }
  // A single sequence gains nothing from joining, and an unjoinable list goes out unchanged in its
  // order.
  if (!joinable || sequences < 2) {
    return plain;
  }
  return "\x1b[" + parameters + "m" + charsets;
}

}  // namespace terminal
