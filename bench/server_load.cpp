// The game server under load: the real server in its own process, N rooms
// of one person and one computer seat, each person's seat played through a
// WebSocket of its own from this process, at a person's typing speed.
// Reports the server's memory per idle room and, once every room plays,
// the time from a key sent to the frame that shows it (p50, p99).
//   novaroute_server_load SERVER PAGE_DIR [--rooms N] [--seconds S]
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "server/protocol.hpp"

extern char** environ;

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using Tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A person types about four keys a second.
constexpr auto THINK = 250ms;

long rss_kb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) {
      return std::stol(line.substr(6));
    }
  }
  return -1;
}

struct Room {
  std::string path;
  std::string token;
};

Room make_room(int port) {
  asio::io_context io;
  beast::tcp_stream stream(io);
  stream.connect(Tcp::endpoint(asio::ip::make_address("127.0.0.1"),
                               static_cast<unsigned short>(port)));
  http::request<http::string_body> request(http::verb::post, "/rooms", 11);
  request.set(http::field::host, "127.0.0.1");
  request.body() = R"({"players": 2, "computers": 1})";
  request.prepare_payload();
  http::write(stream, request);
  beast::flat_buffer buffer;
  http::response<http::string_body> response;
  http::read(stream, buffer, response);
  std::smatch found;
  const std::string& body = response.body();
  if (!std::regex_search(body, found,
                         std::regex("(/room/[0-9a-f]+/seat/1)#([0-9a-f]+)"))) {
    std::fprintf(stderr, "no room: %s\n", body.c_str());
    std::exit(1);
  }
  return {found[1].str(), found[2].str()};
}

// One person's seat: it answers whatever its prompt asks, a key at a time,
// and times each key to the frame that answers it.
class Player : public std::enable_shared_from_this<Player> {
 public:
  Player(asio::io_context& io,
         int port,
         Room room,
         std::vector<double>& times,
         std::vector<double>& enter_times)
      : io_(io),
        port_(port),
        room_(std::move(room)),
        ws_(io),
        timer_(io),
        times_(times),
        enter_times_(enter_times),
        random_(std::random_device{}()) {}

  void start() {
    beast::get_lowest_layer(ws_).async_connect(
        Tcp::endpoint(asio::ip::make_address("127.0.0.1"),
                      static_cast<unsigned short>(port_)),
        [self = shared_from_this()](beast::error_code e) {
          if (e) {
            std::fprintf(stderr, "connect: %s\n", e.message().c_str());
            return;
          }
          self->ws_.binary(true);
          self->ws_.async_handshake(
              "127.0.0.1", self->room_.path, [self](beast::error_code error) {
                if (error) {
                  std::fprintf(stderr, "handshake: %s\n",
                               error.message().c_str());
                  return;
                }
                self->hello_ = server::encode_hello(self->room_.token);
                self->ws_.async_write(
                    asio::buffer(self->hello_),
                    [self](beast::error_code, std::size_t) { self->read(); });
              });
        });
  }

  void measure(bool on) { measuring_ = on; }

 private:
  void read() {
    ws_.async_read(
        buffer_, [self = shared_from_this()](beast::error_code e, std::size_t) {
          if (e) {
            return;
          }
          const auto data = self->buffer_.cdata();
          const std::span<const std::uint8_t> bytes(
              static_cast<const std::uint8_t*>(data.data()), data.size());
          self->take(bytes);
          self->buffer_.consume(self->buffer_.size());
          self->read();
        });
  }

  void take(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) {
      return;
    }
    if (bytes[0] == static_cast<std::uint8_t>(server::Tag::STATUS)) {
      if (const auto status = server::decode_status(bytes)) {
        turn_ = status->turn;
      }
    } else if (server::apply_frame(bytes, screen_)) {
      if (sent_) {
        if (measuring_) {
          const double ms =
              std::chrono::duration<double, std::milli>(Clock::now() - *sent_)
                  .count();
          times_.push_back(ms);
          if (sent_enter_) {
            enter_times_.push_back(ms);
          }
        }
        sent_.reset();
      }
    }
    schedule();
  }

  void schedule() {
    if (waiting_ || sent_) {
      return;
    }
    waiting_ = true;
    std::uniform_int_distribution<int> jitter(0, 100);
    timer_.expires_after(THINK + std::chrono::milliseconds(jitter(random_)));
    timer_.async_wait([self = shared_from_this()](beast::error_code e) {
      self->waiting_ = false;
      if (!e) {
        self->act();
      }
    });
  }

  std::string row_text(int row) const {
    std::string text;
    for (int column = 0; column < screen_.screen.width; ++column) {
      text.push_back(static_cast<char>(screen_.screen.cells[row][column].code));
    }
    return text;
  }

  // The answer to the prompt on the cursor's row.
  std::string answer() const {
    const std::string line = row_text(screen_.cursor.row - 1);
    if (line.find("YOUR NAME") != std::string::npos) {
      return "BENCH\r";
    }
    if (line.find("ANOTHER GAME") != std::string::npos) {
      return "YES\r";
    }
    if (line.find("YOUR MOVE") != std::string::npos) {
      // The offered squares blink on the map's rows.
      for (int row = 1; row <= 9; ++row) {
        for (int column = 0; column < 12; ++column) {
          const console::Cell cell =
              screen_.screen.cells[static_cast<std::size_t>(2 * row)]
                                  [static_cast<std::size_t>(4 + 3 * column)];
          if (cell.code == '*') {
            return std::to_string(row) + static_cast<char>('A' + column) + "\r";
          }
        }
      }
    }
    return "\r";
  }

  void act() {
    // Only at its own prompt, while the line editor waits for a key.
    if (turn_ != 1 || !screen_.cursor.visible) {
      typing_.clear();
      return;
    }
    if (typing_.empty()) {
      typing_ = answer();
    }
    const char key = typing_.front();
    typing_.erase(0, 1);
    keys_ = server::encode_keys(std::vector<console::Key>{
        console::char_key(static_cast<std::uint8_t>(key))});
    sent_ = Clock::now();
    sent_enter_ = key == '\r';
    ws_.async_write(
        asio::buffer(keys_),
        [self = shared_from_this()](beast::error_code, std::size_t) {});
  }

  asio::io_context& io_;
  int port_;
  Room room_;
  websocket::stream<beast::tcp_stream> ws_;
  asio::steady_timer timer_;
  std::vector<double>& times_;
  std::vector<double>& enter_times_;  // Enter: an answer taken and synced
  std::minstd_rand random_;
  beast::flat_buffer buffer_;
  server::Bytes hello_;
  server::Bytes keys_;
  server::FrameState screen_;
  int turn_ = 0;
  std::string typing_;
  std::optional<Clock::time_point> sent_;
  bool sent_enter_ = false;
  bool waiting_ = false;
  bool measuring_ = false;
};

