// Plays a game headless through the build's own recorder and writes its
// record: people answer from the screen, computers as they do.
// make_record OUT PLAYERS COMPUTERS PACE ANSWERS [LEVEL]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/headless.hpp"
#include "run/program.hpp"
#include "run/record.hpp"
#include "run/recording.hpp"
#include "state/game.hpp"
#ifdef WITH_LEVELS
#include "rules/strategy/levels.hpp"
#endif

// Plays one game with keys made on demand and saves the text its recorder emits. Person sits at
// the bottom as the platform, the Recorder wraps it, and the Console and Game run on top, so a
// request for a key comes down to Person, which reads the prompt off its own screen and queues a
// reply. The recorder's text gathers in main, where the sink throws Enough to unwind out of
// run_program once the wanted number of answers is in.
struct Enough {};

class Person : public console::HeadlessPlatform {
 public:
  const game::GameState* state = nullptr;
  int players = 2;
  int names = 0;
  int moves = 0;
  console::Key wait_key() override {
    if (keys_left() == 0)
      answer();
    return HeadlessPlatform::wait_key();
  }
  void type(const std::string& s) {
    std::vector<console::Key> line;
    for (char c : s)
      line.push_back(console::char_key(static_cast<std::uint8_t>(c)));
    line.push_back(console::char_key(13));
    add_keys(line);
  }
  std::string row_text() {
    const auto& sc = last_screen();
    const auto& cu = last_cursor();
    std::string t;
    // The row above is read whole in case the prompt wrapped: with the cursor at row 5, column 12,
    // this takes columns 1 to 40 of row 4, then 1 to 11 of row 5.
    for (int r = cu.row - 1; r <= cu.row; ++r) {
      if (r < 1)
        continue;
      int last = r == cu.row ? cu.column - 1 : 40;
      for (int c = 1; c <= last; ++c)
        t.push_back(static_cast<char>(sc.at(r, c).code));
    }
    return t;
  }
  void answer() {
    const std::string t = row_text();
    if (t.find("HOW MANY PLAYERS") != std::string::npos)
      return type(std::to_string(players));
    if (t.find("YOUR NAME") != std::string::npos) {
      static const char* const N[] = {"ANN", "BOB", "CY", "DI"};
      return type(N[names++ % 4]);
    }
    if (t.find("YOUR MOVE") != std::string::npos) {
      // Now and then the second candidate, so that the game is not the
      // bench's.
      const game::Square sq = state->candidates[(moves++ % 3 == 2) ? 2 : 1];
      // Row as a digit, column as a letter: row 4, column 5 is typed as 4E.
      return type(std::string{static_cast<char>('0' + sq.row),
                              static_cast<char>('A' + sq.column - 1)});
    }
    if (t.find("New maximum=") != std::string::npos)
      return type("");
    if (t.find("ANOTHER GAME") != std::string::npos)
      return type("N");
    if (t.find("YOU NOW OWN") != std::string::npos) {
      // The last MAX= wins, as the row above may hold an earlier one. A maximum of 3 buys 2, while
      // 1 gets a bare Enter.
      const std::size_t at = t.rfind("MAX=");
      const bool pay = at != std::string::npos &&
                       std::strtof(t.c_str() + at + 4, nullptr) >= 2.0f;
      return type(pay ? "2" : "");
    }
    std::fprintf(stderr, "unknown prompt: [%s]\n", t.c_str());
    std::exit(3);
  }
};

int main(int argc, char** argv) {
  if (argc < 6)
    return 2;
  const std::string out = argv[1];
  Person person;
  person.players = std::atoi(argv[2]);
  run::Options options;
  options.computers = std::atoi(argv[3]);
  options.pace_ms = std::atoi(argv[4]);
  // With 0 the count, which is raised before it is compared, never matches, so the game plays to
  // its end.
  const int answers = std::atoi(argv[5]);
#ifdef WITH_LEVELS
  if (argc > 6)
    options.level = *strategy::level_named(argv[6]);
#endif
  person.set_time(console::TimeOfDay{9, 41, 27, 35});
  std::string text;
  int count = 0;
  run::record::Header header;
  header.options = options;
  bool finished = false;
  {
    run::record::Recorder recorder(
        person,
        [&](std::string_view lines) {
          // Appended before the throw, so the answer that reaches the limit is still kept.
          text += lines;
          if (lines.find(" a ") != std::string_view::npos && ++count == answers)
            throw Enough();
        },
        header);
    console::Console con(recorder);
    game::Game game(con);
    // Must be set before the run, since answer() picks moves through this pointer.
    person.state = &game.state;
    try {
      run::run_program(game, options);
      recorder.finish();
      finished = true;
    } catch (const Enough&) {
    }
    std::fprintf(stderr, "answers %d move_count %d finished %d\n", count,
                 game.state.move_count, finished);
  }
  std::ofstream(out, std::ios::binary) << text;
}
