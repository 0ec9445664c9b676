/*
 * Reads the command line, settles what is to run and runs it: a game, a replay, a story, a list of
 * kept games or the separate room client. main calls parse, which refuses bad or clashing options,
 * then serves the modes that need no terminal, and after that loads a named record and checks for
 * a terminal. play_kept decides between the kept game, a record file and a new game, and play runs
 * the choice with its record written as it goes. Errors travel up as exceptions to main, which
 * turns them into a message and an exit status.
 */
#include <unistd.h>

#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "console/fatal.hpp"
#include "console/plain_number.hpp"
#include "record/record.hpp"
#include "record/recording.hpp"
#include "record/store.hpp"
#include "run/kept_play.hpp"
#include "run/program.hpp"
#include "run/story.hpp"
#include "run/watch.hpp"
#include "state/game.hpp"
#include "state/move_number.hpp"
#include "terminal/curses_platform.hpp"
#include "terminal/kept_games.hpp"
#include "terminal/story_command.hpp"

namespace {

// The limits in this text, and those in parse's messages, are written out by hand. They have to be
// changed together with run::MAX_COMPUTERS and run::MAX_PACE_MS, which do the actual checking.
constexpr const char* USAGE =
    "usage: novaroute [--computer N] [--level L] [--pace MS] [--new]\n"
    "                 [--record FILE]\n"
    "       novaroute --resume [FILE] [--record FILE]\n"
    "       novaroute --replay FILE [--pace MS]\n"
    "       novaroute --story [FILE]\n"
    "       novaroute --list\n"
#ifdef NOVAROUTE_JOIN
    "       novaroute --join URL\n"
#endif
    "\n"
    "A trading game for two to four players at one keyboard. Every game is\n"
    "kept as it is played, and a game that was left goes on where it was.\n"
    "\n"
    "  --computer N   the last N seats (1 to 4) are computer players; with N\n"
    "                 not less than the number of players the computer plays\n"
    "                 every seat and you watch\n"
    "  --level L      how well the computer plays: easy (a beginner can\n"
    "                 win), normal (the default) or hard (it searches ahead)\n"
    "  --pace MS      a computer types one key every MS milliseconds\n"
    "                 (0 to 10000, default 125; 0 for no delay); with\n"
    "                 --replay, the time each key of the record takes\n"
    "  --new          start a new game, putting a kept one aside unasked\n"
    "  --resume       go on with the kept game without asking\n"
    "  --resume FILE  go on with the game of a record file\n"
    "  --replay FILE  play a record back to watch: space pauses, Right and\n"
    "                 Left step one answer on and back, + and - change the\n"
    "                 pace, End jumps to the end, q or Ctrl-C stops\n"
    "  --record FILE  write the game's record to FILE as well\n"
    "  --story [FILE] who led when and why in a record's game (the last\n"
    "                 finished game by default), and every player's net\n"
    "                 worth over the game as a chart\n"
#ifdef NOVAROUTE_JOIN
    "  --join URL     play a seat of a room on a game server (or watch it),\n"
    "                 by the link the server gave\n"
#endif
    "  --list         list the kept games (in play, put aside, finished)\n"
    "                 with their players, move and turn, and their files,\n"
    "                 which --resume FILE goes on with\n"
    "  --help         show this and exit\n"
    "\n"
    "Games are kept in $XDG_STATE_HOME/novaroute (~/.local/state/novaroute).\n";

#ifdef NOVAROUTE_JOIN
// When this is false, parse does not know '--join' and reports it as an unknown option, so main
// never gets as far as run_join.
constexpr bool JOIN = true;
#else
constexpr bool JOIN = false;
#endif

// The command line as parse read it. The _given flags tell an option that was typed from a
// default, which the values in options cannot show: '--pace 125' clashes with '--resume' though
// 125 is the default anyway.
struct Parsed {
  run::Options options;
  bool computer_given = false;
  bool pace_given = false;
  bool level_given = false;
  bool fresh = false;   // --new
  bool resume = false;  // --resume, with or without a file
  std::string resume_file;
  bool story = false;  // --story, with or without a file
  std::string story_file;
  std::string replay_file;
  std::string record_file;
  std::string join;  // a room's link
  bool help = false;
  bool list = false;  // --list
  std::string error;  // empty when the command line is good
};

// Options that do not go together, or go only with another.
std::string conflicts(const Parsed& parsed) {
  // Returns the first clash found, or an empty string. The checks build on each other: '--list'
  // has already been ruled out against the rest, so the later checks need not name it.
  if (parsed.list &&
      (parsed.story || parsed.resume || parsed.fresh || parsed.computer_given ||
       parsed.level_given || parsed.pace_given || !parsed.record_file.empty() ||
       !parsed.replay_file.empty() || !parsed.join.empty())) {
    return "'--list' lists the kept games: it takes no other option";
  }
  if (parsed.story &&
      (parsed.resume || parsed.fresh || parsed.computer_given ||
       parsed.level_given || parsed.pace_given || !parsed.record_file.empty() ||
       !parsed.replay_file.empty() || !parsed.join.empty())) {
    return "'--story' tells of a record's game: it takes no other option";
  }
  if (!parsed.join.empty() &&
      (parsed.resume || parsed.fresh || parsed.computer_given ||
       parsed.level_given || parsed.pace_given || !parsed.record_file.empty() ||
       !parsed.replay_file.empty())) {
    return "'--join' plays a room's seat as the server runs it: it takes no "
           "other option";
  }
  const bool replay = !parsed.replay_file.empty();
  // The pace is the one setting missing from this test, because main hands it on to watch.
  if (replay && (parsed.resume || parsed.fresh || parsed.computer_given ||
                 parsed.level_given || !parsed.record_file.empty())) {
    return "'--replay' plays a record back as it is: it takes only '--pace'";
  }
  // '--record' is left out here on purpose: a game that goes on may still be copied to a file.
  if (parsed.resume && (parsed.fresh || parsed.computer_given ||
                        parsed.level_given || parsed.pace_given)) {
    return "'--resume' goes on with a game as it was: its record sets the "
           "computers, their level and the pace";
  }
  return "";
}

// Stops at the first argument it cannot use and returns with error set, so the other fields are
// then only partly filled. When an option is repeated, its last value counts.
Parsed parse(int argc, char** argv) {
  Parsed parsed;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      parsed.help = true;
      continue;
    }
    if (arg == "--list") {
      parsed.list = true;
      continue;
    }
    if (arg == "--new") {
      parsed.fresh = true;
      continue;
    }
    if (arg == "--story") {
      parsed.story = true;
      // Only an argument that does not begin with '-' is taken as the file, so in '--story --list'
      // the second stays an option and is then refused as a clash.
      if (i + 1 < argc && argv[i + 1][0] != '-') {
        parsed.story_file = argv[++i];
      }
      continue;
    }
    if (arg == "--resume") {
      parsed.resume = true;
      // A file may follow; an option may not be one.
      if (i + 1 < argc && argv[i + 1][0] != '-') {
        parsed.resume_file = argv[++i];
      }
      continue;
    }
    std::string_view name = arg;
    std::optional<std::string_view> value;
    // Splits at the first '=' only: '--pace=50' gives '--pace' and '50', and '--record=a=b' keeps
    // 'a=b' as the file name.
    if (const auto eq = arg.find('='); eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    const bool computer = name == "--computer";
    const bool file = name == "--replay" || name == "--record";
    const bool join = JOIN && name == "--join";
    const bool level = name == "--level";
    // The name is checked before a value is looked for, so an unknown option is reported as such
    // and not as one lacking its value.
    if (!computer && !file && !join && !level && name != "--pace") {
      parsed.error = (arg.starts_with("-") ? "unknown option '"
                                           : "unexpected argument '") +
                     std::string(arg) + "'";
      return parsed;
    }
    if (!value) {
      if (i + 1 >= argc) {
        parsed.error = "option '" + std::string(name) + "' needs a value";
        return parsed;
      }
      // Here the next argument is the value whatever it begins with, unlike the optional file
      // after '--resume' or '--story'.
      value = argv[++i];
    }
    if (join) {
      if (value->empty()) {
        parsed.error = "option '--join' needs a room's link";
        return parsed;
      }
      parsed.join = *value;
      continue;
    }
    if (file) {
      if (value->empty()) {
        parsed.error = "option '" + std::string(name) + "' needs a file name";
        return parsed;
      }
      (name == "--replay" ? parsed.replay_file : parsed.record_file) = *value;
      continue;
    }
    if (level) {
      const auto named = strategy::level_named(*value);
      if (!named) {
        parsed.error = "option '--level' wants easy, normal or hard, not '" +
                       std::string(*value) + "'";
        return parsed;
      }
      parsed.options.level = *named;
      parsed.level_given = true;
      continue;
    }
    // One conversion serves both numeric options; only the limits differ. A pace may be 0, for no
    // delay, but the number of computers starts at 1.
    const auto number =
        computer ? console::plain_number(*value, 1, run::MAX_COMPUTERS)
                 : console::plain_number(*value, 0, run::MAX_PACE_MS);
    if (!number) {
      parsed.error = "option '" + std::string(name) + "' wants " +
                     (computer ? "a number of seats from 1 to 4"
                               : "milliseconds from 0 to 10000") +
                     ", not '" + std::string(*value) + "'";
      return parsed;
    }
    (computer ? parsed.options.computers : parsed.options.pace_ms) =
        static_cast<int>(*number);
    (computer ? parsed.computer_given : parsed.pace_given) = true;
  }
  // Runs once everything has been read, so the order in which the options were typed makes no
  // difference.
  parsed.error = conflicts(parsed);
  return parsed;
}

