#pragma once

// A process the server tests start and hear from: its standard output
// read up to the first line it says, its standard error kept in a file.
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace server_test {

struct Spawned {
  pid_t pid = -1;          // -1 when it could not be started
  std::string first_line;  // with its '\n'; empty when it said nothing
};

// Starts `args` with `env` added to this process's environment and its
// standard error opened on `log` with `log_flags` (left alone when `log`
// is empty), and waits for the first line of its standard output.
inline Spawned spawn_and_read_first_line(std::vector<std::string> args,
                                         std::vector<std::string> env,
                                         const std::filesystem::path& log,
                                         int log_flags = O_APPEND) {
  Spawned spawned;
  int out[2];
  if (pipe(out) != 0) {
    return spawned;
  }
  std::vector<char*> argv;
  for (auto& arg : args) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** e = environ; *e != nullptr; ++e) {
    envp.push_back(*e);
  }
  for (auto& variable : env) {
    envp.push_back(variable.data());
  }
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  if (!log.empty()) {
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(),
                                     O_WRONLY | O_CREAT | log_flags, 0644);
  }
  const int failed = posix_spawn(&spawned.pid, argv[0], &actions, nullptr,
                                 argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (failed != 0) {
    close(out[0]);
    spawned.pid = -1;
    return spawned;
  }
  std::FILE* lines = fdopen(out[0], "r");
  char line[256] = {};
  if (std::fgets(line, sizeof line, lines) != nullptr) {
    spawned.first_line = line;
  }
  std::fclose(lines);
  return spawned;
}

}  // namespace server_test
