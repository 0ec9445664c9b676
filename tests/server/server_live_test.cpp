// The real server, started as players start it, and spoken to over its
// port: rooms, seats, a watcher, lost links, a killed server, and input
// meant to harm it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/tmux_driver.hpp"
#include "rules/strategy/strategy.hpp"
#include "server/chat.hpp"
#include "server/client.hpp"
#include "server/protocol.hpp"
#include "spawn_support.hpp"
#include "texts.hpp"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using Tcp = asio::ip::tcp;
using namespace std::chrono_literals;
using server_test::keys_of;
using server_test::screen_text;

struct Reply {
  int status = 0;
  std::string body;
  std::string retry_after;
};

// The server binary in a process of its own, on a port it chose.
class LiveServer {
 public:
  // `env` is added to the server's environment.
  LiveServer(std::filesystem::path data,
             std::vector<std::string> extra,
             std::vector<std::string> env = {})
      : data_(std::move(data)),
        extra_(std::move(extra)),
        env_(std::move(env)) {}
  ~LiveServer() { stop(SIGTERM); }
  // Under `ulimit -n`, soft and hard, from the next start.
  void limit_open_files(int files) { open_files_ = files; }
  // What the server says on its standard error goes to this file.
  void log_to(std::filesystem::path log) { log_ = std::move(log); }
  LiveServer(const LiveServer&) = delete;
  LiveServer& operator=(const LiveServer&) = delete;

  // Starts it (on `port`, or a free one) and reads its first line.
  void start(int port = 0) {
    std::vector<std::string> args = {NOVAROUTE_SERVER_BINARY, "--listen",
                                     "127.0.0.1:" + std::to_string(port),
                                     "--data", data_.string()};
    args.insert(args.end(), extra_.begin(), extra_.end());
    if (open_files_ > 0) {
      args.insert(args.begin(), {"/bin/sh", "-c",
                                 "ulimit -n " + std::to_string(open_files_) +
                                     " && exec \"$0\" \"$@\""});
    }
    const auto spawned =
        server_test::spawn_and_read_first_line(std::move(args), env_, log_);
    pid_ = spawned.pid;
    ASSERT_GT(pid_, 0);
    ASSERT_FALSE(spawned.first_line.empty());
    const std::string_view first = spawned.first_line;
    constexpr std::string_view SAID = "listening on http://127.0.0.1:";
    ASSERT_TRUE(first.starts_with(SAID) && first.ends_with("\n")) << first;
    port_ = std::stoi(std::string(first.substr(SAID.size())));
  }

  void stop(int signal) {
    if (pid_ > 0) {
      kill(pid_, signal);
      int status = 0;
      // Waits until the process is really gone, so that its port and data folder are free for the
      // next start(). Call stop() before starting again, or pid_ would lose track of the first
      // server.
      waitpid(pid_, &status, 0);
      pid_ = -1;
    }
  }

  int port() const { return port_; }
  // Processor seconds the server has used so far.
  double cpu_seconds() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int k = 3; k <= 15 && fields >> field; ++k) {
      if (k >= 14) {
        ticks += std::stol(field);  // user, then system
      }
    }
    return static_cast<double>(ticks) /
           static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  pid_t pid() const { return pid_; }
  std::string base() const {
    return "http://127.0.0.1:" + std::to_string(port_);
  }

  // `from`: the client's own address, any of 127.0.0.0/8; `real_ip`, the
  // client a proxy says it speaks for.
  Reply request(http::verb verb,
                const std::string& target,
                const std::string& body = "",
                const std::string& from = "127.0.0.1",
                const std::string& real_ip = "",
                const std::string& token = "") const {
    asio::io_context io;
    beast::tcp_stream stream(io);
    stream.socket().open(Tcp::v4());
    stream.socket().bind(Tcp::endpoint(asio::ip::make_address(from), 0));
    stream.connect(Tcp::endpoint(asio::ip::make_address("127.0.0.1"),
                                 static_cast<unsigned short>(port_)));
    http::request<http::string_body> request(verb, target, 11);
    request.set(http::field::host, "127.0.0.1:" + std::to_string(port_));
    if (!real_ip.empty()) {
      request.set("X-Real-IP", real_ip);
    }
    if (!token.empty()) {
      request.set(http::field::authorization, "Bearer " + token);
    }
    request.body() = body;
    request.prepare_payload();
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    return {static_cast<int>(response.result_int()), response.body(),
            std::string(response[http::field::retry_after])};
  }

  // The status the server answers to bytes sent as they are.
  int raw_status(const std::string& bytes) const {
    asio::io_context io;
    beast::tcp_stream stream(io);
    stream.connect(Tcp::endpoint(asio::ip::make_address("127.0.0.1"),
                                 static_cast<unsigned short>(port_)));
    stream.expires_after(10s);
    beast::error_code error;
    asio::write(stream, asio::buffer(bytes), error);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response, error);
    return error ? -1 : static_cast<int>(response.result_int());
  }

  // A new room's seat links and watch link.
  std::vector<std::string> make_room(int players,
                                     int computers = 0,
                                     const std::string& level = "") const {
    const Reply reply = request(
        http::verb::post, "/rooms",
        "{\"players\": " + std::to_string(players) +
            ", \"computers\": " + std::to_string(computers) +
            (level.empty() ? "" : ", \"level\": \"" + level + "\"") + "}");
    EXPECT_EQ(reply.status, 201) << reply.body;
    // Every quoted http:// text of the answer.
    std::vector<std::string> links;
    for (auto at = reply.body.find("\"http://"); at != std::string::npos;
         at = reply.body.find("\"http://", at + 1)) {
      const auto end = reply.body.find('"', at + 1);
      links.push_back(reply.body.substr(at + 1, end - at - 1));
      at = end;
    }
    return links;  // the seats, then the watch link
  }

 private:
  std::filesystem::path data_;
  std::vector<std::string> extra_;
  std::vector<std::string> env_;
  int open_files_ = 0;
  std::filesystem::path log_;
  pid_t pid_ = -1;
  int port_ = 0;
};

// Whether news came before the deadline, asleep on the client's news fd as
// the room's client is.
bool news_by(const server::RoomClient& client,
             std::chrono::steady_clock::time_point until) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      until - std::chrono::steady_clock::now());
  pollfd fd{client.news_fd(), POLLIN, 0};
  return poll(&fd, 1, static_cast<int>(std::max<long>(left.count(), 0))) > 0;
}

// A client as the terminal's --join keeps it, with what it heard.
class Seat {
 public:
  // Returns once the room has told it where things stand.
  explicit Seat(const std::string& url) : client_(*server::parse_link(url)) {
    // The url must be a link that parse_link accepts, as the result is used unchecked. If no
    // status comes in time, the failure is recorded but the constructor still returns.
    wait_for_status([](const server::Status& s) { return s.players > 0; });
  }

  void type(std::string_view text) {
    const auto keys = keys_of(text);
    client_.send_keys(keys);
  }
  void press(console::Key key) {
    const std::vector<console::Key> keys = {key};
    client_.send_keys(keys);
  }

  // Listens until `done` holds of the screen.
  bool wait_for(const std::function<bool(const std::string&)>& done,
                std::chrono::milliseconds limit = 15s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      listen();
      if (done(screen_text(client_.screen()))) {
        return true;
      }
      news_by(client_, until);
    }
    ADD_FAILURE() << "gave up waiting; the screen:\n" << text();
    return false;
  }
  bool wait_for_text(const std::string& wanted) {
    return wait_for([&wanted](const std::string& s) {
      return s.find(wanted) != std::string::npos;
    });
  }
  bool wait_for_status(const std::function<bool(const server::Status&)>& done) {
    const auto until = std::chrono::steady_clock::now() + 15s;
    while (std::chrono::steady_clock::now() < until) {
      listen();
      if (done(status_)) {
        return true;
      }
      news_by(client_, until);
    }
    ADD_FAILURE() << "gave up waiting for the status";
    return false;
  }

  void listen() {
    server::ClientNews news = client_.take_news();
    if (news.status) {
      status_ = *news.status;
    }
    refused_ += static_cast<int>(news.refused.size());
    beeps_ += news.beeps;
    connected_ = news.connected;
    if (!news.error.empty()) {
      error_ = news.error;
    }
    if (news.notice) {
      notice_ = *news.notice;
    }
    if (news.chat_again) {
      chat_.clear();
    }
    chat_.insert(chat_.end(), news.chat.begin(), news.chat.end());
    if (news.chat_open) {
      chat_open_ = news.chat_open;
    }
    if (!news.give_refused.empty()) {
      give_refused_ = news.give_refused;
    }
    answers_ = news.answers;
  }

  void give(int seat, int level) { client_.give(seat, level); }
  // Listens until the room says why it did not give the seat.
  std::string wait_give_refused() {
    give_refused_.clear();
    wait_for_status(
        [this](const server::Status&) { return !give_refused_.empty(); });
    return give_refused_;
  }
  std::uint32_t answers() const { return answers_; }

  void say(std::string_view text) { client_.say(text); }
  void switch_chat(bool on) { client_.switch_chat(on); }
  // Listens until the chat has `count` lines.
  bool wait_for_chat(std::size_t count) {
    return wait_for_status(
        [this, count](const server::Status&) { return chat_.size() >= count; });
  }
  const std::vector<server::ChatLine>& chat() const { return chat_; }
  std::optional<bool> chat_open() const { return chat_open_; }

  // Listens until the room has been quiet for a moment: a flush sends the
  // frame first and the status after it, and a prompt's seat is known only
  // once both are in.
  void settle() {
    do {
      listen();
    } while (news_by(client_, std::chrono::steady_clock::now() + 200ms));
  }

  // Listens until the link is up (or down).
  bool wait_connected(bool up) {
    // Borrows the status loop for its listening and ignores the status itself.
    return wait_for_status(
        [this, up](const server::Status&) { return connected_ == up; });
  }

  std::string text() const { return screen_text(client_.screen()); }
  const server::RoomClient& client() const { return client_; }
  const server::Status& status() const { return status_; }
  int refused() const { return refused_; }
  int beeps() const { return beeps_; }
  const std::string& error() const { return error_; }
  const std::string& notice() const { return notice_; }

 private:
  server::RoomClient client_;
  server::Status status_;
  bool connected_ = false;
  int refused_ = 0;
  int beeps_ = 0;
  std::string error_;
  std::string notice_;
  std::vector<server::ChatLine> chat_;
  std::optional<bool> chat_open_;
  std::string give_refused_;
  std::uint32_t answers_ = 0;
};

