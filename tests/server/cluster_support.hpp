#pragma once

// What the database and cluster tests start: a PostgreSQL of their own in
// a temporary folder, servers as processes with their logs kept, and
// seats as the terminal's --join keeps them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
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
#include <optional>
#include <string>
#include <vector>

#include "server/client.hpp"
#include "server/protocol.hpp"
#include "spawn_support.hpp"
#include "texts.hpp"

namespace cluster_test {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

inline std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Runs `command` by the shell; its output, and whether it succeeded.
inline std::optional<std::string> shell(const std::string& command) {
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return std::nullopt;
  }
  std::string out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    out += buffer;
  }
  if (pclose(pipe) != 0) {
    return std::nullopt;
  }
  while (!out.empty() && out.back() == '\n') {
    out.pop_back();
  }
  return out;
}

// POST /rooms at 127.0.0.1:`port`: the seat links, then the watch link;
// none when refused.
inline std::vector<server::Link> make_room(int port, int players) {
  namespace http = boost::beast::http;
  boost::asio::io_context io;
  boost::beast::tcp_stream stream(io);
  stream.connect(
      boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"),
                                     static_cast<unsigned short>(port)));
  stream.expires_after(10s);
  http::request<http::string_body> request(http::verb::post, "/rooms", 11);
  request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  request.body() = "{\"players\": " + std::to_string(players) + "}";
  request.prepare_payload();
  http::write(stream, request);
  boost::beast::flat_buffer buffer;
  http::response<http::string_body> response;
  http::read(stream, buffer, response);
  std::vector<server::Link> links;
  const std::string& body = response.body();
  for (auto at = body.find("\"http://");
       response.result_int() == 201 && at != std::string::npos;
       at = body.find("\"http://", at + 1)) {
    const auto end = body.find('"', at + 1);
    links.push_back(*server::parse_link(body.substr(at + 1, end - at - 1)));
    at = end;
  }
  return links;
}

// GET `path` at 127.0.0.1:`port`: its status, 0 for no answer within
// `limit`.
inline int get_status(int port,
                      const std::string& path,
                      std::chrono::seconds limit = 10s) {
  namespace http = boost::beast::http;
  boost::asio::io_context io;
  boost::beast::tcp_stream stream(io);
  boost::beast::flat_buffer buffer;
  http::response<http::string_body> response;
  int status = 0;
  stream.expires_after(limit);
  stream.async_connect(
      boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"),
                                     static_cast<unsigned short>(port)),
      [&](boost::beast::error_code error) {
        if (error) {
          return;
        }
        auto request = std::make_shared<http::request<http::empty_body>>(
            http::verb::get, path, 11);
        request->set(http::field::host, "127.0.0.1:" + std::to_string(port));
        http::async_write(
            stream, *request,
            [&, request](boost::beast::error_code e, std::size_t) {
              if (!e) {
                http::async_read(stream, buffer, response,
                                 [&](boost::beast::error_code f, std::size_t) {
                                   status = f ? 0 : response.result_int();
                                 });
              }
            });
      });
  io.run();
  return status;
}

// The same link at another port.
inline server::Link at_port(server::Link link, int port) {
  link.port = std::to_string(port);
  return link;
}

// A PostgreSQL in a folder of its own, gone with the object.
class TempPostgres {
 public:
  TempPostgres() {
    char name[] = "/tmp/novaroute-pg-XXXXXX";
    if (mkdtemp(name) == nullptr) {
      return;
    }
    dir_ = name;
    if (auto url = shell(script() + " start " + dir_.string())) {
      url_ = *url;
    }
  }
  ~TempPostgres() {
    if (!url_.empty()) {
      stop();
    }
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  TempPostgres(const TempPostgres&) = delete;
  TempPostgres& operator=(const TempPostgres&) = delete;

  // Empty when it could not start.
  const std::string& url() const { return url_; }
  bool stop() { return shell(script() + " stop " + dir_.string()).has_value(); }
  bool start_again() {
    return shell(script() + " start-again " + dir_.string()).has_value();
  }
  // A query's rows, a line each, columns split by '|'.
  std::string query(const std::string& sql) const {
    return shell("psql -qAt '" + url_ + "' -c \"" + sql + "\"").value_or("?");
  }

  static bool installed() {
    return shell("ls /usr/lib/postgresql/*/bin/initdb >/dev/null 2>&1")
        .has_value();
  }

 private:
  static std::string script() {
    return std::string(NOVAROUTE_SOURCE_DIR) + "/cluster/postgres.sh";
  }
  fs::path dir_;
  std::string url_;
};

// A server process, its log (standard error) kept in a file.
class Node {
 public:
  Node(std::vector<std::string> args,
       fs::path log,
       std::vector<std::string> env = {})
      : args_(std::move(args)), log_(std::move(log)), env_(std::move(env)) {}
  ~Node() { stop(SIGTERM); }
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // On `port`, or a free one when 0; false when it did not say where.
  bool start(int port = 0) {
    std::vector<std::string> args = {NOVAROUTE_SERVER_BINARY, "--listen",
                                     "127.0.0.1:" + std::to_string(port)};
    args.insert(args.end(), args_.begin(), args_.end());
    const auto spawned =
        server_test::spawn_and_read_first_line(std::move(args), env_, log_);
    pid_ = spawned.pid;
    if (pid_ <= 0) {
      return false;
    }
    const std::string_view line = spawned.first_line;
    constexpr std::string_view SAID = "listening on http://127.0.0.1:";
    if (!line.starts_with(SAID)) {
      return false;
    }
    port_ = std::stoi(std::string(line.substr(SAID.size())));
    return true;
  }
  void signal(int number) const {
    if (pid_ > 0) {
      kill(pid_, number);
    }
  }
  void stop(int number) {
    if (pid_ > 0) {
      kill(pid_, number);
      if (number == SIGSTOP) {
        return;
      }
      kill(pid_, SIGCONT);
      int status = 0;
      waitpid(pid_, &status, 0);
      pid_ = -1;
    }
  }
  int port() const { return port_; }
  std::string log() const { return read_text(log_); }

