/*
 * Cleans chat text, limits how fast a client may talk, and turns a room's chat into file lines and
 * back. Cleaning decodes the text one code point at a time, drops what is malformed or acts on the
 * display, and encodes the rest again. Reading a file sends names and texts through that same
 * cleaning and adds the lines in order, so the room ends with its newest lines and the last switch
 * written.
 */
#include "server/chat.hpp"

#include <algorithm>
#include <cmath>

#include "console/utf8.hpp"

namespace server {
namespace {

// The next code point of UTF-8 at `at`, or nullopt for a byte that starts
// no valid, shortest form (it is skipped alone).
std::optional<char32_t> next_code_point(std::string_view text,
                                        std::size_t& at) {
  // `at` moves past the lead byte before anything is checked, and further only on success. A
  // broken sequence thus costs one byte, and the caller tries again at the next.
  const auto lead = static_cast<unsigned char>(text[at++]);
  if (lead < 0x80) {
    return lead;
  }
  int more = 0;
  char32_t code = 0;
  char32_t least = 0;
  if ((lead & 0xe0) == 0xc0) {
    more = 1;
    code = lead & 0x1f;
    least = 0x80;
  } else if ((lead & 0xf0) == 0xe0) {
    more = 2;
    code = lead & 0x0f;
    least = 0x800;
  } else if ((lead & 0xf8) == 0xf0) {
    more = 3;
    code = lead & 0x07;
    least = 0x10000;
  } else {
    return std::nullopt;
  }
  std::size_t end = at;
  for (int k = 0; k < more; ++k, ++end) {
    if (end >= text.size() ||
        (static_cast<unsigned char>(text[end]) & 0xc0) != 0x80) {
      return std::nullopt;
    }
    code = code << 6 | (static_cast<unsigned char>(text[end]) & 0x3f);
  }
  // Refuses overlong forms, surrogates and values past Unicode's end. The bytes C0 AF, for
  // example, decode to 0x2F, which is below the 0x80 a two-byte form must reach.
  if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
    return std::nullopt;
  }
  at = end;
  return code;
}

// Characters that act instead of showing: the C0 and C1 controls, DEL, the
// line and paragraph separators, and every mark or override of the text's
// direction, which could turn the rest of a page's line around.
bool acts(char32_t code) {
  return code < 0x20 || (code >= 0x7f && code <= 0x9f) || code == 0x061c ||
         code == 0x200e || code == 0x200f ||
         (code >= 0x2028 && code <= 0x202e) ||
         (code >= 0x2066 && code <= 0x2069) || code == 0xfeff ||
         (code >= 0xfff9 && code <= 0xfffb);
}

}  // namespace

std::string clean_chat(std::string_view text) {
  std::string out;
  std::size_t count = 0;
  bool space = false;
  for (std::size_t at = 0; at < text.size() && count < CHAT_CHARS;) {
    const auto code = next_code_point(text, at);
    if (!code || acts(*code)) {
      continue;
    }
    if (*code == ' ') {
      // A space is only remembered here and written before the next character that shows, so
      // spaces at the start or end of the text are not copied and a run counts once.
      space = !out.empty();
      continue;
    }
    if (space) {
      out += ' ';
      ++count;
      space = false;
      if (count == CHAT_CHARS) {
        break;
      }
    }
    console::append_utf8(out, *code);
    ++count;
  }
  return out;
}

// Allowance grows by one line in 3 seconds, up to 5, and a refusal keeps the fraction earned.
// After five lines at once a sixth is told to wait 3 seconds; asked again 1.5 seconds later it has
// 0.5 of a line and is told 2, rounded up.
bool ChatRate::take(Clock::time_point now, int* wait) {
  if (filled_) {
    lines_ = std::min(
        BURST, lines_ + std::chrono::duration<double>(now - *filled_).count() /
                            SECONDS_EACH);
  }
  filled_ = now;
  if (lines_ >= 1.0) {
    lines_ -= 1.0;
    return true;
  }
  if (wait != nullptr) {
    *wait = static_cast<int>(std::ceil((1.0 - lines_) * SECONDS_EACH));
  }
  return false;
}

void ChatRoom::add(ChatLine line) {
  lines.push_back(std::move(line));
  if (lines.size() > KEPT) {
    lines.pop_front();
  }
}

std::string chat_file_line(const ChatLine& line) {
  std::string name = line.name;
  // A tab in the name would shift the fields when the line is read back.
  std::replace(name.begin(), name.end(), '\t', ' ');
  return "C\t" + std::to_string(line.seat) + '\t' + name + '\t' + line.text +
         '\n';
}

std::string chat_file_switch(bool open) {
  return open ? "O\t1\n" : "O\t0\n";
}

void read_chat_file(std::string_view text, ChatRoom& room) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      break;  // a line torn by a stop: passed over
    }
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (line == "O\t1" || line == "O\t0") {
      room.open = line.back() == '1';
      continue;
    }
    if (!line.starts_with("C\t")) {
      continue;
    }
    const std::size_t seat_end = line.find('\t', 2);
    // A missing first tab carries npos on, so the one test below catches either tab missing.
    const std::size_t name_end = seat_end == std::string_view::npos
                                     ? seat_end
                                     : line.find('\t', seat_end + 1);
    if (name_end == std::string_view::npos) {
      continue;
    }
    const std::string_view seat = line.substr(2, seat_end - 2);
    if (seat.empty() || seat.size() > 1 || seat[0] < '0' || seat[0] > '4') {
      continue;
    }
    ChatLine kept;
    kept.seat = seat[0] - '0';
    kept.name = clean_chat(line.substr(seat_end + 1, name_end - seat_end - 1));
    kept.text = clean_chat(line.substr(name_end + 1));
    if (!kept.text.empty()) {
      room.add(std::move(kept));
    }
  }
}

}  // namespace server
