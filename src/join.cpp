// novaroute-join: plays a seat of a room on a game server, or watches it,
// in this terminal. `novaroute --join URL` runs it; a program of its own so
// that local play never loads the network code.

#include <poll.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys.hpp"
#include "server/client.hpp"
#include "terminal/curses_platform.hpp"

namespace {

constexpr console::Key CTRL_C = console::char_key(3);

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
std::string title_of(const server::Status& status,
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

int join_room(const server::Link& link) {
  server::RoomClient client(link);
  std::optional<server::ClientNews> first = reach(client);
  if (!first) {
    return 1;
  }
  std::string error;
  {
    terminal::CursesPlatform platform;
    server::Status status;
    std::string notice;
    std::string title;
    for (;;) {
      const bool opening = first.has_value();
      server::ClientNews news =
          opening ? std::move(*first) : client.take_news();
      first.reset();
      news.frame = news.frame || opening;
      if (news.frame) {
        const server::FrameState state = client.screen();
        platform.present({state.screen, state.cursor, state.border});
      }
      if (news.status) {
        status = *news.status;
      }
      if (news.notice) {
        notice = *news.notice;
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
      if (const std::string now = title_of(status, news, notice);
          now != title) {
        title = now;
        platform.set_title(title);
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
        keys.push_back(*key);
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