// A bare WebSocket, for what no client of ours would send.
class RawSocket {
 public:
  RawSocket(int port, const std::string& path, const std::string& origin = "")
      : ws_(io_) {
    beast::get_lowest_layer(ws_).connect(
        Tcp::endpoint(asio::ip::make_address("127.0.0.1"),
                      static_cast<unsigned short>(port)));
    beast::get_lowest_layer(ws_).expires_after(10s);
    if (!origin.empty()) {
      // Has to be set before the handshake, because it edits the upgrade request that the
      // handshake sends.
      ws_.set_option(websocket::stream_base::decorator(
          [origin](websocket::request_type& request) {
            request.set(http::field::origin, origin);
          }));
    }
    // The error is kept rather than thrown, so a test can check that the upgrade was turned down.
    ws_.handshake(response_, "127.0.0.1:" + std::to_string(port), path, error_);
  }

  const beast::error_code& handshake_error() const { return error_; }

  void send(const server::Bytes& bytes, bool binary = true) {
    ws_.binary(binary);
    // The server may have closed already, and the tests judge it by what read_to_close() finds.
    beast::error_code ignored;
    ws_.write(asio::buffer(bytes), ignored);
  }

  // Reads one message; false when the link ends instead.
  bool read_one() {
    beast::flat_buffer buffer;
    beast::error_code error;
    ws_.read(buffer, error);
    return !error;
  }

  // Reads until a message with `tag` comes (true) or the link ends.
  bool read_until(char tag) {
    for (;;) {
      beast::flat_buffer buffer;
      beast::error_code error;
      ws_.read(buffer, error);
      if (error) {
        return false;
      }
      const auto data = buffer.cdata();
      if (data.size() > 0 && static_cast<const char*>(data.data())[0] == tag) {
        return true;
      }
    }
  }

  // Reads until the server closes; what its last message said, if any.
  std::string read_to_close() {
    std::string last;
    for (;;) {
      // A new buffer for each message; a reused one would append the next message to the last.
      beast::flat_buffer buffer;
      beast::error_code error;
      ws_.read(buffer, error);
      // An orderly close is reported as an error as well, so this is the way out of the loop.
      if (error) {
        return last;
      }
      const auto data = buffer.cdata();
      const auto* bytes = static_cast<const char*>(data.data());
      // An 'E' message carries the reason as the text behind its first byte. Others, such as
      // frames, are passed over, and a close without a reason gives an empty string.
      if (data.size() > 0 && bytes[0] == 'E') {
        last.assign(bytes + 1, data.size() - 1);
      }
    }
  }

 private:
  // Declared before ws_, which is built on it and must be destroyed first.
  asio::io_context io_;
  websocket::stream<beast::tcp_stream> ws_;
  websocket::response_type response_;
  beast::error_code error_;
};

std::string path_of(const std::string& url) {
  const auto start = url.find("/room/");
  // A watch link has no '#'. The count then comes out far too large and substr stops at the end,
  // which is the wanted path.
  return url.substr(start, url.find('#') - start);
}

std::string token_of(const std::string& url) {
  // For seat links only: without a '#', npos + 1 wraps to 0 and the whole url comes back.
  return url.substr(url.find('#') + 1);
}

class LiveServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = std::filesystem::temp_directory_path() /
            ("novaroute-live-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(data_);
  }
  void TearDown() override {
    server_.reset();
    if (mounted_) {
      umount2(data_.c_str(), MNT_DETACH);
    }
    std::filesystem::remove_all(data_);
    if (!log_.empty()) {
      std::filesystem::remove(log_);
    }
  }
  void start(std::vector<std::string> extra = {},
             std::vector<std::string> env = {},
             const std::filesystem::path& log = {}) {
    extra.insert(extra.end(), {"--page", NOVAROUTE_SERVER_PAGE_DIR});
    if (std::find(extra.begin(), extra.end(), "--pace") == extra.end()) {
      extra.insert(extra.end(), {"--pace", "0"});
    }
    server_ = std::make_unique<LiveServer>(data_, extra, env);
    server_->log_to(log);
    server_->start();
  }
  // The rooms' folder on a small filesystem of its own; false where this
  // test may mount none.
  bool on_small_filesystem() {
    std::filesystem::create_directories(data_);
    mounted_ = mount("tmpfs", data_.c_str(), "tmpfs", 0, "size=256k") == 0;
    return mounted_;
  }

  bool mounted_ = false;
  std::filesystem::path log_;  // the server's standard error, when kept
  std::filesystem::path data_;
  std::unique_ptr<LiveServer> server_;
};

// Names both seats and waits for the first move prompt.
void name_both(Seat& one, Seat& two) {
  ASSERT_TRUE(one.wait_for_text("PLAYER  1 WHAT IS YOUR NAME"));
  one.type("ANN\r");
  ASSERT_TRUE(two.wait_for_text("PLAYER  2 WHAT IS YOUR NAME"));
  two.type("BOB\r");
  ASSERT_TRUE(one.wait_for_text("WHAT IS YOUR MOVE"));
  one.settle();
  two.settle();
}

// Whose move the screen asks for, once the status that follows the screen
// says so too.
int mover_on_screen(Seat& seat) {
  int mover = 0;
  EXPECT_TRUE(seat.wait_for([&mover](const std::string& s) {
    mover = s.find("ANN M=MAP") != std::string::npos   ? 1
            : s.find("BOB M=MAP") != std::string::npos ? 2
                                                       : 0;
    return mover > 0;
  }));
  EXPECT_TRUE(seat.wait_for_status(
      [mover](const server::Status& s) { return s.turn == mover; }));
  return mover;
}

TEST_F(LiveServerTest,
       SeatsAndAWatcherShareOneScreenAndOnlyThePromptsSeatTypes) {
  start();
  const auto links = server_->make_room(2);
  ASSERT_EQ(links.size(), 3u);
  Seat one(links[0]);
  Seat two(links[1]);
  Seat watcher(links[2]);
  ASSERT_TRUE(one.wait_for_text("PLAYER  1 WHAT IS YOUR NAME"));
  two.type("EVE\r");  // not seat 2's prompt: dropped
  ASSERT_TRUE(
      two.wait_for([&two](const std::string&) { return two.refused() == 4; }));
  watcher.type("X");  // a watcher types nothing at all
  name_both(one, two);
  const int mover = mover_on_screen(two);
  EXPECT_EQ(two.status().seat, 2);
  EXPECT_EQ(two.status().away, 0);
  Seat& waiting = mover == 1 ? two : one;
  waiting.type("T\r");
  (mover == 1 ? one : two).type("T\r");
  ASSERT_TRUE(one.wait_for_text("NET WORTH"));
  ASSERT_TRUE(watcher.wait_for(
      [&one](const std::string& s) { return s == one.text(); }));
  ASSERT_TRUE(
      two.wait_for([&one](const std::string& s) { return s == one.text(); }));
  EXPECT_EQ(screen_text({}).size(), one.text().size());
  EXPECT_EQ(one.text().find("EVE"), std::string::npos);
  EXPECT_EQ(watcher.status().seat, 0);
}

TEST_F(LiveServerTest, TheNewsFdIsQuietOnceTakenAndWakesForTheNextNews) {
  start();
  const auto links = server_->make_room(2);
  Seat one(links[0]);
  ASSERT_TRUE(one.wait_for_text("PLAYER  1 WHAT IS YOUR NAME"));
  one.settle();
  EXPECT_FALSE(news_by(one.client(), std::chrono::steady_clock::now()));
  one.type("A");  // the echo is news
  EXPECT_TRUE(news_by(one.client(), std::chrono::steady_clock::now() + 5s));
  one.listen();
  EXPECT_FALSE(news_by(one.client(), std::chrono::steady_clock::now()));
  ASSERT_TRUE(one.wait_for_text("WHAT IS YOUR NAME? A"));
}

