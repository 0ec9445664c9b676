// The yardstick for the game server under load: a bare Beast WebSocket
// server with no game in it. Each client's keys are answered with the
// messages a seat of the real server got for its keys (a trace the load
// tool kept), so the same frames reach the same clients and only the game
// is missing. POST /rooms answers with one seat link, as the server would.
//   novaroute_bare_relay TRACE [--threads N]
// prints "listening on http://127.0.0.1:PORT" and serves until killed.
#include <unistd.h>

#include <algorithm>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "trace.hpp"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using Tcp = asio::ip::tcp;

using Message = std::shared_ptr<const bench::Bytes>;
using Chunks = std::vector<std::vector<Message>>;

// One seat: after its hello the first chunk, then a chunk for each key
// message, round the trace again at its end.
class Relay : public std::enable_shared_from_this<Relay> {
 public:
  Relay(beast::tcp_stream stream, const Chunks& chunks)
      : ws_(std::move(stream)), chunks_(chunks) {}

  void start(const http::request<http::string_body>& request) {
    ws_.binary(true);
    ws_.async_accept(request, [self = shared_from_this()](beast::error_code e) {
      if (!e) {
        self->read();
      }
    });
  }

 private:
  void read() {
    ws_.async_read(
        buffer_, [self = shared_from_this()](beast::error_code e, std::size_t) {
          if (e) {
            return;
          }
          self->buffer_.consume(self->buffer_.size());
          self->answer();
          self->read();
        });
  }

  void answer() {
    for (const Message& message : chunks_[next_]) {
      queue_.push_back(message);
    }
    next_ = (next_ + 1) % chunks_.size();
    if (!writing_ && !queue_.empty()) {
      write_next();
    }
  }

  void write_next() {
    writing_ = true;
    ws_.async_write(
        asio::buffer(*queue_.front()),
        [self = shared_from_this()](beast::error_code e, std::size_t) {
          self->queue_.pop_front();
          self->writing_ = false;
          if (!e && !self->queue_.empty()) {
            self->write_next();
          }
        });
  }

  websocket::stream<beast::tcp_stream> ws_;
  const Chunks& chunks_;
  beast::flat_buffer buffer_;
  std::deque<Message> queue_;
  std::size_t next_ = 0;
  bool writing_ = false;
};

class Http : public std::enable_shared_from_this<Http> {
 public:
  Http(Tcp::socket socket, const Chunks& chunks)
      : stream_(std::move(socket)), chunks_(chunks) {}

  asio::any_io_executor executor() { return stream_.get_executor(); }

  void start() {
    http::async_read(
        stream_, buffer_, request_,
        [self = shared_from_this()](beast::error_code e, std::size_t) {
          if (!e) {
            self->handle();
          }
        });
  }

 private:
  void handle() {
    if (websocket::is_upgrade(request_)) {
      std::make_shared<Relay>(std::move(stream_), chunks_)->start(request_);
      return;
    }
    auto response = std::make_shared<http::response<http::string_body>>(
        http::status::created, request_.version());
    response->body() =
        R"({"room":"0123456789abcdef","seats":["http://127.0.0.1/room/)"
        R"(0123456789abcdef/seat/1#0123456789abcdef0123456789abcdef"]})"
        "\n";
    response->keep_alive(false);
    response->prepare_payload();
    http::async_write(
        stream_, *response,
        [self = shared_from_this(), response](beast::error_code, std::size_t) {
          beast::error_code ignored;
          self->stream_.socket().shutdown(Tcp::socket::shutdown_send, ignored);
        });
  }

  beast::tcp_stream stream_;
  const Chunks& chunks_;
  beast::flat_buffer buffer_;
  http::request<http::string_body> request_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s TRACE [--threads N]\n", argv[0]);
    return 2;
  }
  int threads = static_cast<int>(std::thread::hardware_concurrency());
  if (argc >= 4 && std::string(argv[2]) == "--threads") {
    threads = std::max(1, std::stoi(argv[3]));
  }
  Chunks chunks;
  for (auto& chunk : bench::read_trace(argv[1])) {
    chunks.emplace_back();
    for (auto& message : chunk) {
      chunks.back().push_back(
          std::make_shared<const bench::Bytes>(std::move(message)));
    }
  }
  if (chunks.empty()) {
    std::fprintf(stderr, "%s: an empty trace\n", argv[1]);
    return 1;
  }

  // A context a thread, the connections dealt round them.
  std::vector<std::unique_ptr<asio::io_context>> contexts;
  for (int k = 0; k < threads; ++k) {
    contexts.push_back(std::make_unique<asio::io_context>(1));
  }
  Tcp::acceptor acceptor(*contexts[0],
                         Tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  std::printf("listening on http://127.0.0.1:%d\n",
              static_cast<int>(acceptor.local_endpoint().port()));
  std::fflush(stdout);
  std::size_t next = 0;
  std::function<void()> accept = [&] {
    acceptor.async_accept(
        *contexts[next], [&](beast::error_code e, Tcp::socket socket) {
          if (!e) {
            // Started on its own context's thread.
            auto session = std::make_shared<Http>(std::move(socket), chunks);
            asio::post(session->executor(), [session] { session->start(); });
          }
          next = (next + 1) % contexts.size();
          accept();
        });
  };
  accept();
  std::vector<std::thread> running;
  for (auto& context : contexts) {
    running.emplace_back([&context] {
      const auto work = asio::make_work_guard(*context);
      context->run();
    });
  }
  for (auto& thread : running) {
    thread.join();
  }
  return 0;
}
