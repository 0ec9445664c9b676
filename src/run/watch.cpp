#include "run/watch.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "console/console.hpp"
#include "console/fatal.hpp"
#include "console/keys.hpp"
#include "record/recording.hpp"
#include "run/kept_play.hpp"
#include "run/program.hpp"
#include "run/typist.hpp"
#include "state/game.hpp"

namespace run {
namespace {

// The paces + and - step through, in milliseconds a key.
constexpr std::array<int, 12> PACES = {0,   8,   15,   30,   60,   125,
                                       250, 500, 1000, 2000, 5000, 10000};
// How long a wait sleeps before it looks at the keyboard again.
constexpr int SLICE_MS = 25;
constexpr console::Key CTRL_C = console::char_key(3);

// Replay the game from its start to this many answers, then pause.
struct Rewind {
  int answers;
};
struct Stop {};

// What the watcher wants, kept over the replays a step back starts.
struct Controls {
  int pace_ms = DEFAULT_PACE_MS;
  bool paused = false;
  bool step = false;        // pause at the next answer
  int fast_until = 0;       // answers replayed unseen, then a pause
  bool to_the_end = false;  // every answer replayed unseen
};

int quicker(int pace_ms) {
  const auto* at = std::lower_bound(PACES.begin(), PACES.end(), pace_ms);
  return at == PACES.begin() ? PACES.front() : *(at - 1);
}

int slower(int pace_ms) {
  const auto* at = std::upper_bound(PACES.begin(), PACES.end(), pace_ms);
  return at == PACES.end() ? PACES.back() : *at;
}

// Between the game and its record: shows the game's screens, spends the
// pace's time on each key and pause, and hears the watcher's keys.
class Watcher : public console::Platform {
 public:
  Watcher(const record::Record& record,
          console::Platform& screen,
          Controls& controls,
          const WatchHooks& hooks)
      : record_(record),
        replayer_(record, end_),
        screen_(screen),
        controls_(controls),
        hooks_(hooks) {}

  void present(const console::Frame& frame) override {
    replayer_.present(frame);
    screen_shown_ = frame.screen;
    cursor_shown_ = frame.cursor;
    border_shown_ = frame.border;
    shown_ = true;
    if (!fast()) {
      screen_.present(frame);
    }
  }
  console::Key wait_key() override {
    spend(controls_.pace_ms);
    past_the_record();
    return replayer_.wait_key();
  }
  std::optional<console::Key> poll_key() override {
    past_the_record();
    return replayer_.poll_key();
  }
  console::TimeOfDay time_of_day() override {
    past_the_record();
    return replayer_.time_of_day();
  }
  void sleep_ms(int milliseconds) override {
    replayer_.sleep_ms(milliseconds);
    // The game's pauses and a computer's typing, at the pace's measure.
    spend(static_cast<int>(static_cast<long long>(milliseconds) *
                           controls_.pace_ms / DEFAULT_PACE_MS));
  }
  void beep() override {
    if (!fast()) {
      screen_.beep();
    }
  }
  void answer_accepted(const console::Frame& frame) override {
    replayer_.answer_accepted(frame);
    ++answers_;
    if (hooks_.at) {
      hooks_.at(answers_);
    }
    const bool arrived =
        !controls_.to_the_end && answers_ == controls_.fast_until;
    if (arrived || (controls_.step && !fast())) {
      // Paused on the very screen the answer was taken at.
      controls_.fast_until = 0;
      controls_.step = false;
      controls_.paused = true;
      screen_.present(frame);
      spend(0);
    }
  }

  // A computer's typing is the record's, as in any replay.
  void lines_typed(int seat, const console::ComputerLines& lines) override {
    replayer_.lines_typed(seat, lines);
  }
  console::KeptTyping kept_typing() override { return replayer_.kept_typing(); }
  console::ComputerLines kept_lines(int seat) override {
    return replayer_.kept_lines(seat);
  }
  void answer_typed_by(int seat) override { replayer_.answer_typed_by(seat); }
  std::optional<console::Hands> hands(int seat) override {
    if (!replayer_.replaying()) {
      return std::nullopt;  // the next wait ends the replay
    }
    return replayer_.hands(seat);
  }
  std::optional<console::Key> wait_key_at(int seat) override {
    past_the_record();
    const auto key = replayer_.wait_key_at(seat);
    if (key) {
      spend(controls_.pace_ms);  // a person's key, at the watcher's pace
    }
    return key;
  }