TEST_F(LiveServerTest,
       ASeatThatDropsMidLineComesBackToItsLineAndIsAwayMeanwhile) {
  start();
  const auto links = server_->make_room(2);
  auto one = std::make_unique<Seat>(links[0]);
  Seat two(links[1]);
  ASSERT_TRUE(one->wait_for_text("PLAYER  1 WHAT IS YOUR NAME"));
  one->type("AN");
  // The line is visible to the other seat before Enter, so the server holds these two letters when
  // the link goes.
  ASSERT_TRUE(two.wait_for_text("WHAT IS YOUR NAME? AN"));
  one.reset();  // the link is gone
  // One bit for each seat, seat 1 the lowest, so 0b01 means that seat 1 alone is away.
  ASSERT_TRUE(two.wait_for_status(
      [](const server::Status& s) { return s.away == 0b01; }));
  one = std::make_unique<Seat>(links[0]);
  ASSERT_TRUE(one->wait_for_text("WHAT IS YOUR NAME? AN"));
  ASSERT_TRUE(
      two.wait_for_status([](const server::Status& s) { return s.away == 0; }));
  // Completes the letters typed before the break: "AN" and "N" make ANN.
  one->type("N\r");
  ASSERT_TRUE(two.wait_for_text("HI, ANN"));
}

// Plays seat 1's turns as ANN (the first square offered, no shares), once
// at each answer, until `done` holds.
bool play_host_until(Seat& one,
                     const std::function<bool(const std::string&)>& done) {
  const auto until = std::chrono::steady_clock::now() + 30s;
  std::optional<std::uint32_t> typed_at;
  while (std::chrono::steady_clock::now() < until) {
    one.settle();
    const std::string screen = one.text();
    if (done(screen)) {
      return true;
    }
    if (one.status().turn != 1 || typed_at == one.answers()) {
      continue;
    }
    if (screen.find("BUY ") != std::string::npos) {
      typed_at = one.answers();
      one.type("0\r");
    } else if (screen.find("ANN M=MAP") != std::string::npos) {
      typed_at = one.answers();
      one.type(server_test::offered_square(screen) + "\r");
    }
  }
  ADD_FAILURE() << "gave up playing; the screen:\n" << one.text();
  return false;
}

// Only the host gives a seat, only one nobody has been at for a while and
// never their own; a computer plays it, also after a restart, until its
// person opens their link again and has it at its next prompt.
TEST_F(LiveServerTest, TheHostGivesAnAwaySeatToAComputerUntilItsPersonIsBack) {
  start();
  const auto links = server_->make_room(2);
  {
    Seat one(links[0]);
    Seat watcher(links[2]);
    ASSERT_TRUE(one.wait_for_text("PLAYER  1 WHAT IS YOUR NAME"));
    one.type("ANN\r");
    ASSERT_TRUE(one.wait_for_text("PLAYER  2 WHAT IS YOUR NAME"));
    one.give(2, 1);
    EXPECT_EQ(one.wait_give_refused(),
              "seat 2 has been away for less than 30 s");
    one.give(1, 1);
    EXPECT_EQ(one.wait_give_refused(), "the host's own seat is never given");
    watcher.give(2, 1);
    EXPECT_EQ(watcher.wait_give_refused(),
              "only the host, at seat 1, gives a seat to a computer");
    Seat two(links[1]);
    ASSERT_TRUE(one.wait_for_status(
        [](const server::Status& s) { return s.away == 0; }));
    one.give(2, 1);
    EXPECT_EQ(one.wait_give_refused(), "seat 2 is not away");
  }

  // Started again where a seat nobody is at counts as away at once.
  const int port = server_->port();
  server_->stop(SIGKILL);
  server_ = std::make_unique<LiveServer>(
      data_,
      std::vector<std::string>{"--give-after", "0", "--page",
                               NOVAROUTE_SERVER_PAGE_DIR, "--pace", "0"});
  server_->start(port);
  Seat one(links[0]);
  ASSERT_TRUE(one.wait_for_text("PLAYER  2 WHAT IS YOUR NAME"));
  one.give(2, 0);
  const std::string name(strategy::seat_name(2));
  ASSERT_TRUE(one.wait_for_status(
      [](const server::Status& s) { return s.computers == 0b10; }));
  ASSERT_TRUE(one.wait_for_text("WHAT IS YOUR MOVE"));

  // Killed with the computer at the seat, the room comes back with it.
  server_->stop(SIGKILL);
  ASSERT_TRUE(one.wait_connected(false));
  server_->start(port);
  ASSERT_TRUE(one.wait_connected(true));
  ASSERT_TRUE(one.wait_for_status(
      [](const server::Status& s) { return s.computers == 0b10; }));
  // and its computer plays the seat's moves: ANN moves again and again.
  std::set<std::uint32_t> host_moves;
  ASSERT_TRUE(play_host_until(one, [&](const std::string& s) {
    if (one.status().turn == 1 && s.find("ANN M=MAP") != std::string::npos) {
      host_moves.insert(one.answers());
    }
    return host_moves.size() >= 2;
  }));

  // Its person is back: the seat is theirs at its next prompt.
  Seat two(links[1]);
  ASSERT_TRUE(play_host_until(one, [&](const std::string& s) {
    return one.status().computers == 0 && one.status().turn == 2 &&
           s.find(name + " M=MAP") != std::string::npos;
  }));
  two.settle();
  const std::uint32_t answers = one.answers();
  two.type(server_test::offered_square(two.text()) + "\r");
  ASSERT_TRUE(one.wait_for_status(
      [&](const server::Status&) { return one.answers() > answers; }));
}

TEST_F(LiveServerTest, AKilledServerStartedAgainGoesOnWhereTheGameStood) {
  start();
  const auto links = server_->make_room(2);
  Seat one(links[0]);
  Seat two(links[1]);
  name_both(one, two);
  const int mover = mover_on_screen(one);
  (mover == 1 ? one : two).type("T\r");
  ASSERT_TRUE(one.wait_for_text("NET WORTH"));
  std::this_thread::sleep_for(200ms);
  const std::string before = one.text();

  const int port = server_->port();
  server_->stop(SIGKILL);
  ASSERT_TRUE(one.wait_connected(false));
  ASSERT_TRUE(two.wait_connected(false));
  server_->start(port);
  // Both clients come back by themselves to the same screen.
  ASSERT_TRUE(one.wait_connected(true));
  ASSERT_TRUE(two.wait_connected(true));
  ASSERT_TRUE(
      two.wait_for([&before](const std::string& s) { return s == before; }));
  ASSERT_TRUE(one.wait_for_status([mover](const server::Status& s) {
    return s.turn == mover && s.away == 0;
  }));
  (mover == 1 ? one : two).type("M\r");
  ASSERT_TRUE(one.wait_for([&before](const std::string& s) {
    return s != before && s.find("MAP OF THE GALAXY") != std::string::npos;
  }));
}