 private:
  std::vector<std::string> args_;
  fs::path log_;
  std::vector<std::string> env_;
  pid_t pid_ = -1;
  int port_ = 0;
};

// A client that says hello once and never comes back, as the load
// benchmark's: what the room says first on that one link.
class OneLink {
 public:
  explicit OneLink(const server::Link& link) : ws_(io_) {
    ws_.next_layer().connect(boost::asio::ip::tcp::endpoint(
        boost::asio::ip::make_address("127.0.0.1"),
        static_cast<unsigned short>(std::stoi(link.port))));
    ws_.binary(true);
    ws_.handshake("127.0.0.1", link.path);
    ws_.write(boost::asio::buffer(server::encode_hello(link.token)));
    ws_.async_read(
        buffer_, [this](boost::beast::error_code error, std::size_t) {
          ended_ = true;
          if (!error) {
            const auto data = buffer_.cdata();
            const auto* bytes = static_cast<const std::uint8_t*>(data.data());
            first_.assign(bytes, bytes + data.size());
          }
        });
  }
  // Waits up to `limit` for the first message: empty when the link ended
  // without one, or none came yet.
  const server::Bytes& first_message(std::chrono::milliseconds limit) {
    if (!ended_) {
      io_.restart();
      io_.run_for(limit);
    }
    return first_;
  }

 private:
  boost::asio::io_context io_;
  boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
  boost::beast::flat_buffer buffer_;
  bool ended_ = false;
  server::Bytes first_;
};

// A seat (or a watcher) as --join keeps it, with its status as last told.
class Seat {
 public:
  explicit Seat(server::Link link) : client_(std::move(link)) {}

  void type(std::string_view text) {
    const auto keys = server_test::keys_of(text);
    client_.send_keys(keys);
  }
  bool wait_for(const std::function<bool(const std::string&,
                                         const server::Status&)>& done,
                std::chrono::milliseconds limit = 20s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
      listen();
      if (done(text(), status_)) {
        return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        ADD_FAILURE() << "gave up waiting ("
                      << (connected_ ? "connected" : "not connected")
                      << (error_.empty() ? "" : ", refused: " + error_)
                      << "); the screen:\n"
                      << text();
        return false;
      }
      pollfd fd{client_.news_fd(), POLLIN, 0};
      poll(&fd, 1, static_cast<int>(std::min<long>(left.count(), 100)));
    }
  }
  bool wait_for_text(const std::string& wanted,
                     std::chrono::milliseconds limit = 20s) {
    return wait_for(
        [&wanted](const std::string& s, const server::Status&) {
          return s.find(wanted) != std::string::npos;
        },
        limit);
  }
  void listen() {
    server::ClientNews news = client_.take_news();
    connected_ = news.connected;
    error_ = news.error;
    comebacks_ = std::max(0, news.links - 1);
    if (news.status) {
      status_ = *news.status;
    }
    if (news.notice) {
      notice_ = *news.notice;
    }
  }
  // How often the link came back and the room spoke on it.
  int comebacks() const { return comebacks_; }
  std::string text() const {
    return server_test::screen_text(client_.screen());
  }
  const server::Status& status() const { return status_; }
  // Whether the link is up now, and the server's refusal that ended it.
  bool connected() const { return connected_; }
  // The room's line about itself as last told; empty for none.
  const std::string& notice() const { return notice_; }

 private:
  server::RoomClient client_;
  server::Status status_;
  bool connected_ = false;
  std::string error_;
  std::string notice_;
  int comebacks_ = 0;
};

}  // namespace cluster_test