// The room's client is a program of its own, beside this one: local play
// never loads the network code.
int run_join(const std::string& link) {
  std::array<char, 4096> self{};
  // readlink adds no terminating zero, so the path must be built from the returned length.
  const ssize_t length = readlink("/proc/self/exe", self.data(), self.size());
  std::string client = "novaroute-join";
  // A result that fills the whole buffer may have been cut short, so it is not used. On that or a
  // failed readlink, client keeps its bare name.
  if (length > 0 && static_cast<std::size_t>(length) < self.size()) {
    const std::string_view path(self.data(), static_cast<std::size_t>(length));
    // Keeps the folder with its slash: '/usr/games/novaroute' leads to
    // '/usr/games/novaroute-join'.
    client.insert(0, path.substr(0, path.rfind('/') + 1));
  }
  // On success execl replaces this process and does not return, so whatever follows is the failure
  // path, with the reason in errno.
  execl(client.c_str(), client.c_str(), link.c_str(),
        static_cast<char*>(nullptr));
  std::fprintf(stderr,
               "novaroute: --join runs %s, the room's client (make server "
               "builds it): %s\n",
               client.c_str(), std::strerror(errno));
  return 1;
}

// A fatal error the screen has shown, again on standard error once the
// terminal is back, so that it stays readable.
int report_again(terminal::CursesPlatform& platform,
                 const console::FatalError& error) {
  // Comes before the printing, as text written while the game's screen is still up would not stay
  // readable.
  platform.restore();
  if (error.kind() == console::FatalError::Kind::ERROR) {
    std::fprintf(stderr, "%s in %s\n", error.message().c_str(),
                 error.place().c_str());
  } else {
    std::fprintf(stderr, "*Break*\n");
  }
  return 1;
}

