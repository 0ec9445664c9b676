/*
 * Turns the room's state into the rows of text shown in the side panel. panel_text wraps the state
 * lines into a top block and the hint or draft into a bottom block, then gives the rows between
 * them to the newest chat. UTF-8 text passes through one_cell_each before it is wrapped, so that a
 * count of characters is also a count of columns. The functions share no state: each call builds
 * its rows afresh from the PanelState it is given.
 */
#include "terminal/side_panel.hpp"

#include <algorithm>
#include <cwchar>

namespace terminal {
namespace {

// The lead byte tells how many bytes follow, and the mask keeps its payload bits: for C3 A9,
// `more` is 1, C3 & 1F is 3, and 3 << 6 | 29 gives E9, an e with an acute accent.
std::u32string decode(std::string_view utf8) {
  std::u32string out;
  for (std::size_t at = 0; at < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    const int more = lead < 0x80 ? 0 : lead >= 0xf0 ? 3 : lead >= 0xe0 ? 2 : 1;
    char32_t code = more == 0 ? lead : lead & (0x3f >> more);
    ++at;
    // The second test ends the loop at the end of the text, so a character cut short there does
    // not read past it.
    for (int k = 0; k < more && at < utf8.size(); ++k, ++at) {
      code = code << 6 | (static_cast<unsigned char>(utf8[at]) & 0x3f);
    }
    out.push_back(code);
  }
  return out;
}

// Words onto lines of `columns`; a word longer than that goes in pieces.
void wrap(const std::u32string& text,
          std::size_t columns,
          std::vector<std::u32string>& out) {
  std::u32string line;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(U' ', start);
    if (end == std::u32string::npos) {
      end = text.size();
    }
    std::u32string word = text.substr(start, end - start);
    start = end + 1;
    while (!word.empty()) {
      // One column goes to the space before the word: with 10 columns and 5 in use, 4 are left.
      // The min keeps the unsigned subtraction from wrapping round when the line is already full.
      const std::size_t room =
          line.empty() ? columns : columns - std::min(columns, line.size() + 1);
      if (word.size() <= room) {
        line += (line.empty() ? U"" : U" ") + word;
        word.clear();
      } else if (line.empty()) {
        // Each pass must shorten the word or the loop would not end, so `columns` has to be at
        // least 1.
        out.push_back(word.substr(0, columns));
        word.erase(0, columns);
      } else {
        // The word is kept and tried again on the empty line, where it either fits or is cut in
        // pieces.
        out.push_back(line);
        line.clear();
      }
    }
  }
  // An empty text still gives one blank line.
  if (!line.empty() || out.empty()) {
    out.push_back(line);
  }
}

std::string away_text(const PanelState& state) {
  std::string away;
  for (int seat = 1; seat <= state.players; ++seat) {
    // Seat 1 is bit 1, seat 2 is 2 and seat 3 is 4, in `away` and `computers` alike.
    const int bit = 1 << (seat - 1);
    if ((state.away & bit) != 0) {
      // A person's seat the host gave to a computer until they are back.
      const bool given = (state.computers & bit) != 0;
      away += (away.empty() ? "" : ", ") + seat_name(state, seat) +
              (given ? " (a computer plays it)" : "");
    }
  }
  return away.empty() ? "" : away + " away";
}

}  // namespace

std::string seat_name(const PanelState& state, int seat) {
  const auto at = static_cast<std::size_t>(seat - 1);
  // The seat is tested first, because seat 0 would turn into a huge index.
  if (seat >= 1 && at < state.names.size() && !state.names[at].empty()) {
    return state.names[at];
  }
  return "seat " + std::to_string(seat);
}

std::u32string one_cell_each(std::string_view utf8) {
  std::u32string out;
  for (const char32_t code : decode(utf8)) {
    // wcwidth answers by the current locale. Control characters skip it and count as -1, so even a
    // NUL becomes '?' and is not dropped as having no width.
    const int width = code < 0x20 ? -1 : ::wcwidth(static_cast<wchar_t>(code));
    if (width == 1) {
      out.push_back(code);
    } else if (width != 0) {
      out.push_back(U'?');
    }
  }
  return out;
}