  // The screen the replay stands at.
  void show_last() {
    if (shown_) {
      screen_.present(
          console::Frame{screen_shown_, cursor_shown_, border_shown_});
    }
  }
  int answers() const { return answers_; }
  // A place the page's slider asks for: the replay goes there from the
  // start and pauses.
  void sought() const {
    if (hooks_.seek) {
      if (const auto answers = hooks_.seek()) {
        throw Rewind{
            std::clamp(*answers, 0, static_cast<int>(record_.blocks.size()))};
      }
    }
  }

  void control(console::Key key) {
    sought();
    if (key == console::char_key(' ')) {
      controls_.paused = !controls_.paused;
    } else if (key == console::Key::RIGHT) {
      controls_.paused = false;
      controls_.step = true;
    } else if (key == console::Key::LEFT) {
      throw Rewind{std::max(0, answers_ - 1)};
    } else if (key == console::char_key('+')) {
      controls_.pace_ms = quicker(controls_.pace_ms);
    } else if (key == console::char_key('-')) {
      controls_.pace_ms = slower(controls_.pace_ms);
    } else if (key == console::Key::END) {
      controls_.to_the_end = true;
      controls_.paused = false;
    } else if (key == console::char_key('q') || key == console::char_key('Q') ||
               key == CTRL_C) {
      throw Stop();
    }
  }

 private:
  // A game the record stops in ends where its last answer left it.
  void past_the_record() const {
    if (!replayer_.replaying() && !record_.finished) {
      throw PastTheRecord();
    }
  }

  bool fast() const {
    return controls_.to_the_end || answers_ < controls_.fast_until;
  }

  // Waits this long, or for as long as the watcher pauses, hearing keys.
  void spend(int milliseconds) {
    int left = milliseconds;
    for (;;) {
      while (!fast()) {
        const auto key = screen_.poll_key();
        if (!key) {
          break;
        }
        control(*key);
      }
      if (fast()) {
        return;
      }
      if (controls_.paused) {
        control(screen_.wait_key());
        continue;
      }
      if (left <= 0) {
        return;
      }
      const int slice = std::min(left, SLICE_MS);
      screen_.sleep_ms(slice);
      left -= slice;
    }
  }

  const record::Record& record_;
  EndOfRecord end_;
  record::Replayer replayer_;
  console::Platform& screen_;
  Controls& controls_;
  const WatchHooks& hooks_;
  console::Screen screen_shown_;
  console::CursorState cursor_shown_;
  int border_shown_ = 0;
  bool shown_ = false;
  int answers_ = 0;
};

}  // namespace

Watched watch_record(const record::Record& record,
                     console::Platform& screen,
                     int pace_ms,
                     const WatchHooks& hooks) {
  Controls controls;
  controls.pace_ms = std::clamp(pace_ms, 0, PACES.back());
  for (;;) {
    Watcher watcher(record, screen, controls, hooks);
    if (hooks.at) {
      hooks.at(0);
    }
    console::Console con(watcher);
    game::Game game(con);
    try {
      try {
        run_program(game, options_of(record.header));
      } catch (const PastTheRecord&) {
      }
      // The last screen stays until a key; Left still steps back.
      watcher.show_last();
      if (hooks.at_end) {
        hooks.at_end();
      }
      const console::Key key = screen.wait_key();
      watcher.sought();
      if (key != console::Key::LEFT) {
        return Watched::ENDED;
      }
      watcher.control(key);
    } catch (const Rewind& rewind) {
      controls.fast_until = rewind.answers;
      controls.to_the_end = false;
      controls.step = false;
      controls.paused = true;
    } catch (const Stop&) {
      return Watched::STOPPED;
    } catch (const console::FatalError& error) {
      // A game that ended with an error: shown as it showed it.
      console::report_fatal(con, error);
      watcher.show_last();
      throw;
    }
  }
}

}  // namespace run