// Shows a fatal error as the game does, and again on standard error.
int report(console::Console& con,
           terminal::CursesPlatform& platform,
           const console::FatalError& error) {
  // Has to come before report_again, which gives the terminal back and with it the game's screen.
  console::report_fatal(con, error);
  return report_again(platform, error);
}

// Where the kept game stands, for the question whether to go on with it.
std::string kept_game_text(const game::GameState& state) {
  std::string names;
  for (int p = 1; p <= state.player_count; ++p) {
    const std::string& name = state.players[p].name;
    // One missing name is enough to count the game as still being set up, even if earlier players
    // have theirs.
    if (name.empty()) {
      return "still in its set-up";
    }
    // Puts the separator in front of each name: three players read 'A, B and C', two read 'A and
    // B'.
    names += (p == 1 ? "" : p == state.player_count ? " and " : ", ") + name;
  }
  // Reached with no names when the player count is still 0 and the loop never ran.
  if (names.empty()) {
    return "still in its set-up";
  }
  return names + ", at move " + std::to_string(game::move_number(state)) +
         " of " + std::to_string(state.max_moves);
}

// LEAVE stands for input that ended without an answer.
enum class Answer { GO_ON, NEW_GAME, LEAVE };

// Asked once, before the game's first screen, in plain lines.
Answer ask_to_go_on(const terminal::LoadedRecord& kept) {
  std::printf("novaroute: a game is kept (%s).\n",
              kept_game_text(kept.checked.state).c_str());
  for (;;) {
    std::printf(
        "Press Enter to go on with it, or N and Enter for a new "
        "game: ");
    std::fflush(stdout);
    std::array<char, 64> line{};
    // End of input or a read error: without this return the loop would ask for ever. The line
    // break finishes the line the question was left on.
    if (std::fgets(line.data(), line.size(), stdin) == nullptr) {
      std::printf("\n");
      return Answer::LEAVE;
    }
    const std::string_view answer(line.data());
    // fgets keeps the line break, so a bare Enter arrives as '\n' and the answers are compared
    // with theirs included. Anything else brings the question again.
    if (answer == "\n") {
      return Answer::GO_ON;
    }
    if (answer == "n\n" || answer == "N\n") {
      return Answer::NEW_GAME;
    }
  }
}

