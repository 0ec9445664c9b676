#pragma once

#include <string>

namespace terminal {

// Catches SIGTERM, SIGHUP, SIGINT, SIGWINCH, SIGTSTP and SIGCONT for the
// front end. A handler
// only notes the signal and writes a byte to a pipe, so a blocked wait wakes
// up and the normal flow of control restores the terminal. Should a second
// ending signal arrive before that happens, the handler itself puts the
// terminal back (async-signal-safe calls only) and the signal ends the
// program. Every other signal whose default ends the program (SIGQUIT,
// SIGUSR1, SIGPIPE, a fault ...) does so at once, after the handler has put
// the terminal back, with the signal's own status; those ignored when the
// program started stay ignored.
// One instance at a time: signal dispositions belong to the process.
class SignalCatcher {
 public:
  // tty_fd: the terminal to restore in an emergency; its current modes are
  // the ones restored.
  explicit SignalCatcher(int tty_fd);
  ~SignalCatcher();
  SignalCatcher(const SignalCatcher&) = delete;
  SignalCatcher& operator=(const SignalCatcher&) = delete;

  // The bytes that reset the terminal's display in an emergency.
  void set_emergency_reset(const std::string& bytes);

  // Readable when a signal arrived.
  int wake_fd() const;

  struct Pending {
    bool resized = false;
    bool stop_asked = false;  // SIGTSTP: stop() when the terminal is back
    bool continued = false;   // SIGCONT, after a stop of any kind
    int ending_signal = 0;    // 0 when none
  };
  // Empties the pipe and reports what arrived since the last call; an ending
  // signal stays reported once it came.
  Pending take();

  // Stops the program as SIGTSTP would have, with the rest of its process
  // group when `whole_group` (as the terminal's suspend key stops a job);
  // returns once it is continued, or at once when the system discards the
  // stop (a program that is the terminal's first process has no one to
  // continue it).
  void stop(bool whole_group = false);
};

}  // namespace terminal
