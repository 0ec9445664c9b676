// novaroute-join: plays a seat of a room on a game server, or watches it,
// in this terminal. `novaroute --join URL` runs it; a program of its own so
// that local play never loads the network code.

#include <poll.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/cp437.hpp"
#include "console/keys.hpp"
#include "console/utf8.hpp"
#include "rules/strategy/levels.hpp"
#include "server/chat.hpp"
#include "server/client.hpp"
#include "terminal/curses_platform.hpp"
#include "terminal/side_panel.hpp"

namespace {

constexpr console::Key CTRL_C = console::char_key(3);
constexpr console::Key BACKSPACE = console::char_key(8);
constexpr console::Key TAB = console::char_key(9);
constexpr console::Key ENTER = console::char_key(13);
constexpr console::Key ESC = console::char_key(27);
constexpr console::Key DEL = console::char_key(127);
// Chat lines kept for the panel, more than any terminal shows.
constexpr std::size_t KEPT_CHAT = 200;

constexpr const char* USAGE =
    "usage: novaroute-join URL\n"
    "       novaroute-join CODE@HOST[:PORT]\n"
    "\n"
    "Plays a seat of a room on a game server (novaroute-server), or watches\n"
    "it, by the link the server gave: http://HOST/room/ID/seat/N#TOKEN or\n"
    "http://HOST/room/ID/watch (https:// as well), or by a seat's code and\n"
    "the server that gave it. Ctrl-C leaves the room.\n"
    "`novaroute --join URL` runs this.\n";

// The room's state goes in the terminal's title, outside the game's
// screen: whose turn it is, who is away and what the server says.
std::string title_of(const terminal::PanelState& room,
                     const server::ClientNews& news,
                     const std::string& notice) {
  if (!news.connected) {
    if (news.trouble.empty()) {
      return "NOVAROUTE: connecting to the room";
    }
    return "NOVAROUTE: " + news.trouble + "; next try in " +
           std::to_string((news.retry_ms + 999) / 1000) + " s";
  }
  std::string title = "NOVAROUTE: ";
  if (room.seat == 0) {
    title += "watching";
  } else {
    title += "seat " + std::to_string(room.seat);
    const auto at = static_cast<std::size_t>(room.seat - 1);
    if (at < room.names.size() && !room.names[at].empty()) {
      title += " (" + room.names[at] + ")";
    }
  }
  if (room.ended) {
    title += ", the game has ended";
  } else if (room.turn > 0 && room.turn == room.seat) {
    title += ", your turn";
  } else if (room.turn > 0) {
    title += ", " + terminal::seat_name(room, room.turn) + "'s turn";
  }
  for (int seat = 1; seat <= room.players; ++seat) {
    if ((room.away & (1 << (seat - 1))) != 0) {
      title += ", " + terminal::seat_name(room, seat) + " away";
    }
  }
  if (!notice.empty()) {
    title += ". " + notice;
  }
  return title;
}

std::string where(const server::Link& link) {
  const bool usual = link.port == (link.tls ? "443" : "80");
  return link.host + (usual ? "" : ":" + link.port);
}

// Until the room first answers, plain lines: where it connects, why a try
// failed and when the next is; never a blank screen. The news that came
// with the room's first answer, or nullopt when the link was refused for
// good (said on standard error).
std::optional<server::ClientNews> reach(server::RoomClient& client) {
  std::printf("novaroute: connecting to %s…\n", where(client.link()).c_str());
  std::fflush(stdout);
  std::string said;
  for (;;) {
    pollfd fd{client.news_fd(), POLLIN, 0};
    poll(&fd, 1, -1);
    server::ClientNews news = client.take_news();
    if (!news.error.empty()) {
      std::fprintf(stderr, "novaroute: the server refused the link: %s\n",
                   news.error.c_str());
      return std::nullopt;
    }
    if (news.connected) {
      return news;
    }
    if (!news.trouble.empty()) {
      char line[512];
      std::snprintf(line, sizeof line, "novaroute: %s; trying again in %.1f s",
                    news.trouble.c_str(), news.retry_ms / 1000.0);
      if (said != line) {
        said = line;
        std::printf("%s\n", line);
        std::fflush(stdout);
      }
    }
  }
}

// The character a key types into a line of chat, if any.
std::optional<char32_t> typed_char(console::Key key) {
  const auto value = static_cast<std::uint16_t>(key);
  if (console::is_char(key)) {
    const std::uint8_t code = console::char_code(key);
    if (code >= 0x20 && code != 0x7f) {
      return console::CP437_TO_UNICODE[code];
    }
    return std::nullopt;
  }
  if (value >= console::TYPED_GLYPH_BASE &&
      value < console::TYPED_GLYPH_BASE + 256) {
    return console::CP437_TO_UNICODE[value - console::TYPED_GLYPH_BASE];
  }
  return std::nullopt;
}

// The host's "/give N LEVEL": a seat and a level (0 easy, 1 normal, 2
// hard; normal when left out), or nothing for another line.
std::optional<std::pair<int, int>> give_line(std::string_view line) {
  constexpr std::string_view GIVE = "/give ";
  if (!line.starts_with(GIVE) || line.size() < GIVE.size() + 1) {
    return std::nullopt;
  }
  const char seat = line[GIVE.size()];
  std::string_view rest = line.substr(GIVE.size() + 1);
  while (rest.starts_with(' ')) {
    rest.remove_prefix(1);
  }
  const auto level = rest.empty() ? std::optional(strategy::Level::NORMAL)
                                  : strategy::level_named(rest);
  if (seat < '1' || seat > '0' + server::MAX_SEATS || !level) {
    return std::nullopt;
  }
  return std::pair{seat - '0', static_cast<int>(*level)};
}

// A key while a line of chat is typed: it edits the line, sends it
// (Enter) or leaves it (Esc, Tab). The host's /off and /on turn the chat
// off and on, and /give N LEVEL gives an away seat to a computer.
void chat_key(console::Key key,
              terminal::PanelState& room,
              server::RoomClient& client) {
  if (key == ENTER) {
    std::string line;
    for (const char32_t c : room.draft) {
      console::append_utf8(line, c);
    }
    if (room.seat == 1 && (line == "/off" || line == "/on")) {
      client.switch_chat(line == "/on");
    } else if (room.seat == 1 && line.starts_with("/give")) {
      if (const auto give = give_line(line)) {
        client.give(give->first, give->second);
      } else {
        room.chat.push_back({"",
                             "Say /give and a seat, then easy, normal "
                             "or hard: /give 2 hard."});
      }
    } else if (!line.empty() && room.chat_open) {
      client.say(line);
      if (!room.connected) {
        room.chat.push_back(
            {"", "Not connected: that line goes when the link is back."});
      }
    } else if (!line.empty()) {
      room.chat.push_back({"", "The host has turned the chat off."});
    }
    room.draft.clear();
    room.typing = false;
  } else if (key == ESC || key == TAB) {
    room.typing = false;
  } else if (key == BACKSPACE || key == DEL) {
    if (!room.draft.empty()) {
      room.draft.pop_back();
    }
  } else if (const auto c = typed_char(key);
             c && room.draft.size() < server::CHAT_CHARS) {
    room.draft.push_back(*c);
  }
}

int join_room(const server::Link& link) {
  server::RoomClient client(link);
  std::optional<server::ClientNews> first = reach(client);
  if (!first) {
    return 1;
  }
  std::string error;
  {
    terminal::CursesPlatform platform;
    terminal::PanelState room;
    room.seat = link.seat;
    std::string notice;
    std::string title;
    platform.set_panel([&room](int lines, int columns) {
      return terminal::panel_text(room, lines, columns);
    });
    for (;;) {
      const bool opening = first.has_value();
      server::ClientNews news =
          opening ? std::move(*first) : client.take_news();
      first.reset();
      news.frame = news.frame || opening;
      bool panel_changed =
          room.connected != news.connected || room.trouble != news.trouble;
      room.connected = news.connected;
      room.trouble = news.trouble;
      if (news.frame) {
        const server::FrameState state = client.screen();
        platform.present({state.screen, state.cursor, state.border});
      }
      if (news.status) {
        // The bell when this seat's turn starts, as a player looking away
        // from the terminal hears it.
        const bool mine = news.status->turn == link.seat && link.seat > 0 &&
                          !news.status->ended;
        if (mine && room.turn != link.seat) {
          platform.beep();
        }
        room.players = news.status->players;
        room.turn = news.status->turn;
        room.away = news.status->away;
        room.computers = news.status->computers;
        room.ended = news.status->ended;
        panel_changed = true;
      }
      if (news.notice) {
        notice = *news.notice;
        room.notice = notice;
        panel_changed = true;
      }
      if (news.names) {
        room.names = *news.names;
        panel_changed = true;
      }
      if (news.chat_open) {
        room.chat_open = *news.chat_open;
        panel_changed = true;
      }
      if (news.chat_again) {
        room.chat.clear();
      }
      if (!news.give_refused.empty()) {
        room.chat.push_back(
            {"", "The seat was not given: " + news.give_refused + "."});
        panel_changed = true;
      }
      for (const server::ChatLine& line : news.chat) {
        room.chat.push_back(
            {line.seat == server::SERVER_SPEAKER ? "" : line.name, line.text});
        panel_changed = true;
      }
      if (room.chat.size() > KEPT_CHAT) {
        room.chat.erase(
            room.chat.begin(),
            room.chat.end() - static_cast<std::ptrdiff_t>(KEPT_CHAT));
      }
      // A key dropped as not this seat's: the terminal's only signal
      // inside the screen is the beep.
      // So does a key typed while the link was down that the room no
      // longer waited for.
      for (int k = 0; k < news.beeps + news.late_refused +
                              static_cast<int>(news.refused.size());
           ++k) {
        platform.beep();
      }
      if (!news.error.empty()) {
        error = news.error;
        break;
      }
      if (const std::string now = title_of(room, news, notice); now != title) {
        title = now;
        platform.set_title(title);
      }
      if (panel_changed) {
        platform.refresh_panel();
      }
      // Asleep until a key or news from the room.
      std::vector<console::Key> keys;
      bool quit = false;
      for (auto key = platform.wait_key_or(client.news_fd()); key;
           key = platform.poll_key()) {
        // Ctrl-C leaves this terminal; the room goes on without it.
        if (*key == CTRL_C) {
          quit = true;
          break;
        }
        // Tab opens a line of chat where the panel shows; otherwise it is
        // the game's, as every key is. A terminal made too small for the
        // panel leaves the line.
        room.typing = room.typing && platform.panel_shown();
        if (room.typing) {
          chat_key(*key, room, client);
          platform.refresh_panel();
        } else if (*key == TAB && platform.panel_shown() &&
                   (room.chat_open || room.seat == 1)) {
          room.typing = true;
          platform.refresh_panel();
        } else {
          keys.push_back(*key);
        }
      }
      if (quit) {
        break;
      }
      if (!keys.empty() && link.seat > 0) {
        client.send_keys(keys);
      }
    }
    platform.set_title("");
  }
  if (!error.empty()) {
    std::fprintf(stderr, "novaroute: the server refused the link: %s\n",
                 error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view first = argc > 1 ? argv[1] : "";
  if (argc == 2 && (first == "--help" || first == "-h")) {
    std::fputs(USAGE, stdout);
    return 0;
  }
  auto link = argc == 2 ? server::parse_link(first) : std::nullopt;
  const auto code =
      argc == 2 && !link ? server::parse_code_at(first) : std::nullopt;
  if (!link && !code) {
    std::fprintf(stderr,
                 "novaroute: --join wants a seat or watch link as the server "
                 "gave it (http://HOST/room/ID/seat/N#TOKEN or "
                 "http://HOST/room/ID/watch), or a seat's code and its server "
                 "(CODE@HOST[:PORT])\n");
    return 2;
  }
  if (code) {
    std::printf("novaroute: looking up the code at %s:%s…\n",
                code->host.c_str(), code->port.c_str());
    std::fflush(stdout);
    server::CodeFound found = server::find_code(*code);
    if (!found.link) {
      std::fprintf(stderr, "novaroute: %s\n", found.why.c_str());
      return 1;
    }
    link = std::move(found.link);
  }
  std::setlocale(LC_ALL, "");
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    std::fprintf(stderr, "novaroute: needs a terminal to play in\n");
    return 1;
  }
  try {
    return join_room(*link);
  } catch (const terminal::Interrupted& interrupted) {
    // The terminal is back by now: end as the signal itself would have.
    std::signal(interrupted.signal(), SIG_DFL);
    std::raise(interrupted.signal());
    return 128 + interrupted.signal();
  } catch (const std::exception& caught) {
    std::fprintf(stderr, "novaroute: %s\n", caught.what());
    return 1;
  }
}