std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Writes zeros to `file` until the filesystem takes no more.
void fill(const std::filesystem::path& file) {
  std::FILE* out = std::fopen(file.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  const std::string block(4096, '\0');
  while (std::fwrite(block.data(), 1, block.size(), out) == block.size() &&
         std::fflush(out) == 0) {
  }
  std::fclose(out);
}

TEST_F(LiveServerTest, OnAFullDiskARoomWaitsAndShowsNoAnswerItDidNotKeep) {
  if (!on_small_filesystem()) {
    GTEST_SKIP() << "this test may not mount a tmpfs";
  }
  log_ = std::filesystem::temp_directory_path() /
         ("novaroute-live-log-" + std::to_string(getpid()));
  std::filesystem::remove(log_);
  const std::filesystem::path& log = log_;
  start({"--keys-per-second", "10000"}, {}, log);
  const auto links = server_->make_room(2);
  Seat one(links[0]);
  Seat two(links[1]);
  ASSERT_TRUE(one.wait_for_text("PLAYER  1 WHAT IS YOUR NAME"));
  const std::filesystem::path filler = data_ / "filler";
  fill(filler);
  // Every key is in the answer's line: more of them than the log's last
  // page holds, so that the line needs room the disk has not got. Typed
  // and rubbed out, as a full field would beep at every key.
  std::string keys;
  for (int k = 0; k < 1000; ++k) {
    keys += "A\b";
  }
  one.type(keys + "ANN\r");
  ASSERT_TRUE(one.wait_for(
      [&one](const std::string&) {
        return one.notice().find("cannot keep this game") != std::string::npos;
      },
      60s));
  ASSERT_TRUE(two.wait_for(
      [&two](const std::string&) { return !two.notice().empty(); }));
  two.type("BOB\r");  // no answer is taken meanwhile
  std::this_thread::sleep_for(300ms);
  one.listen();
  two.listen();
  EXPECT_EQ(one.text().find("PLAYER  2"), std::string::npos) << one.text();
  EXPECT_EQ(two.text().find("PLAYER  2"), std::string::npos) << two.text();
  const std::string said = read_file(log);
  EXPECT_NE(said.find("/record: No space left on device; the room takes no "
                      "answers"),
            std::string::npos)
      << said;

  // Room again: the answer is kept, and only then shown as taken.
  std::filesystem::remove(filler);
  ASSERT_TRUE(two.wait_for_text("PLAYER  2 WHAT IS YOUR NAME?"));
  EXPECT_EQ(two.text().find("BOB"), std::string::npos) << two.text();
  ASSERT_TRUE(two.wait_for(
      [&two](const std::string&) { return two.notice().empty(); }));
  EXPECT_NE(read_file(log).find("kept again; the room goes on"),
            std::string::npos);
  const std::string before = two.text();

  // And it is in the log for good.
  const int port = server_->port();
  server_->stop(SIGKILL);
  ASSERT_TRUE(two.wait_connected(false));
  server_->start(port);
  ASSERT_TRUE(two.wait_connected(true));
  ASSERT_TRUE(
      two.wait_for([&before](const std::string& s) { return s == before; }));
  ASSERT_TRUE(
      two.wait_for_status([](const server::Status& s) { return s.turn == 2; }));
  two.type("BOB\r");
  ASSERT_TRUE(one.wait_for_text("WHAT IS YOUR MOVE"));
}

// The server's environment for a time of day that stands still; the pauses
// and timers run on the monotonic clock, which libfaketime leaves alone.
std::vector<std::string> fixed_clock() {
  return {std::string("LD_PRELOAD=") + NOVAROUTE_FAKETIME_MT_LIB,
          "FAKETIME=2026-12-20 12:34:56", "FAKETIME_DONT_FAKE_MONOTONIC=1",
          // a sanitized build's runtime wants to be loaded first
          "ASAN_OPTIONS=verify_asan_link_order=0"};
}

TEST_F(LiveServerTest, UnderAFixedClockEveryRoomGetsTheSameGalaxy) {
  if (!std::filesystem::exists(NOVAROUTE_FAKETIME_MT_LIB)) {
    GTEST_SKIP() << "libfaketime is not installed";
  }
  start({}, fixed_clock());
  std::vector<std::string> maps;
  for (int room = 0; room < 2; ++room) {
    const auto links = server_->make_room(2);
    Seat one(links[0]);
    Seat two(links[1]);
    name_both(one, two);
    std::this_thread::sleep_for(100ms);
    const std::string text = one.text();
    maps.push_back(text.substr(0, text.find("M=MAP")));
  }
  EXPECT_EQ(maps[0], maps[1]);
  EXPECT_NE(maps[0].find("MAP OF THE GALAXY"), std::string::npos);
}

// What the server says and how it ends, run with `args` until it listens
// (then stopped) or ends by itself.
struct Said {
  std::string log;
  bool listened = false;
  int status = -1;
};

Said run_server(std::vector<std::string> args,
                const std::filesystem::path& data) {
  const auto log = data.string() + ".said";
  std::filesystem::remove(log);
  args.insert(args.begin(),
              {NOVAROUTE_SERVER_BINARY, "--listen", "127.0.0.1:0", "--data",
               data.string(), "--page", NOVAROUTE_SERVER_PAGE_DIR});
  const auto spawned =
      server_test::spawn_and_read_first_line(std::move(args), {}, log);
  Said said;
  said.listened = !spawned.first_line.empty();
  if (spawned.pid > 0) {
    if (said.listened) {
      kill(spawned.pid, SIGTERM);
    }
    int status = 0;
    waitpid(spawned.pid, &status, 0);
    said.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::ifstream in(log);
  said.log.assign(std::istreambuf_iterator<char>(in), {});
  std::filesystem::remove(log);
  return said;
}

// The computers' thinking budgets: said at the start, and a wrong one
// refused before the server listens.
TEST_F(LiveServerTest, TheThinkingBudgetsAreSaidAtTheStartAndWrongOnesRefused) {
  struct Case {
    std::vector<std::string> args;
    bool listens;
    const char* said;
  };
  const Case cases[] = {
      {{"--think-threads", "2", "--think-ms", "0"},
       true,
       "; computers think on 2 threads, a fixed amount of work a move\n"},
      {{"--think-threads", "1", "--think-ms", "80"},
       true,
       "; computers think on 1 thread, at most 80 ms a move\n"},
      {{"--think-ms", "-1"},
       false,
       "novaroute-server: option '--think-ms' wants a number from 0 to "
       "60000 (try --help)\n"},
      {{"--think-threads", "0"},
       false,
       "novaroute-server: option '--think-threads' wants a number from 1 to "
       "1024 (try --help)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    const Said said = run_server(c.args, data_);
    EXPECT_EQ(said.listened, c.listens);
    EXPECT_NE(said.log.find(c.said), std::string::npos) << said.log;
    if (!c.listens) {
      EXPECT_EQ(said.status, 2);
    }
  }
  std::string help;
  std::FILE* out = popen(NOVAROUTE_SERVER_BINARY " --help", "r");
  ASSERT_NE(out, nullptr);
  for (int c = 0; (c = std::fgetc(out)) != EOF;) {
    help.push_back(static_cast<char>(c));
  }
  EXPECT_EQ(pclose(out), 0);
  EXPECT_NE(help.find("\n  --think-threads N "), std::string::npos) << help;
  EXPECT_NE(help.find("\n  --think-ms MS "), std::string::npos) << help;
}

// A hard computer's answer is decided by its work, not the time it took,
// when the server runs no clock for its thinking (--think-ms 0): under a
// fixed time of day, at a pace that holds its move, two rooms play the
// same game to the person's move after the computer's first.
TEST_F(LiveServerTest, WithoutAThinkingClockAHardComputerPlaysTheSameGame) {
  if (!std::filesystem::exists(NOVAROUTE_FAKETIME_MT_LIB)) {
    GTEST_SKIP() << "libfaketime is not installed";
  }
  start({"--pace", "40", "--think-ms", "0", "--think-threads", "2"},
        fixed_clock());
  std::vector<std::string> screens;
  for (int room = 0; room < 2; ++room) {
    Seat one(server_->make_room(2, 1, "hard")[0]);
    ASSERT_TRUE(one.wait_for_text("PLAYER  1 WHAT IS YOUR NAME"));
    one.type("ANN\r");
    // ANN plays the first offered square, Enter at anything else, until
    // the computer has moved and her move is asked again.
    bool computer_moved = false;
    std::string answered;
    ASSERT_TRUE(one.wait_for([&](const std::string& screen) {
      const bool move = screen.find("WHAT IS YOUR MOVE") != std::string::npos;
      computer_moved = computer_moved || (move && screen.find("ORION M=MAP") !=
                                                      std::string::npos);
      if (!move || screen.find("ANN M=MAP") == std::string::npos) {
        if (screen.find("CURRENT CASH") != std::string::npos &&
            screen != answered) {
          answered = screen;
          one.type("\r");
        }
        return false;
      }
      if (computer_moved) {
        return true;
      }
      if (screen != answered && !server_test::offered_square(screen).empty()) {
        answered = screen;
        one.type(server_test::offered_square(screen) + "\r");
      }
      return false;
    }));
    screens.push_back(one.text());
  }
  EXPECT_EQ(screens[0], screens[1]);
}

TEST_F(LiveServerTest, ARoomNobodyVisitsClosesAndOpensAgainFromItsRecord) {
  start({"--idle-close", "1"});
  const auto links = server_->make_room(2);
  // Held by pointer so that the link can be dropped in the middle of the test.
  auto one = std::make_unique<Seat>(links[0]);
  ASSERT_TRUE(one->wait_for_text("PLAYER  1 WHAT IS YOUR NAME"));
  one->type("ANN\r");
  ASSERT_TRUE(one->wait_for_text("PLAYER  2 WHAT IS YOUR NAME"));
  auto two = std::make_unique<Seat>(links[1]);
  two->type("BO");  // a line being typed, not yet an answer
  ASSERT_TRUE(two->wait_for_text("WHAT IS YOUR NAME? BO"));
  one.reset();
  two.reset();
  // Nobody there for over a second: the room closes, the line being typed
  // with its game, and the next visit opens it again from its record.
  std::this_thread::sleep_for(3s);
  Seat again(links[1]);
  ASSERT_TRUE(again.wait_for_text("PLAYER  2 WHAT IS YOUR NAME"));
  // The next check is for missing text, so anything still to be drawn gets time to appear first.
  std::this_thread::sleep_for(200ms);
  // "BO" never got its Enter and is gone, while ANN was a finished answer and is replayed.
  EXPECT_EQ(again.text().find("NAME? BO"), std::string::npos);
  EXPECT_NE(again.text().find("HI, ANN"), std::string::npos);
  again.type("BOB\r");
  ASSERT_TRUE(again.wait_for_text("WHAT IS YOUR MOVE"));
}

// The server's threads, and its open files under the rooms' folder.
struct Held {
  long threads = 0;
  int room_files = 0;
};

Held held_by(pid_t pid, const std::filesystem::path& data) {
  Held held;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("Threads:")) {
      held.threads = std::stol(line.substr(8));
    }
  }
  const std::string rooms = (data / "rooms").string();
  for (const auto& fd : std::filesystem::directory_iterator(
           "/proc/" + std::to_string(pid) + "/fd")) {
    std::error_code gone;
    const auto target = std::filesystem::read_symlink(fd.path(), gone);
    held.room_files += !gone && target.string().starts_with(rooms) ? 1 : 0;
  }
  return held;
}

TEST_F(LiveServerTest, ClosedRoomsHoldNoThreadOrFileAndLeaveTheLimit) {
  start({"--idle-close", "1", "--max-rooms", "2", "--threads", "2"});
  // The network's threads start after the server says it listens; once it
  // has answered, they all run.
  server_->request(http::verb::get, "/");
  const long threads = held_by(server_->pid(), data_).threads;
  const auto links = server_->make_room(2);
  {
    Seat one(links[0]);
    // Keys typed before the seat's prompt are refused: while the first
    // answer is synced on a loaded disk, the prompt is still to come.
    ASSERT_TRUE(one.wait_for_text("PLAYER  1 WHAT IS YOUR NAME"));
    one.type("ANN\r");
    ASSERT_TRUE(one.wait_for_text("PLAYER  2 WHAT IS YOUR NAME"));
  }
  server_->make_room(2, 1);
  const std::string two_players = "{\"players\": 2}";
  EXPECT_EQ(server_->request(http::verb::post, "/rooms", two_players).status,
            503);
  // Nobody at either for a second: they close, holding no thread and no
  // file, and no longer count (on a loaded machine their first answers'
  // syncs and the sweep may take longer).
  std::this_thread::sleep_for(3s);
  const Held held = held_by(server_->pid(), data_);
  EXPECT_EQ(held.threads, threads);
  EXPECT_EQ(held.room_files, 0);
  int status = 0;
  const auto closed_by = std::chrono::steady_clock::now() + 15s;
  while (
      (status =
           server_->request(http::verb::post, "/rooms", two_players).status) ==
          503 &&
      std::chrono::steady_clock::now() < closed_by) {
    std::this_thread::sleep_for(200ms);
  }
  EXPECT_EQ(status, 201);
  Seat again(links[1]);
  ASSERT_TRUE(again.wait_for_text("PLAYER  2 WHAT IS YOUR NAME"));
  EXPECT_NE(again.text().find("HI, ANN"), std::string::npos);
}

TEST_F(LiveServerTest, ARoomNoSeatCameToEndsAndOneASeatCameToStays) {
  start({"--expire-unjoined", "2", "--idle-close", "1"});
  const auto unjoined = server_->make_room(2);
  const auto watched = server_->make_room(2);
  const auto joined = server_->make_room(2);
  { Seat one(joined[0]); }
  Seat watcher(watched[2]);  // a watcher is no seat
  std::this_thread::sleep_for(4s);
  for (const auto& links : {unjoined, watched}) {
    EXPECT_EQ(server_->request(http::verb::get, path_of(links[0])).status, 404);
  }
  EXPECT_EQ(server_->request(http::verb::get, path_of(joined[0])).status, 200);
  std::vector<std::string> folders;
  for (const auto& entry :
       std::filesystem::directory_iterator(data_ / "rooms")) {
    folders.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(folders,
            std::vector<std::string>{path_of(joined[0]).substr(6, 16)});
  // Started again, the server still knows the room was come to.
  const int port = server_->port();
  server_->stop(SIGTERM);
  server_->start(port);
  std::this_thread::sleep_for(4s);
  Seat two(joined[1]);
  ASSERT_TRUE(two.wait_for_text("PLAYER  1 WHAT IS YOUR NAME"));
}

TEST_F(LiveServerTest, WrongTokensGarbageAndForeignPagesAreTurnedAwayAlone) {
  start({"--max-message", "64", "--max-rooms", "2", "--max-watchers", "1"});
  const auto links = server_->make_room(2);
  Seat one(links[0]);
  ASSERT_TRUE(one.wait_for_text("PLAYER  1 WHAT IS YOUR NAME"));
  const std::string seat_two = path_of(links[1]);
  const std::string token_one = token_of(links[0]);

  struct Case {
    std::string name;
    server::Bytes first;
    bool binary;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"another seat's token", server::encode_hello(token_one), true,
       std::string(server::WRONG_TOKEN)},
      {"no token", server::encode_hello(""), true,
       std::string(server::WRONG_TOKEN)},
      {"keys before hello", server::encode_keys(keys_of("A")), true,
       "hello first"},
      {"a text frame", server::encode_hello(token_one), false,
       "malformed message"},
      {"garbage", {0xde, 0xad, 0xbe, 0xef}, true, "malformed message"},
      {"too long", server::Bytes(65, 'K'), true, ""},
  };
  for (const Case& c : cases) {
    RawSocket raw(server_->port(), seat_two);
    ASSERT_FALSE(raw.handshake_error()) << c.name;
    raw.send(c.first, c.binary);
    EXPECT_EQ(raw.read_to_close(), c.reason) << c.name;
  }
  // The seat that had its link all along still plays.
  one.type("ANN\r");
  ASSERT_TRUE(one.wait_for_text("PLAYER  2 WHAT IS YOUR NAME"));

  RawSocket foreign(server_->port(), seat_two, "https://evil.example");
  EXPECT_EQ(foreign.handshake_error(), websocket::error::upgrade_declined);
  RawSocket own(server_->port(), seat_two,
                "http://127.0.0.1:" + std::to_string(server_->port()));
  EXPECT_FALSE(own.handshake_error());
  // One watcher fills the room's one watcher's place; a second is turned
  // away while it stays.
  RawSocket watcher(server_->port(), path_of(links[2]));
  watcher.send(server::encode_hello(""));
  ASSERT_TRUE(one.wait_for_status([](const server::Status&) { return true; }));
  std::this_thread::sleep_for(200ms);
  RawSocket third(server_->port(), path_of(links[2]));
  third.send(server::encode_hello(""));
  EXPECT_EQ(third.read_to_close(), "too many watchers");

  EXPECT_EQ(
      server_->request(http::verb::get, "/room/0123456789abcdef/watch").status,
      404);
  EXPECT_EQ(server_->request(http::verb::get, "/../../etc/passwd").status, 404);
  EXPECT_EQ(
      server_->request(http::verb::post, "/rooms", "{\"players\": 9}").status,
      400);
  EXPECT_EQ(
      server_->request(http::verb::post, "/rooms", "{\"players\": 2}").status,
      201);
  EXPECT_EQ(
      server_->request(http::verb::post, "/rooms", "{\"players\": 2}").status,
      503);
  // Only the rooms the server made are on disk.
  int folders = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(data_ / "rooms")) {
    EXPECT_EQ(entry.path().filename().string().size(), 16u);
    ++folders;
  }
  EXPECT_EQ(folders, 2);
}