std::vector<std::u32string> panel_text(const PanelState& state,
                                       int lines,
                                       int columns) {
  // At least 1, which wrap needs to finish.
  const auto width = static_cast<std::size_t>(std::max(columns, 1));
  std::vector<std::u32string> top;
  const auto add = [&top, width](std::string_view text) {
    wrap(one_cell_each(text), width, top);
  };
  add(state.seat > 0 ? "NOVAROUTE room, you are " + seat_name(state, state.seat)
                     : std::string("NOVAROUTE room, watching"));
  if (!state.connected) {
    add("Link: connecting to the room...");
    if (!state.trouble.empty()) {
      add(state.trouble);
    }
  } else {
    add("Link: connected");
    if (state.ended) {
      add("The game has ended.");
    } else if (state.turn > 0 && state.turn == state.seat &&
               (state.computers & (1 << (state.seat - 1))) == 0) {
      add("Your turn.");
    } else if (state.turn > 0) {
      // Also reached for the viewer's own seat while a computer plays it, so the panel does not
      // ask them to move.
      const bool computer = (state.computers & (1 << (state.turn - 1))) != 0;
      add(seat_name(state, state.turn) + (computer ? " (computer)" : "") +
          "'s turn.");
    }
    if (const std::string away = away_text(state); !away.empty()) {
      add(away);
      // Only seat 1 gets the hint, and only when some other empty seat has no computer yet: away 6
      // with computers 2 leaves 4, which is seat 3.
      if (state.seat == 1 && !state.ended &&
          (state.away & ~state.computers & ~1) != 0) {
        add("Tab, /give N hard: a computer plays seat N until they are back.");
      }
    }
    if (state.seat > 0 && (state.computers & (1 << (state.seat - 1))) != 0 &&
        !state.ended) {
      add("A computer answers for you until your next prompt.");
    }
  }
  if (!state.notice.empty()) {
    add(state.notice);
  }
  top.emplace_back();

  std::vector<std::u32string> bottom;
  if (!state.chat_open) {
    wrap(one_cell_each(state.seat == 1
                           ? "Chat is off. Tab, /on and Enter turns it on."
                           : "The host has turned the chat off."),
         width, bottom);
  } else if (state.typing) {
    wrap(U"> " + state.draft + U"_", width, bottom);
  } else {
    wrap(one_cell_each(state.seat == 1 ? "Tab to talk; /off turns the chat off."
                                       : "Tab to talk."),
         width, bottom);
  }

  const auto total = static_cast<std::size_t>(std::max(lines, 0));
  std::vector<std::u32string> out(
      top.begin(),
      top.begin() + static_cast<std::ptrdiff_t>(std::min(top.size(), total)));
  // The newest lines of chat that fit between the two, oldest at the top.
  const std::size_t room = total - std::min(total, out.size() + bottom.size());
  std::vector<std::u32string> said;
  for (auto it = state.chat.rbegin();
       it != state.chat.rend() && said.size() < room; ++it) {
    std::vector<std::u32string> wrapped;
    wrap(one_cell_each(it->who.empty() ? "* " + it->text
                                       : it->who + ": " + it->text),
         width, wrapped);
    // Messages are walked from the newest back, so each goes in front of those already taken.
    said.insert(said.begin(), wrapped.begin(), wrapped.end());
  }
  // The last message taken may overshoot. With room for 3 rows, 2 filled and a message of 3, the 2
  // oldest rows go.
  if (said.size() > room) {
    said.erase(said.begin(),
               said.begin() + static_cast<std::ptrdiff_t>(said.size() - room));
  }
  out.insert(out.end(), said.begin(), said.end());
  // Blank rows push the bottom block to the panel's end: of 10 rows with 1 for the bottom, the
  // rest is filled up to 9. When the top block leaves too little room, the final resize cuts the
  // bottom block instead.
  out.resize(std::max(out.size(), total - std::min(total, bottom.size())));
  out.insert(out.end(), bottom.begin(), bottom.end());
  out.resize(total);
  return out;
}

}  // namespace terminal
