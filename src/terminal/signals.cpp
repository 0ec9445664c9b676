#include "terminal/signals.hpp"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

namespace terminal {
namespace {

// Signal handlers can reach nothing but static storage; this is the only
// mutable state of the program outside its objects, and only SignalCatcher
// touches it.
struct HandlerState {
  int pipe_read = -1;
  int pipe_write = -1;
  int tty_fd = -1;
  bool have_termios = false;
  termios saved_termios{};
  std::array<char, 256> reset{};
  std::size_t reset_length = 0;
  volatile std::sig_atomic_t ending_signal = 0;
};
// A signal handler reaches only globals: these are the front end's only ones.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
HandlerState handler_state;

// A stop is caught too, so that the terminal is given back before it and
// taken back after it, whether it stopped the program or not (a program
// that nothing can continue is not stopped).
constexpr std::array<int, 6> CAUGHT = {SIGTERM,  SIGHUP,  SIGINT,
                                       SIGWINCH, SIGTSTP, SIGCONT};
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
std::array<struct sigaction, CAUGHT.size()> previous_actions;

// Every other signal whose default ends the program: it ends at once, but
// only after the terminal is put back.
constexpr std::array FATAL = {
    SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE,   SIGVTALRM, SIGPROF,
    SIGXCPU, SIGXFSZ, SIGIO,   SIGSYS,  SIGTRAP,   SIGABRT,   SIGSEGV,
    SIGBUS,  SIGFPE,  SIGILL,  SIGPWR,  SIGSTKFLT,
};
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
std::array<struct sigaction, FATAL.size()> previous_fatal_actions;

// Async-signal-safe calls only.
void restore_terminal_now() {
  if (handler_state.have_termios) {
    tcsetattr(handler_state.tty_fd, TCSANOW, &handler_state.saved_termios);
  }
  if (handler_state.reset_length > 0) {
    [[maybe_unused]] const auto ignored =
        write(handler_state.tty_fd, handler_state.reset.data(),
              handler_state.reset_length);
  }
}

// Ends the program with the signal's own status: the signal is blocked
// while its handler runs, so the raised one arrives, with the action it
// had before us, as the handler returns. A fault comes back by itself
// when the faulting instruction runs again.
void end_by(int signal, const struct sigaction& before) {
  restore_terminal_now();
  sigaction(signal, &before, nullptr);
  raise(signal);
}

void on_fatal_signal(int signal) {
  for (std::size_t i = 0; i < FATAL.size(); ++i) {
    if (FATAL[i] == signal) {
      end_by(signal, previous_fatal_actions[i]);
    }
  }
}

void on_signal(int signal) {
  const int saved_errno = errno;
  if (signal == SIGTERM || signal == SIGHUP || signal == SIGINT) {
    if (handler_state.ending_signal != 0) {
      // The program did not get round to ending: it ends here.
      struct sigaction default_action {};
      default_action.sa_handler = SIG_DFL;
      end_by(signal, default_action);
      errno = saved_errno;
      return;
    }
    handler_state.ending_signal = signal;
  }
  const char byte = static_cast<char>(signal);
  [[maybe_unused]] const auto ignored =
      write(handler_state.pipe_write, &byte, 1);
  errno = saved_errno;
}

}  // namespace

SignalCatcher::SignalCatcher(int tty_fd) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw std::runtime_error("cannot create the signal pipe");
  }
  handler_state.pipe_read = fds[0];
  handler_state.pipe_write = fds[1];
  handler_state.tty_fd = tty_fd;
  handler_state.have_termios =
      tcgetattr(tty_fd, &handler_state.saved_termios) == 0;
  handler_state.reset_length = 0;
  handler_state.ending_signal = 0;
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  for (const int signal : CAUGHT) {
    sigaddset(&action.sa_mask, signal);
  }
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < CAUGHT.size(); ++i) {
    sigaction(CAUGHT[i], &action, &previous_actions[i]);
  }
  struct sigaction fatal {};
  fatal.sa_handler = on_fatal_signal;
  sigfillset(&fatal.sa_mask);
  for (std::size_t i = 0; i < FATAL.size(); ++i) {
    sigaction(FATAL[i], &fatal, &previous_fatal_actions[i]);
    if (previous_fatal_actions[i].sa_handler == SIG_IGN) {
      // Ignored by whoever started us (a broken pipe, say): it stays so.
      sigaction(FATAL[i], &previous_fatal_actions[i], nullptr);
    }
  }
}

SignalCatcher::~SignalCatcher() {
  for (std::size_t i = 0; i < CAUGHT.size(); ++i) {
    sigaction(CAUGHT[i], &previous_actions[i], nullptr);
  }
  for (std::size_t i = 0; i < FATAL.size(); ++i) {
    sigaction(FATAL[i], &previous_fatal_actions[i], nullptr);
  }
  close(handler_state.pipe_read);
  close(handler_state.pipe_write);
  handler_state.pipe_read = -1;
  handler_state.pipe_write = -1;
}

void SignalCatcher::set_emergency_reset(const std::string& bytes) {
  const std::size_t length = std::min(bytes.size(), handler_state.reset.size());
  std::memcpy(handler_state.reset.data(), bytes.data(), length);
  handler_state.reset_length = length;
}

int SignalCatcher::wake_fd() const {
  return handler_state.pipe_read;
}

SignalCatcher::Pending SignalCatcher::take() {
  Pending pending;
  char bytes[64];
  ssize_t count = 0;
  while ((count = read(handler_state.pipe_read, bytes, sizeof bytes)) > 0) {
    for (ssize_t i = 0; i < count; ++i) {
      if (bytes[i] == SIGWINCH) {
        pending.resized = true;
      } else if (bytes[i] == SIGTSTP) {
        pending.stop_asked = true;
      } else if (bytes[i] == SIGCONT) {
        pending.continued = true;
      }
    }
  }
  pending.ending_signal = handler_state.ending_signal;
  return pending;
}

void SignalCatcher::stop(bool whole_group) {
  struct sigaction catching {};
  struct sigaction stopping {};
  stopping.sa_handler = SIG_DFL;
  sigemptyset(&stopping.sa_mask);
  sigaction(SIGTSTP, &stopping, &catching);
  // Either way the stop reaches this process before the call returns.
  if (whole_group) {
    kill(0, SIGTSTP);
  } else {
    raise(SIGTSTP);
  }
  sigaction(SIGTSTP, &catching, nullptr);
}

}  // namespace terminal