void say_what_is_set_aside(const terminal::LoadedRecord& loaded,
                           const std::filesystem::path& file) {
  // The two notes are independent: a record can call for both, one or neither. Neither stops the
  // game from going on.
  if (loaded.torn) {
    std::fprintf(stderr,
                 "novaroute: %s: its last line was cut short as it was "
                 "written, and is dropped\n",
                 file.c_str());
  }
  if (loaded.screens_set_aside) {
    std::fprintf(stderr, "novaroute: %s, %s\n", file.c_str(),
                 loaded.screens_set_aside->c_str());
  }
}

// The kept game's record, and a copy of it where --record names one.
class TerminalStore : public record::Store {
 public:
  // Owns neither object, so both must outlive the store. The copy may be null, meaning that no
  // second file was asked for.
  TerminalStore(terminal::KeptGames& kept, record::FileStore* copy)
      : kept_(kept), copy_(copy) {}
  void append(std::string_view lines) override {
    // The kept record is written first; if that throws, the copy does not get the lines either.
    kept_.write(lines);
    if (copy_ != nullptr) {
      copy_->append(lines);
    }
  }

 private:
  terminal::KeptGames& kept_;
  record::FileStore* copy_;
};

// A game, new or going on from its record, kept as it is played.
int play(const run::Options& options,
         const terminal::LoadedRecord* going_on,
         terminal::KeptGames& kept,
         record::FileStore* copy) {
  // The store, platform and teller are locals that the hooks and options refer to, so they have to
  // live until play_kept returns. A null going_on means a new game.
  TerminalStore store(kept, copy);
  terminal::CursesPlatform platform;
  run::StoryTeller teller;
  // The caller's options are const, so the teller is attached to a copy of them.
  run::Options told = options;
  told.turns = &teller;
  // Stays 0 unless the stopped hook runs, which is how a fatal error inside the game becomes the
  // exit status.
  int status = 0;
  const run::KeptHooks hooks{
      .stopped =
          [&platform, &status](console::Console& con,
                               const console::FatalError& error) {
            status = report(con, platform, error);
          },
      // The terminal first: the players are done, the disk can take its
      // time.
      .over =
          [&platform, &teller](const game::GameState& /*state*/) {
            platform.restore();
            // The final standings stay on the normal screen, in its
            // scrollback.
            std::fputs(
                terminal::last_word(teller, terminal::output_look()).c_str(),
                stdout);
            std::fflush(stdout);
          },
  };
  const run::Ending ending =
      run::play_kept(platform, store, going_on, told, hooks);
  // A game that ended as BROKEN is not filed among the finished ones.
  if (ending != run::Ending::BROKEN) {
    kept.keep_finished();
  }
  return status;
}

// A record played back to watch, with the watcher's keys; the last screen
// stays until a key.
int watch(const terminal::LoadedRecord& loaded, int pace_ms) {
  // Declared outside the try block so that the handler can still use it to restore the terminal.
  terminal::CursesPlatform platform;
  try {
    run::watch_record(loaded.record, platform, pace_ms);
  } catch (const console::FatalError& error) {
    // Goes straight to report_again, since there is no console at hand here for report to draw on.
    return report_again(platform, error);
  }
  return 0;
}

