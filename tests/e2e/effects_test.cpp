// A whole game touches nothing outside its terminal but its own record:
// no other file opened for writing, no socket, no other program; it reads
// only what the terminal library, the locale and the clock need, and its
// kept games.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "e2e/game_session.hpp"
#include "e2e/tmux_driver.hpp"

namespace {

namespace fs = std::filesystem;
using e2e::GameSession;
using e2e::Prompt;

std::string find_strace() {
  for (const char* path : {"/usr/bin/strace", "/bin/strace"}) {
    if (access(path, X_OK) == 0) {
      return path;
    }
  }
  return {};
}

// Where a program may read from: the dynamic loader's files, libraries,
// locale data, terminal descriptions and the time zone (and its own /proc
// entries, which a sanitizer build's runtime reads).
bool may_read(const std::string& path) {
  static const std::vector<std::string> prefixes = {"/etc/ld.so.",
                                                    "/lib/",
                                                    "/lib64/",
                                                    "/usr/lib/",
                                                    "/usr/lib64/",
                                                    "/usr/share/locale/",
                                                    "/usr/share/i18n/",
                                                    "/etc/localtime",
                                                    "/usr/share/zoneinfo/",
                                                    "/etc/terminfo/",
                                                    "/usr/share/terminfo/",
                                                    "/usr/lib/terminfo/",
                                                    "/lib/terminfo/",
                                                    "/dev/tty",
                                                    "/dev/pts/",
                                                    "/proc/self/"};
  for (const std::string& prefix : prefixes) {
    if (path.rfind(prefix, 0) == 0) {
      return true;
    }
  }
  const char* home = std::getenv("HOME");
  return home != nullptr &&
         path.rfind(std::string(home) + "/.terminfo", 0) == 0;
}

TEST(OutsideEffects, AWholeGameWritesOnlyItsRecordAndOpensNoSocket) {
  if (!e2e::tmux_available()) {
    GTEST_SKIP() << "tmux is not installed: the end-to-end tests need it";
  }
  const std::string strace = find_strace();
  if (strace.empty()) {
    GTEST_SKIP() << "strace is not installed";
  }
  std::string pattern =
      (fs::temp_directory_path() / "novaroute-trace-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  const std::string trace = (dir / "trace").string();
  const std::string state = (dir / "state").string();
  const auto kept = [&state](const std::string& path) {
    return path.rfind(state + "/", 0) == 0 || path == state;
  };

  {
    GameSession::Options options;
    // The clock is the real one: libfaketime would read files of its own.
    options.fixed_clock = false;
    options.state_home = state;
    options.wrapper = {strace, "-f", "-qq",
                       // LeakSanitizer cannot work under ptrace.
                       "-E", "ASAN_OPTIONS=detect_leaks=0", "-o", trace, "-e",
                       "trace=open,openat,openat2,creat,truncate,mkdir,mkdirat,"
                       "mknod,mknodat,rename,renameat,renameat2,link,linkat,"
                       "symlink,symlinkat,unlink,unlinkat,rmdir,chmod,fchmodat,"
                       "chown,fchownat,utimensat,socket,socketpair,connect,"
                       "bind,listen,accept,accept4,sendto,sendmsg,execve,"
                       "fork,vfork,clone,clone3"};
    GameSession game(options);
    game.start_two_player_game();
    // The reports too, and a game of two turns.
    game.type_line("S");
    game.expect_prompt(Prompt::MOVE);
    game.type_line("T");
    game.expect_prompt(Prompt::MOVE);
    game.send_keys({"F1"});
    game.type_line("");
    game.expect_prompt(Prompt::MAXIMUM);
    game.type_line("2");
    game.expect_prompt(Prompt::MOVE);
    game.type_line("M");  // the map again, after the totals
    for (int guard = 0; guard < 100; ++guard) {
      const Prompt prompt = game.wait_prompt();
      if (prompt == Prompt::ANOTHER_GAME) {
        break;
      }
      game.type_line(
          prompt == Prompt::PURCHASE ? "1" : game.choose_move(true).answer());
    }
    ASSERT_TRUE(e2e::prompt_of(game.last()) == Prompt::ANOTHER_GAME)
        << game.last().dump();
    game.type_line("N");
    ASSERT_EQ(game.tmux().wait_for_exit(), 0) << game.last().dump();
  }

  std::ifstream in(trace);
  ASSERT_TRUE(in) << "no trace written";
  const std::regex open_call(
      R"re((?:open|openat|openat2|creat)\((?:[A-Z_]+, )?"([^"]*)"(?:, ([A-Z_|0-9]+))?)re");
  // Folders made and records moved in the folder of kept games only.
  const std::regex keeping(
      R"(^\d+ +(mkdir|mkdirat|rename|renameat|renameat2)\()");
  const std::regex quoted(R"re("([^"]*)")re");
  const std::regex harmful(
      R"(^\d+ +(truncate|mkdir|mkdirat|mknod|mknodat|rename|renameat|renameat2|link|linkat|symlink|symlinkat|unlink|unlinkat|rmdir|chmod|fchmodat|chown|fchownat|utimensat|socket|socketpair|connect|bind|listen|accept|accept4|sendto|sendmsg|fork|vfork|clone|clone3)\()");
  std::string line;
  int opened = 0;
  int programs = 0;
  int records_kept = 0;
  while (std::getline(in, line)) {
    if (std::regex_search(line, keeping)) {
      for (auto it = std::sregex_iterator(line.begin(), line.end(), quoted);
           it != std::sregex_iterator(); ++it) {
        EXPECT_TRUE(kept((*it)[1])) << line;
      }
      records_kept += line.find("game.rec\", ") != std::string::npos &&
                              line.find("last-1.rec") != std::string::npos
                          ? 1
                          : 0;
      continue;
    }
    if (std::regex_search(line, harmful)) {
      ADD_FAILURE() << line;
      continue;
    }
    if (line.find("execve(") != std::string::npos) {
      ++programs;
      continue;
    }
    std::smatch match;
    if (!std::regex_search(line, match, open_call)) {
      continue;
    }
    ++opened;
    const std::string path = match[1];
    const std::string flags = match[2];
    const bool writes = line.find("creat(") != std::string::npos ||
                        flags.find("O_WRONLY") != std::string::npos ||
                        flags.find("O_RDWR") != std::string::npos ||
                        flags.find("O_CREAT") != std::string::npos ||
                        flags.find("O_TRUNC") != std::string::npos ||
                        flags.find("O_APPEND") != std::string::npos;
    const bool terminal = path == "/dev/tty" || path.rfind("/dev/pts/", 0) == 0;
    EXPECT_FALSE(writes && !terminal && !kept(path)) << line;
    // A file that is not there was only looked for.
    if (line.find("ENOENT") == std::string::npos) {
      EXPECT_TRUE(may_read(path) || kept(path)) << line;
    }
  }
  EXPECT_GT(opened, 0) << "the trace shows no file opened at all";
  EXPECT_EQ(programs, 1) << "the game started another program";
  // The game ended: its record is kept as the last one.
  EXPECT_EQ(records_kept, 1);
  EXPECT_TRUE(fs::exists(fs::path(state) / "novaroute" / "last-1.rec"));
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

}  // namespace
