#include "join.hpp"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/keys.hpp"
#include "server/client.hpp"
#include "terminal/curses_platform.hpp"

namespace {

constexpr console::Key CTRL_C = console::char_key(3);
// How often the screen and the keyboard are looked at.
constexpr int TICK_MS = 10;

// The room's state goes in the terminal's title, outside the game's
// screen: whose turn it is and who is away.
std::string title_of(const server::Status& status, bool connected) {
  if (!connected) {
    return "NOVAROUTE: connecting to the room";
  }
  std::string title = "NOVAROUTE: ";
  title += status.seat > 0 ? "seat " + std::to_string(status.seat) : "watching";
  if (status.ended) {
    title += ", the game has ended";
  } else if (status.turn > 0 && status.turn == status.seat) {
    title += ", your turn";
  } else if (status.turn > 0) {
    title += ", seat " + std::to_string(status.turn) + "'s turn";
  }
  for (int seat = 1; seat <= status.players; ++seat) {
    if ((status.away & (1 << (seat - 1))) != 0) {
      title += ", seat " + std::to_string(seat) + " away";
    }
  }
  return title;
}

void set_title(const std::string& title) {
  const std::string sequence = "\033]2;" + title + "\033\\";
  if (write(STDOUT_FILENO, sequence.data(), sequence.size()) < 0) {
    return;  // a title is a nicety
  }
}

}  // namespace

int join_room(std::string_view url) {
  const auto link = server::parse_link(url);
  if (!link) {
    std::fprintf(stderr,
                 "novaroute: --join wants a seat or watch link as the server "
                 "gave it (http://HOST/room/ID/seat/N#TOKEN or "
                 "http://HOST/room/ID/watch)\n");
    return 2;
  }
  server::RoomClient client(*link);
  std::string error;
  {
    terminal::CursesPlatform platform;
    server::Status status;
    bool connected = false;
    std::string title;
    for (;;) {
      server::ClientNews news = client.take_news();
      if (news.frame) {
        const server::FrameState state = client.screen();
        platform.present({state.screen, state.cursor, state.border});
      }
      if (news.status) {
        status = *news.status;
      }
      connected = news.connected;
      // A key dropped as not this seat's: the terminal's only signal
      // inside the screen is the beep.
      for (int k = 0; k < news.beeps + static_cast<int>(news.refused.size());
           ++k) {
        platform.beep();
      }
      if (!news.error.empty()) {
        error = news.error;
        break;
      }
      if (const std::string now = title_of(status, connected); now != title) {
        title = now;
        set_title(title);
      }
      std::vector<console::Key> keys;
      bool quit = false;
      while (const auto key = platform.poll_key()) {
        // Ctrl-C leaves this terminal; the room goes on without it.
        if (*key == CTRL_C) {
          quit = true;
          break;
        }
        keys.push_back(*key);
      }
      if (quit) {
        break;
      }
      if (!keys.empty() && link->seat > 0) {
        client.send_keys(keys);
      }
      platform.sleep_ms(TICK_MS);
    }
    set_title("");
  }
  if (!error.empty()) {
    std::fprintf(stderr, "novaroute: the server refused the link: %s\n",
                 error.c_str());
    return 1;
  }
  return 0;
}