// Settles which game to play from the kept games and the command line, and
// plays it. Records are read and checked before the terminal is touched.
int play_kept(const Parsed& parsed,
              std::optional<terminal::LoadedRecord> from_file) {
  // Working out the folder can throw a RecordFileError, which main catches.
  terminal::KeptGames kept(terminal::kept_games_folder(
      std::getenv("XDG_STATE_HOME"), std::getenv("HOME")));
  std::optional<terminal::LoadedRecord> going_on;
  // Read once, before any branch moves the kept game; the tests below all mean the state at the
  // start.
  const bool has_current = kept.has_current();
  if (from_file) {
    // The game kept so far gives up its place before the named record takes it, and the player is
    // told its new file.
    if (has_current) {
      const auto aside = kept.set_aside();
      std::fprintf(stderr, "novaroute: the game kept before is now %s\n",
                   aside.c_str());
    }
    kept.start_from(from_file->text);
    going_on = std::move(from_file);
  } else if (has_current && !kept.current_is_file()) {
    // Not ours to move: it could be anything.
    std::fprintf(stderr,
                 "novaroute: %s is not a record file; move it away to play\n",
                 kept.current().c_str());
    return 2;
  } else if (has_current && parsed.fresh) {
    // The old record is put aside without being loaded, so '--new' also works when that record
    // cannot be read. The message further down relies on this.
    kept.set_aside();
  } else if (has_current) {
    try {
      going_on = terminal::load_record(kept.current());
    } catch (const terminal::RecordFileError& error) {
      std::fprintf(stderr,
                   "%s\nnovaroute: 'novaroute --new' starts a new game and "
                   "keeps this record aside\n",
                   error.what());
      return 2;
    }
    say_what_is_set_aside(*going_on, kept.current());
    if (going_on->checked.end == run::Replayed::FINISHED) {
      // Left between its last answer and being kept as finished.
      if (!going_on->record.finished) {
        // The game is over but its record lacks the closing entry. The writer takes up where the
        // loaded record stops, and only the end is written before the record is filed as finished.
        kept.go_on(going_on->text.size());
        record::Writer writer;
        writer.continue_after(going_on->record);
        kept.write(writer.end());
      }
      kept.keep_finished();
      // With nothing left to go on with, the code below starts a new game, or, under '--resume',
      // says that none is kept.
      going_on.reset();
    } else if (!parsed.resume) {
      const Answer answer = ask_to_go_on(*going_on);
      // Nothing has been moved or written at this point, so the kept game is there unchanged next
      // time.
      if (answer == Answer::LEAVE) {
        return 0;
      }
      if (answer == Answer::NEW_GAME) {
        kept.set_aside();
        going_on.reset();
      }
    }
    // Runs only once the choice is final, and is skipped if the game was finished or put aside
    // above.
    if (going_on) {
      kept.go_on(going_on->text.size());
    }
  }
  // '--resume' without a file gets here when there was no kept game, or when it turned out to be
  // finished. With a file, going_on is always set.
  if (parsed.resume && !going_on) {
    std::fprintf(stderr, "novaroute: no game is kept in %s to go on with\n",
                 kept.folder().c_str());
    return 1;
  }
  // Created this late so that none of the early returns above leaves a new file behind.
  std::optional<record::FileStore> copy;
  if (!parsed.record_file.empty()) {
    copy.emplace(record::FileStore::create(parsed.record_file));
    // A copy of a game that goes on starts with everything recorded so far, so the file holds the
    // whole game and not just its later part.
    if (going_on) {
      copy->append(going_on->text);
    }
  }
  // A game that goes on takes its options from its own record and a new one from the command line.
  // The pointers lead into this function's locals, which last until play returns.
  return play(
      going_on ? run::options_of(going_on->record.header) : parsed.options,
      going_on ? &*going_on : nullptr, kept, copy ? &*copy : nullptr);
}

