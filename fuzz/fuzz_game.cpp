// The whole game, headless, played by an arbitrary key stream. The first
// four bytes are the time of day (so the galaxy); every further byte is one
// key or one of the few macros below that let a stream reach deep turns.
// At every key wait the state must hold its invariants; the run ends when
// the stream does (console::OutOfKeys), at the game's own end or at a
// Ctrl-C break.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

#include "console/console.hpp"
#include "console/fatal.hpp"
#include "console/headless.hpp"
#include "console/keys.hpp"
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

class FuzzPlatform : public console::HeadlessPlatform {
 public:
  FuzzPlatform(const std::uint8_t* data, std::size_t size)
      : data_(data), size_(size) {}

  void watch(const game::Game& game) { game_ = &game; }

  Key wait_key() override {
    // The game only waits at prompts, where its state is whole.
    if (game_ != nullptr && !soak::in_game_length_dialogue(last_screen())) {
      const std::string what =
          audit_.check(game_->state, last_screen(), last_cursor());
      if (!what.empty()) {
        broken(what, last_screen());
      }
    }
    for (;;) {
      if (!pending_.empty()) {
        const Key key = pending_.front();
        pending_.pop_front();
        return key;
      }
      if (next_ >= size_) {
        throw console::OutOfKeys();
      }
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
        pending_.push_back(console::char_key(13));
        return;
      case F1:
        pending_.push_back(Key::F1);
        return;
      case F1_POLLED:
        ++polled_f1_;
        return;
      case RAW:
        if (next_ < size_) {
          pending_.push_back(console::char_key(data_[next_++]));
        }
        return;
      default:
        break;
    }
    if (byte > F1_POLLED) {
      pending_.push_back(EXTENDED[byte - F1_POLLED - 1]);
    } else {
      pending_.push_back(console::char_key(byte));
    }
  }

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
    pending_.push_back(console::char_key('0' + square.row));
    pending_.push_back(console::char_key(letter));
    pending_.push_back(console::char_key(13));
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t next_ = 0;
  std::deque<Key> pending_;
  int polled_f1_ = 0;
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
