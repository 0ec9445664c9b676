// The game server under load: the real server in its own process, N rooms
// of one person and one computer seat (or --computers N at --level L,
// normal unless said), each person's seat played through a
// WebSocket of its own from this process, at a person's typing speed.
// Reports the server's memory and threads per idle room and, once every
// room plays, the time from a key sent to the frame that shows it (p50,
// p99), its processor time per key and its memory per active room. With
// --relay, the bare relay (bare_relay.cpp) is then measured the same way,
// its clients getting the frames one seat of the server got, side by side.
// With --cluster, the same clients play through HAProxy, on servers on
// one PostgreSQL as cluster/run.sh starts them: one server, then three.
// --capacity N,N,... first plays one server at each of those room counts,
// smallest first, until its key-to-screen p99 reaches 50 ms: the last
// count under it is one server's capacity, set against the three's rooms.
//   novaroute_server_load SERVER PAGE_DIR [--rooms N] [--seconds S]
//       [--relay RELAY] [--threads T] [--server-threads T]
//       [--cluster cluster/run.sh [--capacity N,N,...]] [--computers N]
//       [--level L] [--think-threads T] [--think-ms MS]
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/protocol.hpp"
#include "trace.hpp"

// Spawns the server as a child process, reads its port from the first line it prints, creates the
// rooms one by one over HTTP, then runs a Player per room on a single io_context. A player moves
// in a cycle: a received message updates its screen or turn, a timer runs out, one key is sent,
// and the next screen frame ends that key's timing. All the handlers run on the thread that calls
// io.run(), so the players share the two vectors of times without locks. The server's memory is
// read from /proc after one room, after all rooms, and at the end of play.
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

// A number of /proc/PID/status ("VmRSS:" in kB, "Threads:").
long status_field(pid_t pid, std::string_view field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field)) {
      return std::stol(line.substr(field.size()));
    }
  }
  return -1;
}

long rss_kb(pid_t pid) {
  return status_field(pid, "VmRSS:");
}

long threads_of(pid_t pid) {
  return status_field(pid, "Threads:");
}

long open_files(pid_t pid) {
  long count = 0;
  std::error_code error;
  for (auto it = std::filesystem::directory_iterator(
           "/proc/" + std::to_string(pid) + "/fd", error);
       !error && it != std::filesystem::directory_iterator(); ++it) {
    ++count;
  }
  return count;
}