// The kept games in plain lines, each with the file --resume FILE takes.
int list_kept() {
  std::filesystem::path folder;
  try {
    folder = terminal::kept_games_folder(std::getenv("XDG_STATE_HOME"),
                                         std::getenv("HOME"));
  } catch (const terminal::RecordFileError& error) {
    std::fprintf(stderr, "novaroute: %s\n", error.what());
    return 1;
  }
  const auto games = terminal::list_kept_games(folder);
  // Having no games is a normal answer, not a failure, hence the status 0.
  if (games.empty()) {
    std::printf("No games are kept in %s.\n", folder.c_str());
    return 0;
  }
  std::printf("Games kept in %s:\n", folder.c_str());
  for (const terminal::KeptEntry& game : games) {
    using Kind = terminal::KeptEntry::Kind;
    const char* kind = game.kind == Kind::IN_PLAY ? "in play"
                       : game.kind == Kind::ASIDE ? "put aside"
                                                  : "finished";
    // The kind is padded to nine characters, the length of 'put aside'. The second row's indent of
    // 13 is 2 + 9 + 2, which puts the file under the description.
    std::printf("  %-9s  %s\n             %s\n", kind, game.about.c_str(),
                game.file.c_str());
  }
  return 0;
}

}  // namespace

// Exit status 2 means that the command line or a record was refused, and 1 that something failed
// later on. The order of the steps matters: each mode leaves as soon as it has what it needs.
int main(int argc, char** argv) {
  // The command line is settled before the terminal is touched.
  const Parsed parsed = parse(argc, argv);
  // Tested before help, so a faulty command line gets its message even if it also has '--help'.
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "novaroute: %s (try --help)\n", parsed.error.c_str());
    return 2;
  }
  if (parsed.help) {
    std::fputs(USAGE, stdout);
    return 0;
  }
  if (!parsed.join.empty()) {
    return run_join(parsed.join);
  }
  std::setlocale(LC_ALL, "");
  // The list and the story come before the terminal check, so their output can go to a file or a
  // pipe.
  if (parsed.list) {
    return list_kept();
  }
  if (parsed.story) {
    return terminal::tell_story(parsed.story_file);
  }
  // A record named on the command line is read and its game checked
  // first: a bad one is refused before anything else happens.
  std::optional<terminal::LoadedRecord> loaded;
  // conflicts has refused the two options together, so at most one of these names is set. If both
  // are empty, no record is loaded here.
  const std::string& named =
      parsed.replay_file.empty() ? parsed.resume_file : parsed.replay_file;
  if (!named.empty()) {
    try {
      loaded = terminal::load_record(named);
    } catch (const terminal::RecordFileError& error) {
      std::fprintf(stderr, "%s\n", error.what());
      return 2;
    }
    say_what_is_set_aside(*loaded, named);
    // A finished game can be replayed but not gone on with, so only '--resume' is turned away.
    if (!parsed.resume_file.empty() &&
        loaded->checked.end == run::Replayed::FINISHED) {
      std::fprintf(stderr,
                   "novaroute: the game of %s has ended: 'novaroute --replay "
                   "%s' plays it back\n",
                   named.c_str(), named.c_str());
      return 2;
    }
  }
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    std::fprintf(stderr, "novaroute: needs a terminal to play in\n");
    return 1;
  }
  try {
    if (!parsed.replay_file.empty()) {
      // loaded is certain to hold a record here, because a replay file name always goes through
      // the loading above.
      return watch(*loaded, parsed.options.pace_ms);
    }
    // loaded is empty unless '--resume' named a file, and play_kept then turns to the kept game.
    return play_kept(parsed, std::move(loaded));
  } catch (const terminal::RecordFileError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  } catch (const terminal::Interrupted& interrupted) {
    // The terminal is back by now: end as the signal itself would have, so
    // whoever waits for us sees which one it was.
    std::signal(interrupted.signal(), SIG_DFL);
    // The default action was put back just before, so this normally ends the process. The return
    // after it is the fallback, with the shell's usual code: signal 2 gives 130.
    std::raise(interrupted.signal());
    return 128 + interrupted.signal();
  } catch (const std::exception& error) {
    // Caught so that the terminal is restored on the way here.
    std::fprintf(stderr, "novaroute: %s\n", error.what());
    return 1;
  }
}
