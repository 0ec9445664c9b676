#pragma once

#include <string>
#include <string_view>
#include <vector>

// What `--join` shows beside or below the game's screen when the terminal
// has room: the room's state and its chat. Nothing here is part of the
// game's own screen.
namespace terminal {

struct PanelState {
  int seat = 0;  // 0 when watching
  int players = 0;
  int turn = 0;  // 0: nobody's
  int away = 0;  // bit s-1: seat s has nobody at it
  int computers = 0;
  bool ended = false;
  std::vector<std::string> names;  // UTF-8, seat 1 first, once known
  bool connected = false;
  std::string trouble;  // why the last try failed, while the link is down
  std::string notice;   // the room's line, or why the link is down
  struct Said {
    std::string who;   // empty: the server's word to this terminal
    std::string text;  // UTF-8, as the server cleaned it
  };
  std::vector<Said> chat;  // oldest first
  bool chat_open = true;
  bool typing = false;
  std::u32string draft;  // the line being typed
};

// A seat by its player's name once known, else by its number.
std::string seat_name(const PanelState& state, int seat);

// `lines` rows of at most `columns` glyphs, each one cell wide: the room's
// state on top, then the newest chat lines that fit, word-wrapped, and the
// line being typed.
std::vector<std::u32string> panel_text(const PanelState& state,
                                       int lines,
                                       int columns);

// Text as the panel may show it: each character one cell wide (any other
// width is a '?', a character of none is left out).
std::u32string one_cell_each(std::string_view utf8);

}  // namespace terminal