// The quoted texts of a JSON answer's list `key`.
std::vector<std::string> listed_in(const std::string& body,
                                   const std::string& key) {
  std::vector<std::string> texts;
  const auto start = body.find("\"" + key + "\":[");
  const auto end = body.find(']', start);
  for (auto at = body.find('"', start + key.size() + 3); at < end;
       at = body.find('"', at + 1)) {
    const auto close = body.find('"', at + 1);
    texts.push_back(body.substr(at + 1, close - at - 1));
    at = close;
  }
  return texts;
}

TEST_F(LiveServerTest, ASeatsCodeLetsInItsFriendAndWrongCodesAreHeldBack) {
  start();
  const Reply made =
      server_->request(http::verb::post, "/rooms",
                       R"({"players": 3, "computers": 1, "level": "easy"})");
  ASSERT_EQ(made.status, 201) << made.body;
  const auto codes = listed_in(made.body, "codes");
  const auto seats = listed_in(made.body, "seats");
  ASSERT_EQ(codes.size(), 2u) << made.body;
  ASSERT_EQ(seats.size(), 2u) << made.body;
  EXPECT_NE(codes[0], codes[1]);

  // Typed as a person might: lower case, in two halves.
  std::string typed = codes[1];
  std::transform(typed.begin(), typed.end(), typed.begin(),
                 [](char c) { return static_cast<char>(std::tolower(c)); });
  typed.insert(5, "-");
  const Reply found = server_->request(http::verb::post, "/join",
                                       R"({"code": ")" + typed + "\"}");
  ASSERT_EQ(found.status, 200) << found.body;
  const std::string link = path_of(seats[1]) + "#" + codes[1];
  EXPECT_NE(found.body.find(link), std::string::npos) << found.body;
  Seat one(seats[0]);
  Seat two(server_->base() + link);
  EXPECT_EQ(two.status().seat, 2);
  ASSERT_TRUE(one.wait_for_text("PLAYER  1 WHAT IS YOUR NAME"));
  one.type("ANN\r");
  ASSERT_TRUE(two.wait_for_text("PLAYER  2 WHAT IS YOUR NAME"));
  two.type("BOB\r");
  ASSERT_TRUE(two.wait_for_text("PLAYER  3 WHAT IS YOUR NAME"));

  // Seat 1's code is no way into seat 2.
  RawSocket crossed(server_->port(), path_of(seats[1]));
  crossed.send(server::encode_hello(codes[0]));
  EXPECT_EQ(crossed.read_to_close(), server::WRONG_CODE);

  // One guess was spent above; nine more, then every guess from there
  // waits, the right one too, while another address guesses on.
  const std::string wrong = R"({"code": "2222222222"})";
  for (int k = 0; k < 9; ++k) {
    EXPECT_EQ(server_->request(http::verb::post, "/join", wrong).status, 404)
        << k;
  }
  const std::string right = R"({"code": ")" + codes[0] + "\"}";
  const Reply held = server_->request(http::verb::post, "/join", right);
  EXPECT_EQ(held.status, 429) << held.body;
  EXPECT_FALSE(held.retry_after.empty());
  RawSocket waits(server_->port(), path_of(seats[0]));
  waits.send(server::encode_hello(codes[0]));
  EXPECT_NE(waits.read_to_close().find("too many wrong codes"),
            std::string::npos);
  EXPECT_EQ(
      server_->request(http::verb::post, "/join", right, "127.0.0.2").status,
      200);
  EXPECT_EQ(server_->request(http::verb::post, "/join", "{\"code\": 1}").status,
            400);
}

