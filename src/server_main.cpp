/*
 * Turns the command line into a server configuration, loads the page's files into memory, chooses
 * where rooms are kept and runs the server. The configuration is one object, filled in stages:
 * parse() sets the options, load_page() the page, and main() the store and the limits; it is then
 * moved into the server, so every change to it must come before that. Failures travel as text, in
 * Parsed::error or as load_page()'s result, and main() prints them and exits with 2. An exception
 * thrown during set-up or while serving ends the program with 1.
 */
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "console/cp437.hpp"
#include "console/keys.hpp"
#include "console/palette.hpp"
#include "console/plain_number.hpp"
#include "server/limits.hpp"
#include "server/page_files.hpp"
#ifdef NOVAROUTE_POSTGRESQL
#include "server/pg_store.hpp"
#endif
#include "server/server.hpp"
#include "server/thinking.hpp"
#include "web/key_names.hpp"

#ifndef NOVAROUTE_SERVER_PAGE_DIR
// Used when the build defines no folder: a relative path, so it is looked up from the directory
// the server is started in.
#define NOVAROUTE_SERVER_PAGE_DIR "page"
#endif

namespace {

// The defaults in parentheses are plain text, not taken from the code: the 5000 of --lease repeats
// Parsed::lease_ms, and the two must be changed together.
constexpr const char* USAGE =
    "usage: novaroute-server --listen ADDR:PORT --data DIR [options]\n"
    "       novaroute-server --listen ADDR:PORT --store postgresql://... "
    "[options]\n"
    "\n"
    "Serves the game's page and rooms for players who are apart: POST\n"
    "/rooms makes a room and answers with a link for each person's seat\n"
    "and one to watch.\n"
    "\n"
    "  --listen ADDR:PORT    where to listen (port 0 picks a free one)\n"
    "  --data DIR            the rooms and their records\n"
    "  --store URL           keep them in PostgreSQL instead, shared with\n"
    "                        every server given the same database\n"
    "  --lease MS            with --store: how long a server that stopped\n"
    "                        answering holds its rooms (5000)\n"
    "  --page DIR            the page's files (default: the build's)\n"
    "  --public URL          the start of the links, as players reach the\n"
    "                        server (https://games.example.org behind a "
    "proxy)\n"
    "  --allow-origin URL    pages from this origin may connect too (again\n"
    "                        for more)\n"
    "  --max-message BYTES   the largest message a client may send (1024)\n"
    "  --keys-per-second N   a seat's keys beyond this are dropped (40)\n"
    "  --max-rooms N         rooms open at once at most (2000, fewer when the\n"
    "                        open files allowed are too few for them)\n"
    "  --max-watchers N      watchers of one room at most (16); a seat's\n"
    "                        link always gets in\n"
    "  --rooms-per-minute N  rooms one address may make in a minute (30)\n"
    "  --rooms-per-second N  rooms everyone may make in a second (10)\n"
    "  --idle-close SECONDS  a room nobody is at closes this long after the\n"
    "                        last visit once its game waits for a person,\n"
    "                        its record kept, until its next visit (60)\n"
    "  --expire-unjoined SECONDS\n"
    "                        a room no seat ever came to ends this long\n"
    "                        after it was made (3600)\n"
    "  --threads N           the network's threads (one per processor)\n"
    "  --pace MS             a computer seat's milliseconds per key (125)\n"
    "  --think-threads N     the threads the rooms' computers think on, the\n"
    "                        processors they may use together (half the\n"
    "                        processors)\n"
    "  --think-ms MS         the most a computer thinks over a move, within\n"
    "                        the time the move is held anyway; less while\n"
    "                        others wait to think (250; 0: a fixed amount\n"
    "                        of work, the same game from the same seed)\n"
    "  --give-after SECONDS  the host may give a seat nobody has been at for\n"
    "                        this long to a computer (30)\n"
    "  --help                show this and exit\n";

// Binary mode keeps the bytes as they are on disk. No value means the file could not be opened; an
// empty file gives an empty string, which counts as read.
std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Makes a quoted JavaScript string. Quotes and backslashes get a backslash before them and a line
// feed becomes the two characters \n, since a raw one would end the literal with a syntax error;
// other bytes pass unchanged.
std::string js_string(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (c == '\n') {
      quoted += "\\n";
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

// The glyphs, colours and key names the wasm module hands its page at the
// start: the room's page gets them from the server instead.
std::string tables_script() {
  std::ostringstream out;
  out << "var NOVAROUTE_TABLES = {glyphs: [";
  // The comma goes before every entry but the first, so none trails. The cast has the stream write
  // a number, whatever integer type the table holds.
  for (std::size_t code = 0; code < console::CP437_TO_UNICODE.size(); ++code) {
    out << (code > 0 ? "," : "")
        << static_cast<unsigned>(console::CP437_TO_UNICODE[code]);
  }
  out << "], palette: [";
  // The palette is one flat list, three numbers to a colour: colour n starts at index 3n, so
  // colour 2's red is entry 6.
  for (std::size_t colour = 0; colour < console::PC_PALETTE.size(); ++colour) {
    const console::Rgb& rgb = console::PC_PALETTE[colour];
    out << (colour > 0 ? "," : "") << rgb.red << ',' << rgb.green << ','
        << rgb.blue;
  }
  // The key names go in as one string, not a list; js_string() escapes the line feeds and quotes
  // it may hold.
  out << "], keys: " << js_string(web::key_names_text())
      << ", other: " << static_cast<int>(console::Key::OTHER)
      << ", typed: " << console::TYPED_GLYPH_BASE << "};\n";
  return out.str();
}

// The page's files (every plain file of the folder), and the two scripts
// that stand in for the module: room.js for a seat or a watcher, lobby.js
// (the module, when built, and "Play with friends") for the page at the top.
std::optional<std::string> load_page(const std::filesystem::path& folder,
                                     const server::Config& config,
                                     std::map<std::string, std::string>& page) {
  // With the error code, a folder that cannot be opened gives an empty loop instead of an
  // exception, and the check for needed files below then reports index.html as missing.
  std::error_code error;
  for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = item.path().filename().string();
    // Subfolders are not entered, and names starting with a dot are left out of the page.
    if (item.is_regular_file() && !name.starts_with('.')) {
      // A file that cannot be read is skipped without a word; only the four names checked below
      // turn that into a failure.
      if (auto text = read_file(item.path())) {
        page[name] = std::move(*text);
      }
    }
  }
  for (const char* name :
       {"index.html", "page.js", "remote.js", "friends.js"}) {
    if (!page.contains(name)) {
      return "the page has no " + std::string(name) + " in " + folder.string();
    }
  }
  // The order matters: the scripts run from top to bottom, so the tables and the protocol's
  // definitions exist before remote.js and friends.js start. The give-after time is written into
  // the text here, so the options must be parsed first. A room.js in the folder itself is
  // replaced.
  page["room.js"] = tables_script() +
                    server::protocol_script(config.give_after_seconds) +
                    page["remote.js"] + "\n" + page["friends.js"];
  // The module is optional: without novaroute.js the lookup gives an empty text, and lobby.js is
  // just a line feed and friends.js.
  page["lobby.js"] = page["novaroute.js"] + "\n" + page["friends.js"];
  // The service worker is optional too. It is rewritten last because it needs the finished
  // room.js.
  if (const auto worker = page.find("sw.js"); worker != page.end()) {
    worker->second = server::worker_with_room(worker->second, page["room.js"]);
  }
  // No value means success; a value is the message to show.
  return std::nullopt;
}

// What the command line said. When error is not empty the other fields may be half filled and must
// not be used.
struct Parsed {
  server::Config config;
  std::string page_dir = NOVAROUTE_SERVER_PAGE_DIR;
  // Empty means the rooms are kept in config.data; parse() lets exactly one of the two be set.
  std::string store;
  int lease_ms = 5000;
  // Whether --listen was given, kept apart because port 0 is a valid choice and cannot mean "not
  // set".
  bool listen = false;
  bool help = false;
  std::string error;
};

Parsed parse(int argc, char** argv) {
  Parsed parsed;
  auto& config = parsed.config;
  // Reads a number for an option. On a bad value it records the error and returns the low bound,
  // so the handlers can store the result without checking: "--threads 0" stores 1 and leaves an
  // error asking for 1 to 1024, which stops the program before the 1 is used.
  const auto whole = [&parsed](std::string_view name, std::string_view value,
                               long low, long high) -> long {
    const auto number = console::plain_number(value, low, high);
    if (!number) {
      parsed.error = "option '" + std::string(name) + "' wants a number from " +
                     std::to_string(low) + " to " + std::to_string(high);
      return low;
    }
    return *number;
  };
  // Each handler gets the option's name, for its error message, and its value. An option given
  // twice keeps the last value, except --allow-origin, which collects them.
  const std::map<std::string_view,
                 std::function<void(std::string_view, std::string_view)>>
      options = {
          {"--listen",
           [&](std::string_view name, std::string_view value) {
             // The last colon splits the value, so an address may hold colons itself: "::1:8080"
             // gives "::1" and 8080. A colon at the very start means there is no address, and is
             // refused.
             const auto colon = value.rfind(':');
             if (colon == std::string_view::npos || colon == 0) {
               parsed.error = "option '--listen' wants ADDR:PORT";
               return;
             }
             config.address = std::string(value.substr(0, colon));
             config.port = static_cast<unsigned short>(
                 whole(name, value.substr(colon + 1), 0, 65535));
             parsed.listen = true;
           }},
          {"--data",
           [&](std::string_view, std::string_view value) {
             config.data = std::string(value);
           }},
          {"--store",
           [&](std::string_view, std::string_view value) {
             parsed.store = std::string(value);
             // An empty value fails here as well, so "--store=" is not mistaken for an option that
             // was left out.
             if (!parsed.store.starts_with("postgresql://") &&
                 !parsed.store.starts_with("postgres://")) {
               parsed.error = "option '--store' wants a postgresql:// URL";
             }
           }},
          {"--lease",
           [&](std::string_view name, std::string_view value) {
             parsed.lease_ms =
                 static_cast<int>(whole(name, value, 100, 600000));
           }},
          {"--page",
           [&](std::string_view, std::string_view value) {
             parsed.page_dir = std::string(value);
           }},
          {"--public",
           [&](std::string_view, std::string_view value) {
             config.public_url = std::string(value);
             // Every slash at the end goes, so that a path starting with one can follow without
             // doubling it.
             while (config.public_url.ends_with('/')) {
               config.public_url.pop_back();
             }
           }},
          {"--allow-origin",
           [&](std::string_view, std::string_view value) {
             config.origins.emplace_back(value);
           }},
          {"--max-message",
           [&](std::string_view name, std::string_view value) {
             // The upper bound is 1048576 bytes. As in the other handlers, the range keeps the
             // cast from changing the number.
             config.max_message =
                 static_cast<std::size_t>(whole(name, value, 64, 1 << 20));
           }},
          {"--keys-per-second",
           [&](std::string_view name, std::string_view value) {
             config.keys_per_second =
                 static_cast<int>(whole(name, value, 1, 10000));
           }},
          {"--max-rooms",
           [&](std::string_view name, std::string_view value) {
             config.max_rooms = static_cast<int>(whole(name, value, 1, 100000));
           }},
          {"--max-watchers",
           [&](std::string_view name, std::string_view value) {
             config.max_watchers =
                 static_cast<int>(whole(name, value, 0, 1000));
           }},
          {"--rooms-per-minute",
           [&](std::string_view name, std::string_view value) {
             config.rooms_per_minute =
                 static_cast<int>(whole(name, value, 1, 1000000));
           }},
          {"--rooms-per-second",
           [&](std::string_view name, std::string_view value) {
             config.rooms_per_second =
                 static_cast<int>(whole(name, value, 1, 1000000));
           }},
          {"--idle-close",
           [&](std::string_view name, std::string_view value) {
             config.idle_seconds =
                 static_cast<int>(whole(name, value, 1, 100000000));
           }},
          {"--expire-unjoined",
           [&](std::string_view name, std::string_view value) {
             config.unjoined_seconds =
                 static_cast<int>(whole(name, value, 1, 100000000));
           }},
          {"--threads",
           [&](std::string_view name, std::string_view value) {
             config.threads = static_cast<int>(whole(name, value, 1, 1024));
           }},
          {"--pace",
           [&](std::string_view name, std::string_view value) {
             config.pace_ms = static_cast<int>(whole(name, value, 0, 10000));
           }},
          {"--think-threads",
           [&](std::string_view name, std::string_view value) {
             config.think_threads =
                 static_cast<int>(whole(name, value, 1, 1024));
           }},
          {"--think-ms",
           [&](std::string_view name, std::string_view value) {
             config.think_ms = static_cast<int>(whole(name, value, 0, 60000));
           }},
          {"--give-after",
           [&](std::string_view name, std::string_view value) {
             config.give_after_seconds =
                 static_cast<int>(whole(name, value, 0, 100000000));
           }},
      };
  // Stops at the first error, so that is the one reported.
  for (int i = 1; i < argc && parsed.error.empty(); ++i) {
    const std::string_view arg = argv[i];
    // The loop goes on after --help, so a mistake later in the line still wins over it.
    if (arg == "--help" || arg == "-h") {
      parsed.help = true;
      continue;
    }
    std::string_view name = arg;
    std::optional<std::string_view> value;
    // Only the first equals sign splits, so a value may contain more of them, as a database URL's
    // parameters do. "--data=" has a value, an empty one, and does not take the next argument.
    if (const auto eq = arg.find('='); eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    const auto option = options.find(name);
    if (option == options.end()) {
      parsed.error = (arg.starts_with("-") ? "unknown option '"
                                           : "unexpected argument '") +
                     std::string(arg) + "'";
      break;
    }
    if (!value) {
      // The next argument is taken as it stands, even if it starts with a dash: "--data --page"
      // names a folder called "--page".
      if (i + 1 >= argc) {
        parsed.error = "option '" + std::string(name) + "' needs a value";
        break;
      }
      value = argv[++i];
    }
    option->second(name, *value);
  }
  // The two empty() results are equal when both places are given or neither is, and both cases are
  // refused. With --data alone they are false and true, which passes.
  if (parsed.error.empty() && !parsed.help &&
      (!parsed.listen || config.data.empty() == parsed.store.empty())) {
    parsed.error = "--listen and one of --data and --store are needed";
  }
  return parsed;
}

}  // namespace

int main(int argc, char** argv) {
  Parsed parsed = parse(argc, argv);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "novaroute-server: %s (try --help)\n",
                 parsed.error.c_str());
    return 2;
  }
  if (parsed.help) {
    std::fputs(USAGE, stdout);
    return 0;
  }
  // A peer or a reader of our output that went away is an error to handle
  // where it happens, never a signal that ends every room at once.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    // The page is filled inside the same configuration that load_page() reads; it only reads the
    // give-after time there, which the filling does not touch.
    if (const auto error =
            load_page(parsed.page_dir, parsed.config, parsed.config.page)) {
      std::fprintf(stderr, "novaroute-server: %s\n", error->c_str());
      return 2;
    }
    if (!parsed.store.empty()) {
#ifdef NOVAROUTE_POSTGRESQL
      parsed.config.store =
          server::pg_room_store(parsed.store, parsed.lease_ms);
#else
      // The option is known in every build, so a server without the library gives this reason
      // instead of calling --store unknown.
      std::fputs("novaroute-server: built without PostgreSQL's libpq\n",
                 stderr);
      return 2;
#endif
    }
    // Returns the text for the start-up line below, and has to see the configuration before it is
    // moved away.
    const std::string fitted = server::fit_to_descriptors(parsed.config);
    // --think-threads accepts nothing below 1, so only a configuration left at its default can get
    // here.
    if (parsed.config.think_threads <= 0) {
      parsed.config.think_threads = server::default_think_threads();
    }
    const int think_threads = parsed.config.think_threads;
    const std::string budget =
        parsed.config.think_ms > 0
            ? "at most " + std::to_string(parsed.config.think_ms) + " ms a move"
            : "a fixed amount of work a move";
    std::fprintf(stderr, "novaroute-server: %s; computers think on %d %s, %s\n",
                 fitted.c_str(), think_threads,
                 think_threads == 1 ? "thread" : "threads", budget.c_str());
    // Copied because the next line moves the configuration out, and the address is still to be
    // printed.
    const std::string address = parsed.config.address;
    server::Server server(std::move(parsed.config));
    // Binding comes before the message because only then is the port certain: with port 0 this is
    // the one that was picked.
    const unsigned short port = server.bind();
    std::printf("listening on http://%s:%u\n", address.c_str(), port);
    // Output to a pipe or a file is buffered, so without the flush a program waiting for this line
    // might not see it while the server runs.
    std::fflush(stdout);
    server.run();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "novaroute-server: %s\n", error.what());
    return 1;
  }
  return 0;
}
