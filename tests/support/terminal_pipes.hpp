#pragma once

// A terminal made of two pipes. Header-only, so that the benchmarks can use
// it without the test libraries.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace test {

// Keys written to one pipe come out of input(); what is written to output()
// is read back from the other, without waiting.
class TerminalPipes {
 public:
  TerminalPipes() {
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe");
    }
    if (pipe2(out, O_CLOEXEC) != 0) {
      close(in[0]);
      close(in[1]);
      throw std::runtime_error("pipe");
    }
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    // Room for a whole screen in every encoding, so a frame never blocks.
    fcntl(out[1], F_SETPIPE_SZ, 1 << 20);
    key_fd_ = in[1];
    output_fd_ = out[0];
    input_ = fdopen(in[0], "r");
    output_ = fdopen(out[1], "w");
  }
  ~TerminalPipes() {
    if (key_fd_ >= 0) {
      close(key_fd_);
    }
    close(output_fd_);
    std::fclose(input_);
    std::fclose(output_);
  }
  TerminalPipes(const TerminalPipes&) = delete;
  TerminalPipes& operator=(const TerminalPipes&) = delete;

  std::FILE* input() const { return input_; }
  std::FILE* output() const { return output_; }

  void type(const std::string& bytes) {
    if (write(key_fd_, bytes.data(), bytes.size()) !=
        static_cast<ssize_t>(bytes.size())) {
      throw std::runtime_error("the keys did not fit into the pipe");
    }
  }
  // The keyboard goes away: the reader sees the end of its input.
  void hang_up() {
    close(key_fd_);
    key_fd_ = -1;
  }

  // Everything written to the terminal since the last call.
  std::string take_output() {
    std::string bytes;
    read_all([&](const char* data, std::size_t count) {
      bytes.append(data, count);
    });
    return bytes;
  }
  // How many bytes were written since the last call.
  std::size_t drain() {
    std::size_t total = 0;
    read_all([&](const char*, std::size_t count) { total += count; });
    return total;
  }

 private:
  template <typename Use>
  void read_all(Use use) {
    char buffer[1 << 14];
    ssize_t count = 0;
    while ((count = read(output_fd_, buffer, sizeof buffer)) > 0) {
      use(buffer, static_cast<std::size_t>(count));
    }
  }

  int key_fd_ = -1;
  int output_fd_ = -1;
  std::FILE* input_ = nullptr;
  std::FILE* output_ = nullptr;
};

}  // namespace test