TEST_F(LiveServerTest,
       KeysTypedWhileTheServerWasDownCountOnlyWhereTheyWereTyped) {
  start();
  const auto links = server_->make_room(2);
  Seat one(links[0]);
  Seat two(links[1]);
  name_both(one, two);
  const int mover = mover_on_screen(one);
  const int port = server_->port();
  server_->stop(SIGKILL);
  ASSERT_TRUE(one.wait_connected(false));
  ASSERT_TRUE(two.wait_connected(false));
  // Typed into the lost link: held, and taken once it is back, since the
  // room still waits for that move.
  (mover == 1 ? one : two).type("M\r");
  server_->start(port);
  ASSERT_TRUE(one.wait_for_text("MAP OF THE GALAXY"));
  EXPECT_EQ((mover == 1 ? one : two).client().link().seat, mover);

  // Keys stamped with an answer the room has gone past are refused, and
  // the client hears so.
  RawSocket late(port, path_of(links[mover == 1 ? 1 : 0]));
  late.send(server::encode_hello(token_of(links[mover == 1 ? 1 : 0])));
  late.send(server::encode_late_keys(1, keys_of("X")));
  EXPECT_TRUE(late.read_until('X'));
}

// novaroute-join on a terminal of its own (a pty), as `--join` runs it:
// what it prints before its screen, until `wanted` is in it or it ends.
struct JoinRun {
  std::string output;
  int status = -1;  // its exit status; -1 while it still ran
};
JoinRun run_join_until(const std::string& argument,
                       const std::string& wanted,
                       std::chrono::milliseconds limit = 10s) {
  int terminal = -1;
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid == 0) {
    setenv("TERM", "xterm", 1);
    execl(NOVAROUTE_JOIN_BINARY, NOVAROUTE_JOIN_BINARY, argument.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  JoinRun run;
  bool ended = false;
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!ended && std::chrono::steady_clock::now() < until) {
    pollfd fd{terminal, POLLIN, 0};
    if (poll(&fd, 1, 100) <= 0) {
      continue;
    }
    char chunk[512];
    const ssize_t got = read(terminal, chunk, sizeof chunk);
    ended = got <= 0;
    run.output.append(chunk,
                      static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    if (run.output.find(wanted) != std::string::npos) {
      break;
    }
  }
  int status = 0;
  if (!ended && waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return run;
  }
  if (ended) {
    waitpid(pid, &status, 0);
  }
  if (WIFEXITED(status)) {
    run.status = WEXITSTATUS(status);
  }
  close(terminal);
  return run;
}

TEST_F(LiveServerTest,
       JoinSaysWhereItConnectsAndWhyInPlainLinesBeforeItsScreen) {
  start();
  const auto links = server_->make_room(2);
  const std::string room = path_of(links[1]);

  // Nothing listens there: said, with the next try, and tried again.
  const int nobody = server_->port();
  server_->stop(SIGKILL);
  const std::string unreachable = "http://127.0.0.1:" + std::to_string(nobody) +
                                  room + "#" + token_of(links[1]);
  const JoinRun waiting = run_join_until(unreachable, "trying again in", 10s);
  EXPECT_NE(waiting.output.find("novaroute: connecting to 127.0.0.1:" +
                                std::to_string(nobody) + "…"),
            std::string::npos)
      << waiting.output;
  EXPECT_NE(waiting.output.find("the server cannot be reached (Connection "
                                "refused); trying again in"),
            std::string::npos)
      << waiting.output;
  EXPECT_EQ(waiting.status, -1);  // still trying

  server_->start(nobody);
  struct Case {
    std::string argument;
    std::string said;
  };
  const std::vector<Case> cases = {
      {server_->base() + room + "#" + std::string(32, '0'),
       std::string(server::WRONG_TOKEN)},
      {server_->base() + "/room/0123456789abcdef/seat/1#" +
           std::string(32, '0'),
       "this server has no such room or seat"},
      {"2222222222@127.0.0.1:" + std::to_string(nobody),
       "no room has this code"},
  };
  for (const Case& c : cases) {
    // Said, and the end: no try could help.
    const JoinRun refused = run_join_until(c.argument, "\x01");
    EXPECT_NE(refused.output.find(c.said), std::string::npos)
        << c.argument << ":\n"
        << refused.output;
    EXPECT_EQ(refused.status, 1) << c.argument;
  }
}

TEST_F(LiveServerTest, ThePageIsServedAtTheTopAndAtEveryLink) {
  start();
  const auto links = server_->make_room(3, 1);
  ASSERT_EQ(links.size(), 3u);  // two people's seats and the watch link
  const Reply top = server_->request(http::verb::get, "/");
  EXPECT_EQ(top.status, 200);
  EXPECT_NE(top.body.find("novaroute.js"), std::string::npos);
  EXPECT_NE(server_->request(http::verb::get, "/novaroute.js")
                .body.find("Play with friends"),
            std::string::npos);
  const std::string seat = path_of(links[1]);
  EXPECT_EQ(server_->request(http::verb::get, seat).status, 200);
  const Reply shim = server_->request(
      http::verb::get, seat.substr(0, seat.rfind('/') + 1) + "novaroute.js");
  EXPECT_NE(shim.body.find("NOVAROUTE_TABLES"), std::string::npos);
  EXPECT_NE(shim.body.find("NOVAROUTE_PROTOCOL"), std::string::npos);
  EXPECT_EQ(
      server_->request(http::verb::get, path_of(links[0]) + "/../3").status,
      404);
}

TEST_F(LiveServerTest, ARefusedKeyBeepsOnlyAtTheSeatThatTypedIt) {
  start();
  const auto links = server_->make_room(2);
  Seat one(links[0]);
  Seat two(links[1]);
  ASSERT_TRUE(one.wait_for_text("PLAYER  1 WHAT IS YOUR NAME"));
  one.press(console::Key::F2);  // no key of a name
  ASSERT_TRUE(
      one.wait_for([&one](const std::string&) { return one.beeps() == 1; }));
  one.type("ANN\r");
  // Seat 2 hears what came after the beep, and never the beep.
  ASSERT_TRUE(two.wait_for_text("PLAYER  2 WHAT IS YOUR NAME"));
  EXPECT_EQ(two.beeps(), 0);
}

TEST_F(LiveServerTest, KeysOverTheRateRingOnceASecondAtTheSeatThatTypedThem) {
  start({"--keys-per-second", "10"});
  const auto links = server_->make_room(2);
  Seat one(links[0]);
  Seat two(links[1]);
  ASSERT_TRUE(one.wait_for_text("PLAYER  1 WHAT IS YOUR NAME"));
  // Seat 2's keys out of turn are refused, and those over the rate ring.
  const auto flood = [&two] {
    for (int k = 0; k < 10; ++k) {
      two.type("XXXXXXXXXX");
    }
  };
  flood();
  ASSERT_TRUE(
      two.wait_for([&two](const std::string&) { return two.beeps() > 0; }));
  two.settle();
  EXPECT_EQ(two.beeps(), 1);
  std::this_thread::sleep_for(1100ms);
  flood();
  ASSERT_TRUE(
      two.wait_for([&two](const std::string&) { return two.beeps() > 1; }));
  two.settle();
  EXPECT_EQ(two.beeps(), 2);
  one.settle();
  EXPECT_EQ(one.beeps(), 0);
}

TEST_F(LiveServerTest, ARoomsRecordGoesOnlyToItsSeatsTokensAndItsWatchers) {
  start();
  const auto links = server_->make_room(2);
  const auto other = server_->make_room(2);
  Seat one(links[0]);
  Seat two(links[1]);
  name_both(one, two);
  const std::string room = path_of(links[0]).substr(6, 16);
  const auto kept = [this, &room] {
    std::ifstream record(data_ / "rooms" / room / "record");
    return std::string(std::istreambuf_iterator<char>(record), {});
  };
  const std::string seat_one = path_of(links[0]) + "/record";
  const Reply mine = server_->request(http::verb::get, seat_one, "",
                                      "127.0.0.1", "", token_of(links[0]));
  EXPECT_EQ(mine.status, 200);
  EXPECT_NE(mine.body.find("A[N][N]"), std::string::npos) << mine.body;
  EXPECT_EQ(mine.body, kept());
  EXPECT_EQ(
      server_->request(http::verb::get, path_of(links[2]) + "/record").body,
      kept());

  struct Case {
    std::string name;
    std::string target;
    std::string token;
    int status;
  };
  const std::vector<Case> cases = {
      {"no token", seat_one, "", 403},
      {"a wrong one", seat_one, std::string(32, 'f'), 403},
      {"another seat's", seat_one, token_of(links[1]), 403},
      {"another room's", seat_one, token_of(other[0]), 403},
      {"a token at the watch link", path_of(links[2]) + "/record",
       token_of(links[0]), 403},
      {"a seat the room has not", path_of(links[0]).substr(0, 28) + "3/record",
       token_of(links[0]), 404},
      {"a room there is not", "/room/0123456789abcdef/watch/record", "", 404},
  };
  for (const Case& c : cases) {
    const Reply refused = server_->request(http::verb::get, c.target, "",
                                           "127.0.0.2", "", c.token);
    EXPECT_EQ(refused.status, c.status) << c.name;
    EXPECT_EQ(refused.body.find("novaroute record"), std::string::npos)
        << c.name;
  }
  // Five wrong tokens from there were guesses: five more, and that address
  // waits, the right token too, while another goes on.
  for (int k = 0; k < 5; ++k) {
    server_->request(http::verb::get, seat_one, "", "127.0.0.2");
  }
  const Reply held = server_->request(http::verb::get, seat_one, "",
                                      "127.0.0.2", "", token_of(links[0]));
  EXPECT_EQ(held.status, 429);
  EXPECT_FALSE(held.retry_after.empty());
  EXPECT_EQ(server_
                ->request(http::verb::get, seat_one, "", "127.0.0.3", "",
                          token_of(links[0]))
                .status,
            200);
}

TEST_F(LiveServerTest, ChatReachesEveryoneCleanedNamedAndHeldToItsRate) {
  start();
  const auto links = server_->make_room(2);
  Seat one(links[0]);
  Seat two(links[1]);
  Seat watcher(links[2]);
  ASSERT_TRUE(one.wait_for_chat(0));
  EXPECT_EQ(one.chat_open(), true);
  one.say("\x1b[2J\u202eHI\u202c\x07 " + std::string(10000, 'x'));
  for (Seat* seat : {&one, &two, &watcher}) {
    ASSERT_TRUE(seat->wait_for_chat(1));
    const server::ChatLine& line = seat->chat().front();
    EXPECT_EQ(line.seat, 1);
    EXPECT_EQ(line.name, "seat 1");  // no names before the game has them
    EXPECT_EQ(line.text, "[2JHI " + std::string(server::CHAT_CHARS - 6, 'x'));
  }
  name_both(one, two);
  two.say("well met");
  ASSERT_TRUE(watcher.wait_for_chat(2));
  EXPECT_EQ(watcher.chat()[1], (server::ChatLine{2, "BOB", "well met"}));
  // A watcher's burst: the sixth line is refused, to the watcher alone.
  for (int k = 0; k < 6; ++k) {
    watcher.say("line " + std::to_string(k));
  }
  ASSERT_TRUE(watcher.wait_for_chat(8));
  EXPECT_EQ(watcher.chat()[6].name, "watcher");
  EXPECT_EQ(watcher.chat()[7].seat, server::SERVER_SPEAKER);
  EXPECT_NE(watcher.chat()[7].text.find("wait 3 s"), std::string::npos);
  ASSERT_TRUE(one.wait_for_chat(7));
  one.settle();
  EXPECT_EQ(one.chat().size(), 7u);
  EXPECT_EQ(one.chat().back().text, "line 4");
  // The talk is no part of the game's record.
  const std::string room = path_of(links[0]).substr(6);
  std::ifstream record(data_ / "rooms" / room.substr(0, room.find('/')) /
                       "record");
  const std::string kept(std::istreambuf_iterator<char>(record), {});
  EXPECT_NE(kept.find("novaroute record"), std::string::npos);
  EXPECT_EQ(kept.find("well met"), std::string::npos);
}

TEST_F(LiveServerTest, ChatSaidWhileTheServerIsDownGoesWhenItIsBackAndOnce) {
  start();
  const auto links = server_->make_room(2);
  Seat one(links[0]);
  Seat two(links[1]);
  one.say("see you");
  ASSERT_TRUE(two.wait_for_chat(1));
  std::this_thread::sleep_for(300ms);  // kept a moment after it is shown
  const int port = server_->port();
  server_->stop(SIGKILL);
  ASSERT_TRUE(one.wait_connected(false));
  ASSERT_TRUE(two.wait_connected(false));
  // As many as the room takes at once are held; the next is said not kept.
  for (int k = 0; k <= 5; ++k) {
    two.say("back " + std::to_string(k));
  }
  ASSERT_TRUE(two.wait_for_chat(2));
  EXPECT_EQ(two.chat().back().seat, server::SERVER_SPEAKER);
  EXPECT_NE(two.chat().back().text.find("not kept"), std::string::npos);
  server_->start(port);
  // Each new link has the room's chat once, the held lines after it.
  for (Seat* seat : {&one, &two}) {
    ASSERT_TRUE(seat->wait_connected(true));
    ASSERT_TRUE(seat->wait_for_chat(6));
    seat->settle();
    std::vector<std::string> said;
    for (const server::ChatLine& line : seat->chat()) {
      said.push_back(line.name + ": " + line.text);
    }
    EXPECT_EQ(said, (std::vector<std::string>{
                        "seat 1: see you", "seat 2: back 0", "seat 2: back 1",
                        "seat 2: back 2", "seat 2: back 3", "seat 2: back 4"}));
  }
}

TEST_F(LiveServerTest, TheHostAloneTurnsChatOffAndItStaysOffAcrossARestart) {
  start();
  const auto links = server_->make_room(2);
  Seat one(links[0]);
  Seat two(links[1]);
  one.say("before");
  ASSERT_TRUE(two.wait_for_chat(1));
  two.switch_chat(false);  // not the host's: nothing happens
  two.say("still on");
  ASSERT_TRUE(one.wait_for_chat(2));
  EXPECT_EQ(one.chat_open(), true);
  one.switch_chat(false);
  ASSERT_TRUE(two.wait_for_status(
      [&two](const server::Status&) { return two.chat_open() == false; }));
  two.say("after");
  ASSERT_TRUE(two.wait_for_chat(3));
  EXPECT_EQ(two.chat()[2].seat, server::SERVER_SPEAKER);
  EXPECT_NE(two.chat()[2].text.find("turned the chat off"), std::string::npos);

  const int port = server_->port();
  server_->stop(SIGKILL);
  server_->start(port);
  // A newcomer gets the room's talk so far, and the switch as it stood.
  Seat watcher(links[2]);
  ASSERT_TRUE(watcher.wait_for_chat(2));
  EXPECT_EQ(watcher.chat_open(), false);
  EXPECT_EQ(watcher.chat()[0].text, "before");
  EXPECT_EQ(watcher.chat()[1].text, "still on");
  watcher.settle();
  EXPECT_EQ(watcher.chat().size(), 2u);
}

// What the pane shows from column `left` on, row by row (from 1).
std::string pane_part(const e2e::PaneScreen& pane, int left, int width) {
  std::string text;
  for (int row = 1; row <= pane.height; ++row) {
    text += pane.area(row, left, width, 1).row_trimmed(1) + '\n';
  }
  return text;
}

int bells(const std::string& output) {
  return static_cast<int>(std::count(output.begin(), output.end(), '\a'));
}

TEST_F(LiveServerTest,
       AJoinTerminalOf80By24ShowsTheRoomAndItsChatBesideTheGame) {
  if (!e2e::tmux_available()) {
    GTEST_SKIP() << "no tmux";
  }
  start();
  const auto links = server_->make_room(2);
  e2e::SessionOptions options;
  options.args = {links[1]};
  options.width = 80;
  options.height = 24;
  options.keep_output = true;
  e2e::TmuxSession join(NOVAROUTE_JOIN_BINARY, options);
  // After the tmux server has started: it would keep a copy of the
  // seat's socket, which then never closed when the seat leaves.
  auto seat_one = std::make_unique<Seat>(links[0]);
  Seat& one = *seat_one;
  const auto beside = [&join](std::string_view text) {
    return join.wait_for([text](const e2e::PaneScreen& pane) {
      return pane_part(pane, 42, 39).find(text) != std::string::npos;
    });
  };
  ASSERT_TRUE(beside("NOVAROUTE room, you are seat 2")) << join.last().dump();
  ASSERT_TRUE(beside("seat 1's turn.")) << join.last().dump();
  ASSERT_TRUE(
      one.wait_for_status([](const server::Status& s) { return s.away == 0; }));
  EXPECT_EQ(bells(join.output()), 0);
  // The game plays at the left, its 24 rows as the room's screen has them.
  ASSERT_TRUE(one.wait_for_text("PLAYER  1 WHAT IS YOUR NAME"));
  one.type("ANN\r");
  ASSERT_TRUE(beside("Your turn.")) << join.last().dump();
  ASSERT_TRUE(join.wait_for_text("PLAYER  2 WHAT IS YOUR NAME"));
  EXPECT_EQ(bells(join.output()), 1);  // the turn's bell, once
  // The game's rows at the left, as the room's screen has them.
  std::istringstream rows(one.text());
  std::string room_screen;
  for (std::string row; std::getline(rows, row);) {
    room_screen += row.substr(0, row.find_last_not_of(' ') + 1) + '\n';
  }
  const std::string game = pane_part(join.last(), 1, 40);
  EXPECT_EQ(game, room_screen.substr(0, game.size()));

  join.send_text("BOB");
  join.send_keys({"Enter"});
  ASSERT_TRUE(beside("NOVAROUTE room, you are BOB")) << join.last().dump();
  // Whoever moves first: the panel names them.
  ASSERT_TRUE(join.wait_for([](const e2e::PaneScreen& pane) {
    const std::string side = pane_part(pane, 42, 39);
    return side.find("ANN's turn.") != std::string::npos ||
           side.find("Your turn.") != std::string::npos;
  })) << join.last().dump();

  one.say("hello BOB, shall we trade?");
  ASSERT_TRUE(beside("ANN: hello BOB, shall we trade?")) << join.last().dump();
  join.send_keys({"Tab"});
  join.send_text("hi ANN");
  ASSERT_TRUE(beside("> hi ANN_")) << join.last().dump();
  join.send_keys({"Enter"});
  ASSERT_TRUE(one.wait_for_chat(2));
  EXPECT_EQ(one.chat()[1], (server::ChatLine{2, "BOB", "hi ANN"}));
  ASSERT_TRUE(beside("BOB: hi ANN")) << join.last().dump();
  // The line's keys never reached the game: nothing was refused or typed.
  one.settle();
  EXPECT_EQ(one.text().find("hi ANN"), std::string::npos);

  // Seat 1 leaves: the panel says so; and the link's own state.
  seat_one.reset();
  ASSERT_TRUE(beside("ANN away")) << join.last().dump();
  server_->stop(SIGKILL);
  ASSERT_TRUE(beside("Link: connecting to the room...")) << join.last().dump();
}

TEST_F(LiveServerTest, OutOfOpenFilesItRefusesWhatDoesNotFitAndServesTheRest) {
#ifdef NOVAROUTE_SANITIZED
  // Near its last descriptor the server leaves the sanitizers' runtime none
  // of its own (see the listener's test below): a client can wait unanswered.
  GTEST_SKIP() << "the sanitizers need descriptors of their own";
#endif
  server_ = std::make_unique<LiveServer>(
      data_, std::vector<std::string>{"--page", NOVAROUTE_SERVER_PAGE_DIR,
                                      "--pace", "0", "--rooms-per-minute",
                                      "1000", "--rooms-per-second", "1000"});
  server_->limit_open_files(64);
  server_->start();
  const auto links = server_->make_room(2);
  Seat one(links[0]);
  ASSERT_TRUE(one.wait_for_text("PLAYER  1 WHAT IS YOUR NAME"));

  // Rooms: made while they fit, then refused, each with a reason.
  int made = 1;
  Reply last;
  for (int k = 0; k < 64; ++k) {
    last = server_->request(http::verb::post, "/rooms", "{\"players\": 2}");
    if (last.status != 201) {
      break;
    }
    ++made;
  }
  EXPECT_EQ(last.status, 503) << last.body;
  EXPECT_NE(last.body.find(server::SERVER_FULL), std::string::npos)
      << last.body;
  EXPECT_GT(made, 4);
  EXPECT_LT(made, 32);

  // Connections: idle ones fill what is left; the next is told why.
  std::vector<std::unique_ptr<Tcp::socket>> idle;
  asio::io_context io;
  for (int k = 0; k < 64; ++k) {
    idle.push_back(std::make_unique<Tcp::socket>(io));
    idle.back()->connect(
        Tcp::endpoint(asio::ip::make_address("127.0.0.1"),
                      static_cast<unsigned short>(server_->port())));
  }
  const Reply full = server_->request(http::verb::get, "/");
  EXPECT_EQ(full.status, 503);
  EXPECT_EQ(full.body, std::string(server::SERVER_FULL) + "\n");
  // A client is told why, and when it tries again: a full server may
  // have room later.
  {
    // Gone before seat 2's own link below, which it would take over. A
    // try may wait out its handshake while the server is short of files.
    server::RoomClient later(*server::parse_link(links[1]));
    const auto until = std::chrono::steady_clock::now() + 30s;
    server::ClientNews news;
    // A try may also find its link reset as the server turns it away.
    while (news.trouble != server::SERVER_FULL &&
           std::chrono::steady_clock::now() < until) {
      news = later.take_news();
      std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(news.trouble, server::SERVER_FULL);
    EXPECT_GT(news.retry_ms, 0);
    EXPECT_EQ(news.error, "");
  }

  // The room it has plays on, and the server takes new links once the
  // idle ones go.
  one.type("ANN\r");
  ASSERT_TRUE(one.wait_for_text("PLAYER  2 WHAT IS YOUR NAME"));
  idle.clear();
  // Until the server has seen them go (a loaded machine takes its time): a
  // seat refused as the server is full would not try again.
  const auto freed_by = std::chrono::steady_clock::now() + 10s;
  while (server_->request(http::verb::get, "/").status != 200 &&
         std::chrono::steady_clock::now() < freed_by) {
    std::this_thread::sleep_for(20ms);
  }
  Seat two(links[1]);
  two.type("BOB\r");
  ASSERT_TRUE(one.wait_for_text("WHAT IS YOUR MOVE"));
  EXPECT_EQ(server_->request(http::verb::get, "/").status, 200);
}

TEST_F(LiveServerTest, OutOfDescriptorsTheListenerWaitsInsteadOfSpinning) {
#ifdef NOVAROUTE_SANITIZED
  // UBSan's type check opens a pipe of its own to look at memory, which a
  // process out of descriptors cannot have: it ends the server.
  GTEST_SKIP() << "the sanitizers need descriptors of their own";
#endif
  // Files the server inherits and never counts: its caps think it has
  // more than it does, so accepting runs out first.
  std::vector<int> held;
  for (int k = 0; k < 150; ++k) {
    held.push_back(open("/dev/null", O_RDONLY));
  }
  server_ = std::make_unique<LiveServer>(
      data_, std::vector<std::string>{"--page", NOVAROUTE_SERVER_PAGE_DIR});
  server_->limit_open_files(256);
  server_->start();
  for (const int file : held) {
    close(file);
  }
  std::vector<std::unique_ptr<Tcp::socket>> idle;
  asio::io_context io;
  for (int k = 0; k < 150; ++k) {
    idle.push_back(std::make_unique<Tcp::socket>(io));
    idle.back()->connect(
        Tcp::endpoint(asio::ip::make_address("127.0.0.1"),
                      static_cast<unsigned short>(server_->port())));
  }
  std::this_thread::sleep_for(300ms);
  const double before = server_->cpu_seconds();
  std::this_thread::sleep_for(1s);
  EXPECT_LT(server_->cpu_seconds() - before, 0.5);  // a spin takes it all
  idle.clear();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(server_->request(http::verb::get, "/").status, 200);
}

TEST_F(LiveServerTest, ARoomFloodFromOneAddressIsHeldBackAndNoOneElse) {
  start({"--rooms-per-minute", "5"});
  for (int k = 0; k < 5; ++k) {
    ASSERT_EQ(
        server_->request(http::verb::post, "/rooms", "{\"players\": 2}").status,
        201);
  }
  const Reply held =
      server_->request(http::verb::post, "/rooms", "{\"players\": 2}");
  EXPECT_EQ(held.status, 429);
  EXPECT_GE(std::stoi(held.retry_after), 1) << held.retry_after;
  EXPECT_LE(std::stoi(held.retry_after), 12) << held.retry_after;
  EXPECT_NE(held.body.find("\"error\""), std::string::npos) << held.body;
  const std::string room = "{\"players\": 2}";
  EXPECT_EQ(
      server_->request(http::verb::post, "/rooms", room, "127.0.0.2").status,
      201);
  // A client cannot name itself another.
  EXPECT_EQ(server_
                ->request(http::verb::post, "/rooms", room, "127.0.0.1",
                          "203.0.113.9")
                .status,
            429);

  // Behind a proxy on the same machine, the clients it names are counted.
  start({"--rooms-per-minute", "1", "--public", "https://games.example.org"});
  const auto from = [this, &room](const std::string& real_ip) {
    return server_
        ->request(http::verb::post, "/rooms", room, "127.0.0.1", real_ip)
        .status;
  };
  EXPECT_EQ(from("203.0.113.1"), 201);
  EXPECT_EQ(from("203.0.113.1"), 429);
  EXPECT_EQ(from("203.0.113.2"), 201);
}

TEST_F(LiveServerTest, WatchersHaveTheirOwnCapAndASeatAlwaysGetsIn) {
  start();  // 16 watchers a room
  const auto links = server_->make_room(2);
  std::vector<std::unique_ptr<RawSocket>> watchers;
  for (int k = 0; k < 20; ++k) {
    watchers.push_back(
        std::make_unique<RawSocket>(server_->port(), path_of(links[2])));
    ASSERT_FALSE(watchers.back()->handshake_error());
    watchers.back()->send(server::encode_hello(""));
    if (k < 16) {
      EXPECT_TRUE(watchers.back()->read_one()) << k;
    } else {
      EXPECT_EQ(watchers.back()->read_to_close(), "too many watchers") << k;
    }
  }
  Seat one(links[0]);
  Seat two(links[1]);
  ASSERT_TRUE(one.wait_for_text("PLAYER  1 WHAT IS YOUR NAME"));
  // Seat 1 opens its link again elsewhere: the new one plays, the old one
  // is told why it ends.
  Seat again(links[0]);
  ASSERT_TRUE(one.wait_for([&one](const std::string&) {
    return one.error() == "this seat was opened elsewhere";
  }));
  again.type("ANN\r");
  ASSERT_TRUE(two.wait_for_text("PLAYER  2 WHAT IS YOUR NAME"));
}

TEST_F(LiveServerTest, OverLongRequestsAreAnsweredWithTheirStatus) {
  start();
  const std::string host = "Host: 127.0.0.1\r\n";
  struct Case {
    std::string name;
    std::string bytes;
    int status;
  };
  const std::vector<Case> cases = {
      {"a body",
       "POST /rooms HTTP/1.1\r\n" + host + "Content-Length: 5000\r\n\r\n" +
           std::string(5000, ' '),
       413},
      {"a URL past the header's size",
       "GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n" + host + "\r\n", 414},
      {"a URL",
       "GET /" + std::string(3000, 'a') + " HTTP/1.1\r\n" + host + "\r\n", 414},
      {"a header field",
       "GET / HTTP/1.1\r\n" + host + "X-Long: " + std::string(9000, 'x') +
           "\r\n\r\n",
       431},
      {"many fields",
       "GET / HTTP/1.1\r\n" + host +
           [] {
             std::string fields;
             for (int k = 0; k < 900; ++k) {
               fields += "X-" + std::to_string(k) + ": yes\r\n";
             }
             return fields;
           }() +
           "\r\n",
       431},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(server_->raw_status(c.bytes), c.status) << c.name;
  }
  EXPECT_EQ(server_->request(http::verb::get, "/").status, 200);
}

}  // namespace