double percentile(std::vector<double> values, double p) {
  if (values.empty()) {
    return 0.0;
  }
  std::sort(values.begin(), values.end());
  const auto at =
      static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
  return values[at];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: %s SERVER PAGE_DIR [--rooms N] [--seconds S]\n",
                 argv[0]);
    return 2;
  }
  int rooms = 1000;
  int seconds = 30;
  for (int i = 3; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    (name == "--rooms" ? rooms : seconds) = std::stoi(argv[i + 1]);
  }
  const auto data = std::filesystem::temp_directory_path() /
                    ("novaroute-load-" + std::to_string(getpid()));
  std::filesystem::remove_all(data);

  int out[2];
  if (pipe(out) != 0) {
    return 1;
  }
  std::vector<std::string> args = {
      argv[1], "--listen", "127.0.0.1:0", "--data", data.string(), "--page",
      argv[2], "--max-rooms", std::to_string(rooms + 10),
      // one address makes every room, as fast as it can
      "--rooms-per-minute", "1000000", "--rooms-per-second", "1000000"};
  std::vector<char*> argv_server;
  for (auto& arg : args) {
    argv_server.push_back(arg.data());
  }
  argv_server.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv_server[0], &actions, nullptr, argv_server.data(),
                  environ) != 0) {
    std::perror("posix_spawn");
    return 1;
  }
  close(out[1]);
  std::FILE* lines = fdopen(out[0], "r");
  char line[256] = {};
  if (std::fgets(line, sizeof line, lines) == nullptr) {
    return 1;
  }
  const int port = std::stoi(std::strrchr(line, ':') + 1);

  // One room first, so that what any room needs once (the libraries'
  // pages, the allocator's arenas) is in the base.
  std::vector<Room> made = {make_room(port)};
  std::this_thread::sleep_for(500ms);
  const long base = rss_kb(pid);
  for (int k = 1; k < rooms; ++k) {
    made.push_back(make_room(port));
  }
  // Idle: every room's game waits at its first name prompt, nobody there.
  std::this_thread::sleep_for(2s);
  const long idle = rss_kb(pid);

  asio::io_context io;
  std::vector<double> times;
  std::vector<double> enter_times;
  std::vector<std::shared_ptr<Player>> players;
  for (const Room& room : made) {
    players.push_back(
        std::make_shared<Player>(io, port, room, times, enter_times));
    players.back()->start();
  }
  // A few seconds to get every room going, then the measured stretch.
  asio::steady_timer warm(io);
  warm.expires_after(5s);
  warm.async_wait([&players](beast::error_code) {
    for (auto& player : players) {
      player->measure(true);
    }
  });
  asio::steady_timer stop(io);
  stop.expires_after(5s + std::chrono::seconds(seconds));
  long active = 0;
  stop.async_wait([&](beast::error_code) {
    active = rss_kb(pid);
    io.stop();
  });
  io.run();

  int status = 0;
  if (waitpid(pid, &status, WNOHANG) == pid) {
    std::fprintf(stderr, "the server ended during the run: status %d\n",
                 status);
  } else {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  std::filesystem::remove_all(data);

  std::printf("rooms                     %d (one person, one computer each)\n",
              rooms);
  std::printf("server memory, one room   %ld kB\n", base);
  std::printf("idle rooms                %ld kB, %.1f kB a room\n", idle,
              static_cast<double>(idle - base) / (rooms - 1));
  std::printf("active rooms              %ld kB, %.1f kB a room\n", active,
              static_cast<double>(active - base) / (rooms - 1));
  std::printf("keys timed                %zu in %d s\n", times.size(), seconds);
  std::printf(
      "key to screen             p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
      percentile(times, 0.5), percentile(times, 0.99), percentile(times, 1.0));
  std::printf("  of them Enter             %zu: p50 %.2f ms, p99 %.2f ms\n",
              enter_times.size(), percentile(enter_times, 0.5),
              percentile(enter_times, 0.99));
  return 0;
}
