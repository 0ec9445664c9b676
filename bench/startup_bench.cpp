// The real program on a pseudo-terminal: the time from exec to the first
// prompt on screen, and the CPU it uses while a prompt waits.

#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The game next to this runner's folder (build-bench/novaroute), unless
// NOVAROUTE_BINARY names another.
std::string game_binary() {
  if (const char* named = std::getenv("NOVAROUTE_BINARY")) {
    return named;
  }
  return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() /
          "novaroute")
      .string();
}

// The game on the slave side of a 40 x 25 pseudo-terminal.
class GameOnPty {
 public:
  explicit GameOnPty(const std::string& binary) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 40;
    start_ = Clock::now();
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) {
      throw std::runtime_error("forkpty failed");
    }
    if (pid_ == 0) {
      setenv("TERM", "xterm-256color", 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      // The games it keeps go to a folder of the benchmark's own.
      const std::string state =
          (fs::temp_directory_path() / "novaroute-bench-state").string();
      setenv("XDG_STATE_HOME", state.c_str(), 1);
      execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~GameOnPty() {
    kill(pid_, SIGTERM);
    // Drain what it writes while it restores the terminal.
    for (int i = 0; i < 100 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i) {
      char buffer[4096];
      pollfd fd{master_, POLLIN, 0};
      if (poll(&fd, 1, 10) > 0 && read(master_, buffer, sizeof buffer) <= 0) {
        break;
      }
    }
    waitpid(pid_, nullptr, 0);
    close(master_);
  }
  GameOnPty(const GameOnPty&) = delete;
  GameOnPty& operator=(const GameOnPty&) = delete;

  // Reads the output until the text shows; the time since the fork.
  Clock::duration wait_for(const std::string& text) {
    std::string seen;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (seen.find(text) == std::string::npos) {
      if (Clock::now() > deadline) {
        throw std::runtime_error("the game showed no prompt");
      }
      pollfd fd{master_, POLLIN, 0};
      if (poll(&fd, 1, 100) > 0) {
        char buffer[4096];
        const ssize_t count = read(master_, buffer, sizeof buffer);
        if (count <= 0) {
          throw std::runtime_error("the game ended");
        }
        seen.append(buffer, static_cast<std::size_t>(count));
      }
    }
    return Clock::now() - start_;
  }

  pid_t pid() const { return pid_; }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  Clock::time_point start_;
};

// The bare curses program beside this runner.
std::string bare_binary() {
  return (fs::read_symlink("/proc/self/exe").parent_path() /
          "novaroute_bare_curses")
      .string();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle]
                                : (values[middle - 1] + values[middle]) / 2.0;
}

// The game and the bare curses program, one after the other in each
// iteration, so that both see the same machine: the medians of each and
// their ratio.
void BM_StartupAgainstBareCurses(benchmark::State& state) {
  const std::string game = game_binary();
  const std::string bare = bare_binary();
  std::vector<double> game_ms;
  std::vector<double> bare_ms;
  std::vector<double> ratios;
  for (auto _ : state) {
    double pair[2] = {0, 0};
    for (int which = 0; which < 2; ++which) {
      GameOnPty program(which == 0 ? game : bare);
      pair[which] = std::chrono::duration<double, std::milli>(
                        program.wait_for("HOW MANY PLAYERS (2-4)?"))
                        .count();
    }
    game_ms.push_back(pair[0]);
    bare_ms.push_back(pair[1]);
    ratios.push_back(pair[0] / pair[1]);
    state.SetIterationTime((pair[0] + pair[1]) / 1000.0);
  }
  state.counters["game_ms"] = median(game_ms);
  state.counters["bare_curses_ms"] = median(bare_ms);
  // Of each pair's ratio: a busy moment slows both of a pair alike.
  state.counters["ratio"] = median(ratios);
}
BENCHMARK(BM_StartupAgainstBareCurses)
    ->UseManualTime()
    ->Iterations(61)
    ->Unit(benchmark::kMillisecond);

void BM_StartupToFirstPrompt(benchmark::State& state) {
  const std::string binary = game_binary();
  for (auto _ : state) {
    GameOnPty game(binary);
    const auto elapsed = game.wait_for("HOW MANY PLAYERS (2-4)?");
    state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
  }
}
BENCHMARK(BM_StartupToFirstPrompt)
    ->UseManualTime()
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

// CPU time in nanoseconds and voluntary context switches of a process.
struct Usage {
  double cpu_ns = 0;
  double switches = 0;
};

Usage usage_of(pid_t pid) {
  Usage usage;
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  schedstat >> usage.cpu_ns;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
      usage.switches = std::stod(line.substr(line.find(':') + 1));
    }
  }
  return usage;
}

// Ten seconds at the first prompt with no key pressed.
void BM_IdleAtAPrompt(benchmark::State& state) {
  const std::string binary = game_binary();
  for (auto _ : state) {
    GameOnPty game(binary);
    game.wait_for("HOW MANY PLAYERS (2-4)?");
    // Let the last output settle before counting.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const Usage before = usage_of(game.pid());
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const Usage after = usage_of(game.pid());
    const double seconds =
        std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    state.counters["cpu_percent"] =
        (after.cpu_ns - before.cpu_ns) / (seconds * 1e9) * 100.0;
    state.counters["cpu_us"] = (after.cpu_ns - before.cpu_ns) / 1e3;
    state.counters["wakeups"] = after.switches - before.switches;
  }
}
BENCHMARK(BM_IdleAtAPrompt)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
