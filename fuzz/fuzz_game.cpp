// The whole game, headless, played by an arbitrary key stream. The first
// four bytes are the time of day (so the galaxy); every further byte is one
// key or one of the few macros below that let a stream reach deep turns.
// At every prompt the state must hold its invariants (judged again only
// when it changed); the run ends when the stream does (console::OutOfKeys),
// at the game's own end or at a Ctrl-C break.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/console.hpp"
#include "console/fatal.hpp"
#include "console/headless.hpp"
#include "console/keys.hpp"
#include "console/platform.hpp"
#include "game_audit.hpp"
#include "run/program.hpp"
#include "state/game.hpp"

namespace {

using console::Key;

// Byte codes with a meaning of their own; every other byte is typed as the
// character of that code.
constexpr std::uint8_t MOVE = 0xF0;  // next byte picks a candidate
constexpr std::uint8_t ENTER = 0xF1;
constexpr std::uint8_t F1 = 0xF2;         // at a key wait
constexpr std::uint8_t F1_POLLED = 0xF3;  // seen while the game polls
constexpr std::uint8_t RAW = 0xFF;        // next byte typed as it is

constexpr Key EXTENDED[] = {Key::INSERT, Key::DELETE, Key::LEFT,
                            Key::RIGHT,  Key::END,    Key::CTRL_END,
                            Key::HOME,   Key::UP,     Key::CTRL_LEFT,
                            Key::F5,     Key::PAGE_UP};
static_assert(RAW - F1_POLLED - 1 == std::size(EXTENDED));

[[noreturn]] void broken(const std::string& what,
                         const console::Screen& screen) {
  std::fprintf(stderr, "invariant broken: %s\n", what.c_str());
  for (int row = 1; row <= console::SCREEN_ROWS; ++row) {
    std::fprintf(stderr, "%2d|%s|\n", row,
                 soak::row_bytes(screen, row).c_str());
  }
  std::abort();
}

// Serves the stream itself rather than through HeadlessPlatform: no copy of
// the keys, and no copy of the frame at every present. A key wait comes
// right after a present, so the console's own screen is the frame shown.
class FuzzPlatform : public console::Platform {
 public:
  FuzzPlatform(const std::uint8_t* data, std::size_t size)
      : data_(data), size_(size) {}

  void watch(const game::Game& game) { game_ = &game; }
  void set_time(console::TimeOfDay time) { time_ = time; }

  void present(const console::Frame&) override {}
  console::TimeOfDay time_of_day() override { return time_; }
  void sleep_ms(int) override {}
  void beep() override {}

  Key wait_key() override {
    // Only the line editor waits for a key, at a prompt, where the state is
    // whole; and it gives control back to the game only with the Enter that
    // ends a line. So the state can have changed only before the first wait
    // and after an Enter: the other waits of a line are not judged.
    if (game_ != nullptr && line_ended_) {
      const console::Screen& screen = game_->console.screen();
      const std::string what =
          audit_.check(game_->state, screen, game_->console.cursor());
      if (!what.empty()) {
        broken(what, screen);
      }
    }
    for (;;) {
      if (pending_next_ < pending_count_) {
        const Key key = pending_[pending_next_++];
        line_ended_ = key == console::char_key(13);
        return key;
      }
      if (next_ >= size_) {
        throw console::OutOfKeys();
      }
      pending_next_ = 0;
      pending_count_ = 0;
      decode(data_[next_++]);
    }
  }

  std::optional<Key> poll_key() override {
    if (polled_f1_ > 0) {
      --polled_f1_;
      return Key::F1;
    }
    return std::nullopt;
  }

 private:
  void decode(std::uint8_t byte) {
    switch (byte) {
      case MOVE:
        type_candidate(next_ < size_ ? data_[next_++] : 0);
        return;
      case ENTER:
        push(console::char_key(13));
        return;
      case F1:
        push(Key::F1);
        return;
      case F1_POLLED:
        ++polled_f1_;
        return;
      case RAW:
        if (next_ < size_) {
          push(console::char_key(data_[next_++]));
        }
        return;
      default:
        break;
    }
    if (byte > F1_POLLED) {
      push(EXTENDED[byte - F1_POLLED - 1]);
    } else {
      push(console::char_key(byte));
    }
  }

  void push(Key key) { pending_[pending_count_++] = key; }

  // A digit and a letter naming one of the offered squares, then Enter.
  void type_candidate(std::uint8_t pick) {
    const game::GameState& state = game_->state;
    if (state.candidate_count < 1) {
      return;  // nothing offered (the galaxy is full): types nothing
    }
    const game::Square square =
        state.candidates[1 + pick % state.candidate_count];
    const char letter =
        static_cast<char>(((pick & 0x80) != 0 ? 'a' : 'A') + square.column - 1);
    push(console::char_key('0' + square.row));
    push(console::char_key(letter));
    push(console::char_key(13));
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t next_ = 0;
  // The keys of one decoded byte: a move is three.
  std::array<Key, 3> pending_{};
  std::size_t pending_count_ = 0;
  std::size_t pending_next_ = 0;
  int polled_f1_ = 0;
  bool line_ended_ = true;
  console::TimeOfDay time_;
  const game::Game* game_ = nullptr;
  soak::GameAudit audit_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 4) {
    return 0;
  }
  FuzzPlatform platform(data + 4, size - 4);
  platform.set_time({data[0] % 24, data[1] % 60, data[2] % 60, data[3] % 100});
  console::Console con(platform);
  game::Game game(con);
  platform.watch(game);
  try {
    run::run_program(game);
  } catch (const console::OutOfKeys&) {
    // the stream ended in the middle of the run
  } catch (const console::FatalError& error) {
    if (error.kind() != console::FatalError::Kind::BREAK) {
      // No answer a player can type may end the game with an error.
      std::fprintf(stderr, "fatal error: %s\n", error.what());
      std::abort();
    }
  }
  return 0;
}