// The processor time the process has had, user and system, in ms.
double cpu_ms(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string stat((std::istreambuf_iterator<char>(in)), {});
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long user = 0;
  long system = 0;
  // utime and stime are the 14th and 15th fields; the state is the 3rd.
  for (int k = 3; k <= 15 && fields >> field; ++k) {
    if (k == 14) {
      user = std::stol(field);
    } else if (k == 15) {
      system = std::stol(field);
    }
  }
  return 1000.0 * static_cast<double>(user + system) /
         static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Room {
  std::string path;
  std::string token;
};

// What each room is made with: its computers (the last seats) and their
// level.
struct Seating {
  int computers = 1;
  std::string level = "normal";
};

Room make_room(int port, const Seating& seating) {
  asio::io_context io;
  beast::tcp_stream stream(io);
  stream.connect(Tcp::endpoint(asio::ip::make_address("127.0.0.1"),
                               static_cast<unsigned short>(port)));
  http::request<http::string_body> request(http::verb::post, "/rooms", 11);
  request.set(http::field::host, "127.0.0.1");
  request.body() = "{\"players\": " + std::to_string(seating.computers + 1) +
                   ", \"computers\": " + std::to_string(seating.computers) +
                   ", \"level\": \"" + seating.level + "\"}";
  request.prepare_payload();
  http::write(stream, request);
  beast::flat_buffer buffer;
  http::response<http::string_body> response;
  http::read(stream, buffer, response);
  std::smatch found;
  const std::string body = response.body();
  if (!std::regex_search(body, found,
                         std::regex("(/room/[0-9a-f]+/seat/1)#([0-9a-f]+)"))) {
    std::fprintf(stderr, "no room: %s\n", body.c_str());
    std::exit(1);
  }
  return {found[1].str(), found[2].str()};
}

// What the players of one of this tool's threads measured.
struct Stats {
  std::vector<double> times;
  std::vector<double> enter_times;  // Enter: an answer taken and synced
  long keys = 0;                    // sent while measuring
  // A server killed: the links it cut, and the time from the kill to each
  // one's first frame on the server that took its room.
  long lost = 0;
  std::vector<double> back_times;
};

// When a server was killed; links lost after it come back by themselves.
std::atomic<Clock::rep> killed_at{0};

// One person's seat: it answers whatever its prompt asks, a key at a time,
// and times each key to the frame that answers it. One of them may keep
// what it hears, cut at each key, for the bare relay.
class Player : public std::enable_shared_from_this<Player> {
 public:
  Player(asio::io_context& io,
         int port,
         Room room,
         Stats& stats,
         const std::atomic<bool>& measuring,
         bench::Trace* trace)
      : port_(port),
        room_(std::move(room)),
        io_(io),
        ws_(std::make_unique<websocket::stream<beast::tcp_stream>>(io)),
        timer_(io),
        stats_(stats),
        measuring_(measuring),
        trace_(trace),
        random_(std::random_device{}()) {}

  void start() {
    beast::get_lowest_layer(*ws_).async_connect(
        Tcp::endpoint(asio::ip::make_address("127.0.0.1"),
                      static_cast<unsigned short>(port_)),
        [self = shared_from_this()](beast::error_code e) {
          if (e) {
            std::fprintf(stderr, "connect: %s\n", e.message().c_str());
            return;
          }
          self->ws_->binary(true);
          self->ws_->async_handshake(
              self->response_, "127.0.0.1", self->room_.path,
              [self](beast::error_code error) {
                if (error) {
                  if (self->lost_) {
                    self->again();
                    return;
                  }
                  std::fprintf(stderr, "handshake: %s (%d)\n",
                               error.message().c_str(),
                               self->response_.result_int());
                  return;
                }
                self->hello_ = server::encode_hello(self->room_.token);
                if (self->trace_ != nullptr) {
                  self->trace_->emplace_back();
                }
                self->ws_->async_write(
                    asio::buffer(self->hello_),
                    [self](beast::error_code, std::size_t) { self->read(); });
              });
        });
  }

 private:
  void read() {
    ws_->async_read(
        buffer_, [self = shared_from_this()](beast::error_code e, std::size_t) {
          if (e) {
            if (killed_at != 0) {
              if (!std::exchange(self->lost_, true)) {
                ++self->stats_.lost;
              }
              self->again();
            }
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
    if (trace_ != nullptr) {
      trace_->back().emplace_back(bytes.begin(), bytes.end());
    }
    if (bytes[0] == static_cast<std::uint8_t>(server::Tag::STATUS)) {
      if (const auto status = server::decode_status(bytes)) {
        turn_ = status->turn;
      }
    } else if (server::apply_frame(bytes, screen_)) {
      if (std::exchange(lost_, false)) {
        stats_.back_times.push_back(
            std::chrono::duration<double, std::milli>(
                Clock::now() - Clock::time_point(Clock::duration(killed_at)))
                .count());
        sent_.reset();
        typing_.clear();
      }
      if (sent_) {
        if (measuring_) {
          const double ms =
              std::chrono::duration<double, std::milli>(Clock::now() - *sent_)
                  .count();
          stats_.times.push_back(ms);
          if (sent_enter_) {
            stats_.enter_times.push_back(ms);
          }
        }
        sent_.reset();
      }
    }
    schedule();
  }

  // A lost link made again, a quarter of a second later, as a client does.
  void again() {
    timer_.expires_after(250ms);
    timer_.async_wait([self = shared_from_this()](beast::error_code e) {
      if (e) {
        return;
      }
      self->ws_ =
          std::make_unique<websocket::stream<beast::tcp_stream>>(self->io_);
      self->buffer_.consume(self->buffer_.size());
      self->screen_ = {};
      self->response_ = {};
      self->start();
    });
  }

  // Allows one timer at a time and none while a key is unanswered, so a slow server slows the
  // typing instead of letting keys pile up.
  void schedule() {
    if (waiting_ || sent_) {
      return;
    }
    waiting_ = true;
    std::uniform_int_distribution<int> jitter(0, 100);
    // A pause of 250 to 350 ms, drawn anew for each key.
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
    // The cursor's row counts from 1 and the cells from 0: a cursor on row 22 reads cells[21].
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
          // Map row r lies on screen row index 2r, and column c, from 0, at index 4 + 3c. A star
          // at cells[6][10] is therefore row 3, column 2, answered as "3C" and Enter.
          const console::Cell cell =
              screen_.screen.cells[static_cast<std::size_t>(2 * row)]
                                  [static_cast<std::size_t>(4 + 3 * column)];
          if (cell.code == '*') {
            return std::to_string(row) + static_cast<char>('A' + column) + "\r";
          }
        }
      }
    }
    // Also reached at a move prompt when no star is on the screen at this moment.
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
    if (measuring_) {
      ++stats_.keys;
    }
    if (trace_ != nullptr) {
      trace_->emplace_back();
    }
    ws_->async_write(
        asio::buffer(keys_),
        [self = shared_from_this()](beast::error_code, std::size_t) {});
  }

  int port_;
  Room room_;
  asio::io_context& io_;
  std::unique_ptr<websocket::stream<beast::tcp_stream>> ws_;
  websocket::response_type response_;
  asio::steady_timer timer_;
  Stats& stats_;
  const std::atomic<bool>& measuring_;
  bench::Trace* trace_;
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
  bool lost_ = false;  // its server was killed, and it is not back yet
};

// Sorts its own copy and rounds the position down: with 200 values, p = 0.99 gives 197.01 and so
// index 197. No values give 0.
double percentile(std::vector<double> values, double p) {
  if (values.empty()) {
    return 0.0;
  }
  std::sort(values.begin(), values.end());
  const auto at =
      static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
  return values[at];
}

// A program under load: the server or the relay.
struct Figures {
  long base_kb = 0;  // with one room
  long idle_kb = 0;
  long base_threads = 0;
  long idle_threads = 0;
  long idle_files = 0;
  long active_kb = 0;
  long active_threads = 0;
  double cpu_ms = 0.0;  // while measuring
  Stats stats;
  bool ended = false;  // the program ended during the run
  // The server's lines on its computers' thinking, while measuring.
  std::vector<std::string> thought;
};

// Starts the program (its first line says its port), makes the rooms,
// lets them stand idle, then plays them all.
// The game servers `parent` started, in the order of their IDs.
std::vector<pid_t> servers_of(pid_t parent) {
  std::vector<pid_t> found;
  std::error_code error;
  for (auto it = std::filesystem::directory_iterator("/proc", error);
       !error && it != std::filesystem::directory_iterator(); ++it) {
    const std::string name = it->path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    std::ifstream stat(it->path() / "stat");
    std::string pid;
    std::string comm;
    char state = 0;
    pid_t ppid = 0;
    stat >> pid >> comm >> state >> ppid;
    if (ppid == parent && comm == "(novaroute-serve)") {
      found.push_back(std::stoi(pid));
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

Figures measure(std::vector<std::string> args,
                const Seating& seating,
                int rooms,
                int seconds,
                int threads,
                bench::Trace* trace,
                bool failover = false,
                bool read_log = true) {
  Figures figures;
  int out[2];
  if (pipe(out) != 0) {
    std::exit(1);
  }
  std::vector<char*> argv;
  for (auto& arg : args) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Its log goes on to ours, its lines on the computers' thinking kept.
  // (Not a cluster's: its servers outlive the shell that started them.)
  int err[2] = {-1, -1};
  if (read_log && pipe(err) != 0) {
    std::exit(1);
  }
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  if (read_log) {
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, err[0]);
  }
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) !=
      0) {
    std::perror("posix_spawn");
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::atomic<bool> measuring{false};
  std::mutex thought_mutex;
  std::thread said;
  if (read_log) {
    close(err[1]);
    said = std::thread([&, from = err[0]] {
      std::FILE* log = fdopen(from, "r");
      char text[1024];
      while (std::fgets(text, sizeof text, log) != nullptr) {
        std::fputs(text, stderr);
        if (measuring && std::strstr(text, "computers thought") != nullptr) {
          const std::lock_guard lock(thought_mutex);
          figures.thought.emplace_back(text);
        }
      }
      std::fclose(log);
    });
  }
  std::FILE* lines = fdopen(out[0], "r");
  char line[256] = {};
  if (std::fgets(line, sizeof line, lines) == nullptr) {
    std::fprintf(stderr, "%s said nothing\n", argv[0]);
    std::exit(1);
  }
  std::fclose(lines);
  const int port = std::stoi(std::strrchr(line, ':') + 1);

  // One room first, so that what any room needs once (the libraries'
  // pages, the allocator's arenas) is in the base.
  std::vector<Room> made = {make_room(port, seating)};
  std::this_thread::sleep_for(2s);
  figures.base_kb = rss_kb(pid);
  figures.base_threads = threads_of(pid);
  for (int k = 1; k < rooms; ++k) {
    made.push_back(make_room(port, seating));
  }
  // Idle: every room's game waits at its first name prompt, nobody there;
  // the time for the rooms to close.
  const auto until = Clock::now() + 30s;
  do {
    std::this_thread::sleep_for(1s);
  } while (Clock::now() < until && threads_of(pid) > figures.base_threads);
  std::this_thread::sleep_for(1s);
  figures.idle_kb = rss_kb(pid);
  figures.idle_threads = threads_of(pid);
  figures.idle_files = open_files(pid);

  std::vector<std::unique_ptr<asio::io_context>> contexts;
  std::vector<Stats> stats(static_cast<std::size_t>(threads));
  for (int k = 0; k < threads; ++k) {
    contexts.push_back(std::make_unique<asio::io_context>(1));
  }
  std::vector<std::shared_ptr<Player>> players;
  for (std::size_t k = 0; k < made.size(); ++k) {
    const std::size_t at = k % contexts.size();
    players.push_back(std::make_shared<Player>(*contexts[at], port, made[k],
                                               stats[at], measuring,
                                               k == 0 ? trace : nullptr));
    players.back()->start();
  }
  std::vector<std::thread> running;
  for (auto& context : contexts) {
    running.emplace_back([&context] {
      const auto work = asio::make_work_guard(*context);
      context->run();
    });
  }
  // A few seconds to get every room going, then the measured stretch.
  std::this_thread::sleep_for(5s);
  const double cpu_before = cpu_ms(pid);
  measuring = true;
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  measuring = false;
  figures.cpu_ms = cpu_ms(pid) - cpu_before;
  figures.active_kb = rss_kb(pid);
  figures.active_threads = threads_of(pid);
  if (failover) {
    // One server killed in the middle of the games: its clients come back
    // to the others, which take its rooms once their leases lapse.
    const auto servers = servers_of(pid);
    if (!servers.empty()) {
      killed_at = Clock::now().time_since_epoch().count();
      kill(servers.front(), SIGKILL);
      std::this_thread::sleep_for(30s);
    }
  }
  for (auto& context : contexts) {
    context->stop();
  }
  for (auto& thread : running) {
    thread.join();
  }
  players.clear();

  int status = 0;
  if (waitpid(pid, &status, WNOHANG) == pid) {
    figures.ended = true;
    std::fprintf(stderr, "%s ended during the run: status %d\n", argv[0],
                 status);
  } else {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  if (said.joinable()) {
    said.join();
  }
  for (Stats& some : stats) {
    auto& all = figures.stats;
    all.times.insert(all.times.end(), some.times.begin(), some.times.end());
    all.enter_times.insert(all.enter_times.end(), some.enter_times.begin(),
                           some.enter_times.end());
    all.keys += some.keys;
    all.lost += some.lost;
    all.back_times.insert(all.back_times.end(), some.back_times.begin(),
                          some.back_times.end());
  }
  return figures;
}

double per_room(long kb, long base_kb, int rooms) {
  return static_cast<double>(kb - base_kb) / std::max(1, rooms - 1);
}

double per_key_us(const Figures& figures) {
  return 1000.0 * figures.cpu_ms /
         static_cast<double>(std::max(1L, figures.stats.keys));
}

// Key to screen, all keys and the Enters alone.
void print_latency(const Stats& stats) {
  std::printf(
      "  key to screen             p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
      percentile(stats.times, 0.5), percentile(stats.times, 0.99),
      percentile(stats.times, 1.0));
  std::printf("    of them Enter           %zu: p50 %.2f ms, p99 %.2f ms\n",
              stats.enter_times.size(), percentile(stats.enter_times, 0.5),
              percentile(stats.enter_times, 0.99));
}

// A cluster's program is the shell that runs it: its memory and processor
// time tell nothing.
void report(const char* name,
            const Figures& figures,
            int rooms,
            int seconds,
            bool cluster = false) {
  const Stats& stats = figures.stats;
  std::printf("%s\n", name);
  if (cluster) {
    std::printf("  keys                      %ld sent, %zu timed in %d s\n",
                stats.keys, stats.times.size(), seconds);
    print_latency(stats);
    if (stats.lost > 0) {
      std::printf(
          "  one server killed         %ld links cut, %zu back: p50 %.0f ms, "
          "p99 %.0f ms, last %.0f ms after the kill\n",
          stats.lost, stats.back_times.size(),
          percentile(stats.back_times, 0.5), percentile(stats.back_times, 0.99),
          percentile(stats.back_times, 1.0));
    }
    return;
  }
  std::printf("  memory, one room          %ld kB, %ld threads\n",
              figures.base_kb, figures.base_threads);
  std::printf(
      "  idle rooms                %ld kB, %.1f kB a room; %ld threads, %ld "
      "open files\n",
      figures.idle_kb, per_room(figures.idle_kb, figures.base_kb, rooms),
      figures.idle_threads, figures.idle_files);
  std::printf(
      "  active rooms              %ld kB, %.1f kB a room; %ld threads\n",
      figures.active_kb, per_room(figures.active_kb, figures.base_kb, rooms),
      figures.active_threads);
  std::printf("  keys                      %ld sent, %zu timed in %d s\n",
              stats.keys, stats.times.size(), seconds);
  std::printf("  processor time            %.0f ms, %.1f us a key\n",
              figures.cpu_ms, per_key_us(figures));
  print_latency(stats);
  for (const std::string& line : figures.thought) {
    std::printf("  thinking: %s", line.c_str() + line.find("computers"));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: %s SERVER PAGE_DIR [--rooms N] [--seconds S] "
                 "[--relay RELAY] [--threads T] [--server-threads T] "
                 "[--cluster RUN_SH [--capacity N,N,...]] [--computers N] "
                 "[--level L] [--think-threads T] [--think-ms MS]\n",
                 argv[0]);
    return 2;
  }
  int rooms = 1000;
  int seconds = 30;
  int threads = 4;
  std::string server_threads;
  std::string relay;
  std::string cluster;
  std::vector<int> capacity;
  Seating seating;
  std::vector<std::string> server_flags;  // handed on as they are
  for (int i = 3; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const std::string value = argv[i + 1];
    if (name == "--rooms") {
      rooms = std::stoi(value);
    } else if (name == "--seconds") {
      seconds = std::stoi(value);
    } else if (name == "--threads") {
      threads = std::max(1, std::stoi(value));
    } else if (name == "--server-threads") {
      server_threads = value;
    } else if (name == "--relay") {
      relay = value;
    } else if (name == "--cluster") {
      cluster = value;
    } else if (name == "--capacity") {
      std::istringstream counts(value);
      for (std::string count; std::getline(counts, count, ',');) {
        capacity.push_back(std::stoi(count));
      }
      std::sort(capacity.begin(), capacity.end());
    } else if (name == "--computers") {
      seating.computers = std::clamp(std::stoi(value), 1, 3);
    } else if (name == "--level") {
      seating.level = value;
    } else if (name == "--think-threads" || name == "--think-ms") {
      server_flags.insert(server_flags.end(), {name, value});
    } else {
      std::fprintf(stderr, "unknown option %s\n", name.c_str());
      return 2;
    }
  }
  // A socket a room here and in the server, which inherits the limit:
  // as many files as this user may have (more than the hard limit when
  // allowed to raise it).
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  const rlimit wanted{std::max<rlim_t>(files.rlim_max, 65536),
                      std::max<rlim_t>(files.rlim_max, 65536)};
  if (setrlimit(RLIMIT_NOFILE, &wanted) != 0) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  if (!cluster.empty()) {
    const int most = std::max(rooms, capacity.empty() ? 0 : capacity.back());
    std::string flags = "--page " + std::string(argv[2]) + " --max-rooms " +
                        std::to_string(most + 10) +
                        " --idle-close 1 --rooms-per-minute 1000000 "
                        "--rooms-per-second 1000000";
    if (!server_threads.empty()) {
      flags += " --threads " + server_threads;
    }
    for (const std::string& flag : server_flags) {
      flags += " " + flag;
    }
    setenv("NOVAROUTE_CLUSTER_ARGS", flags.c_str(), 1);
    bool ended = false;
    const auto played = [&](const char* nodes, int count, bool failover) {
      setenv("NOVAROUTE_NODES", nodes, 1);
      Figures figures =
          measure({"/bin/sh", cluster, argv[1], "0"}, seating, count, seconds,
                  threads, nullptr, failover, false);
      ended = ended || figures.ended;
      return figures;
    };
    constexpr double P99_MS = 50.0;
    int carried = 0;  // by one server under that p99
    for (const int count : capacity) {
      std::printf(
          "rooms                       %d (one person, %d %s computer%s "
          "each), through HAProxy\n",
          count, seating.computers, seating.level.c_str(),
          seating.computers == 1 ? "" : "s");
      const Figures one = played("1", count, false);
      report("one server", one, count, seconds, true);
      if (one.ended || one.stats.times.empty() ||
          percentile(one.stats.times, 0.99) >= P99_MS) {
        break;
      }
      carried = count;
    }
    std::printf(
        "rooms                       %d (one person, %d %s computer%s each), "
        "through HAProxy\n",
        rooms, seating.computers, seating.level.c_str(),
        seating.computers == 1 ? "" : "s");
    if (capacity.empty()) {
      report("one server", played("1", rooms, false), rooms, seconds, true);
    }
    const Figures three = played("3", rooms, true);
    report("three servers", three, rooms, seconds, true);
    if (!capacity.empty()) {
      const double p99 = percentile(three.stats.times, 0.99);
      if (carried == 0) {
        std::printf("one server's capacity     none of those tried\n");
      } else {
        std::printf(
            "one server's capacity     %d rooms at p99 under %.0f ms; three "
            "servers' %d rooms at p99 %.2f ms: %s %.2f times\n",
            carried, P99_MS, rooms, p99,
            !three.stats.times.empty() && p99 < P99_MS ? "under it,"
                                                       : "not under it,",
            static_cast<double>(rooms) / carried);
      }
    }
    return ended ? 1 : 0;
  }
  const auto data = std::filesystem::temp_directory_path() /
                    ("novaroute-load-" + std::to_string(getpid()));
  std::filesystem::remove_all(data);

  // Rooms nobody is at close after a second, so that the idle rooms are
  // measured as they stand once closed.
  std::vector<std::string> args = {
      argv[1], "--listen", "127.0.0.1:0", "--data", data.string(), "--page",
      argv[2], "--max-rooms", std::to_string(rooms + 10), "--idle-close", "1",
      // one address makes every room, at once
      "--rooms-per-minute", "1000000", "--rooms-per-second", "1000000"};
  if (!server_threads.empty()) {
    args.insert(args.end(), {"--threads", server_threads});
  }
  args.insert(args.end(), server_flags.begin(), server_flags.end());
  bench::Trace trace;
  const Figures served =
      measure(args, seating, rooms, seconds, threads, &trace);
  std::filesystem::remove_all(data);
  std::printf(
      "rooms                       %d (one person, %d %s computer%s each)\n",
      rooms, seating.computers, seating.level.c_str(),
      seating.computers == 1 ? "" : "s");
  report("server", served, rooms, seconds);
  if (relay.empty()) {
    return served.ended ? 1 : 0;
  }

  // What came after the last key is cut off by the end of the run, maybe
  // while the computer played: played back, it would leave its player
  // waiting for its turn for good. A key that no frame answered would
  // leave it waiting too: its messages go with the next key's.
  if (!trace.empty()) {
    trace.pop_back();
  }
  bench::Trace answered;
  std::vector<bench::Bytes> carried;
  for (auto& chunk : trace) {
    carried.insert(carried.end(), chunk.begin(), chunk.end());
    const bool framed = std::any_of(
        carried.begin(), carried.end(), [](const bench::Bytes& message) {
          return !message.empty() &&
                 message[0] == static_cast<std::uint8_t>(server::Tag::FRAME);
        });
    if (framed) {
      answered.push_back(std::move(carried));
      carried.clear();
    }
  }
  const std::string kept = data.string() + ".trace";
  bench::write_trace(kept, answered);
  std::vector<std::string> relay_args = {relay, kept};
  if (!server_threads.empty()) {
    relay_args.insert(relay_args.end(), {"--threads", server_threads});
  }
  const Figures bare =
      measure(relay_args, seating, rooms, seconds, threads, nullptr);
  std::filesystem::remove(kept);
  report("bare relay", bare, rooms, seconds);
  std::printf("server / bare relay\n");
  std::printf("  processor time a key      %.2f times\n",
              per_key_us(served) / per_key_us(bare));
  std::printf("  memory an active room     %.2f times\n",
              per_room(served.active_kb, served.base_kb, rooms) /
                  per_room(bare.active_kb, bare.base_kb, rooms));
  return served.ended || bare.ended ? 1 : 0;
}
