/*
 * Reads room links and seat codes, and keeps a connection to a room alive on a thread of its own.
 * Calls from outside are posted to that thread, which owns the link and whatever is held while it
 * is down. Each try resolves, connects, secures the stream if asked, upgrades to a WebSocket and
 * says hello, then reads until the link ends; a lost link is tried again after a growing wait, a
 * refused one is not. What arrives is gathered as news under a mutex, and a pipe becomes readable
 * to tell the caller to fetch it.
 */
#include "server/client.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <deque>
#include <functional>
#include <random>
#include <stdexcept>
#include <utility>

#include "server/chat.hpp"
#include "server/secrets.hpp"

namespace server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using Tcp = asio::ip::tcp;

// The wait doubles with each failed try: 250, 500, 1000 and so on up to 8000 ms, before lost()
// spreads it.
constexpr int FIRST_WAIT_MS = 250;
constexpr int LONGEST_WAIT_MS = 8000;
constexpr std::size_t MOST_HELD_KEYS = 256;  // typed while the link is down
// Said while the link is down: as many as the room takes at once.
constexpr auto HELD_LINES = static_cast<std::size_t>(ChatRate::BURST);

bool digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return c >= '0' && c <= '9';
  });
}

}  // namespace

std::optional<Link> parse_link(std::string_view url) {
  Link link;
  if (url.starts_with("https://")) {
    link.tls = true;
    url.remove_prefix(8);
  } else if (url.starts_with("http://")) {
    url.remove_prefix(7);
  } else {
    return std::nullopt;
  }
  const auto slash = url.find('/');
  if (slash == std::string_view::npos || slash == 0) {
    return std::nullopt;
  }
  std::string_view authority = url.substr(0, slash);
  std::string_view rest = url.substr(slash);
  link.port = link.tls ? "443" : "80";
  // The last colon starts a port unless a bracket closes after it: "[::1]:8080" has port 8080,
  // while the colons of "[::1]" belong to the address.
  const auto colon = authority.rfind(':');
  if (colon != std::string_view::npos &&
      authority.find(']', colon) == std::string_view::npos) {
    if (!digits(authority.substr(colon + 1))) {
      return std::nullopt;
    }
    link.port = std::string(authority.substr(colon + 1));
    authority = authority.substr(0, colon);
  }
  if (authority.starts_with('[') && authority.ends_with(']')) {
    authority = authority.substr(1, authority.size() - 2);
  }
  if (authority.empty()) {
    return std::nullopt;
  }
  link.host = std::string(authority);
  const auto hash = rest.find('#');
  if (hash != std::string_view::npos) {
    // The token is cut from the path, so it is not part of the upgrade request; it goes to the
    // room in the hello.
    link.token = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  // /room/ID/seat/N or /room/ID/watch; the server judges the rest.
  constexpr std::string_view ROOM = "/room/";
  if (!rest.starts_with(ROOM)) {
    return std::nullopt;
  }
  const std::string_view tail = rest.substr(ROOM.size());
  const auto end = tail.find('/');
  if (end == std::string_view::npos || end == 0) {
    return std::nullopt;
  }
  const std::string_view kind = tail.substr(end);
  if (kind == "/watch") {
    link.seat = 0;
  } else if (kind.size() == 7 && kind.starts_with("/seat/") && kind[6] >= '1' &&
             kind[6] <= '4') {
    link.seat = kind[6] - '0';
  } else {
    return std::nullopt;
  }
  if ((link.seat == 0) != link.token.empty()) {
    return std::nullopt;  // a seat needs its token, a watcher has none
  }
  link.path = std::string(rest);
  return link;
}

// Takes "CODE@HOST" or "CODE@HOST:PORT", with an IPv6 host in brackets if a port follows. Without
// a port, found.port stays as CodeAt starts it.
std::optional<CodeAt> parse_code_at(std::string_view text) {
  const auto at = text.find('@');
  if (at == std::string_view::npos) {
    return std::nullopt;
  }
  const auto code = typed_code(text.substr(0, at));
  std::string_view authority = text.substr(at + 1);
  if (!code || authority.empty() ||
      authority.find('/') != std::string_view::npos) {
    return std::nullopt;
  }
  CodeAt found;
  found.code = *code;
  const auto colon = authority.rfind(':');
  if (colon != std::string_view::npos &&
      authority.find(']', colon) == std::string_view::npos) {
    if (!digits(authority.substr(colon + 1))) {
      return std::nullopt;
    }
    found.port = std::string(authority.substr(colon + 1));
    authority = authority.substr(0, colon);
  }
  if (authority.starts_with('[') && authority.ends_with(']')) {
    authority = authority.substr(1, authority.size() - 2);
  }
  if (authority.empty()) {
    return std::nullopt;
  }
  found.host = std::string(authority);
  return found;
}

// Trades a code for a seat's link with one HTTP POST, blocking the caller until it is answered or
// fails. Failures come back as text beside an empty link rather than as exceptions.
CodeFound find_code(const CodeAt& code) {
  namespace http = beast::http;
  const std::string where = code.host + ":" + code.port;
  try {
    asio::io_context io;
    Tcp::resolver resolver(io);
    beast::tcp_stream stream(io);
    stream.expires_after(std::chrono::seconds(10));
    stream.connect(resolver.resolve(code.host, code.port));
    http::request<http::string_body> request(http::verb::post, "/join", 11);
    request.set(http::field::host, where);
    request.set(http::field::content_type, "application/json");
    request.body() = R"({"code": ")" + code.code + R"("})";
    request.prepare_payload();
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    const std::string& body = response.body();
    // {"room":..,"link":"LINK"} or {"error":"WHY"}, as the server writes it.
    const auto text_after = [&body](std::string_view key) {
      // Copies the characters between the key's opening quote and the next quote, without undoing
      // JSON escapes. A missing key gives an empty string, which parse_link refuses and the error
      // path takes as no reason given.
      const auto at = body.find(key);
      if (at == std::string::npos) {
        return std::string();
      }
      const auto start = at + key.size();
      return body.substr(start, body.find('"', start) - start);
    };
    if (response.result() == http::status::ok) {
      if (auto link = parse_link(text_after(R"("link":")"))) {
        return {std::move(link), ""};
      }
      return {std::nullopt, where + " answered with no seat's link"};
    }
    const std::string why = text_after(R"("error":")");
    // A 404 without an error text is taken to come from a server that has no /join at all, while
    // one with a text is passed on in the server's words.
    if (response.result() == http::status::not_found && why.empty()) {
      return {std::nullopt, where + " takes no codes"};
    }
    return {std::nullopt,
            why.empty()
                ? where + " answered " + std::to_string(response.result_int())
                : why};
  } catch (const std::exception& error) {
    return {std::nullopt, "cannot reach " + where + " (" + error.what() + ")"};
  }
}

class RoomClient::Impl {
 public:
  // The first try is only started here; its handlers run once the thread enters io_.run(). A pipe
  // that cannot be made throws before there is a thread to join.
  explicit Impl(Link link)
      : link_(std::move(link)),
        tls_(ssl::context::tls_client),
        retry_(io_),
        work_(asio::make_work_guard(io_)) {
    tls_.set_default_verify_paths();
    // A certificate must chain to one of the system's authorities; that it also names this host is
    // checked for each connection in secure().
    tls_.set_verify_mode(ssl::verify_peer);
    // Non-blocking, because take_news() reads until the pipe is empty and would otherwise hang on
    // the last read with the mutex held.
    if (pipe2(news_pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
      throw std::runtime_error("no pipe for the room's news");
    }
    try_connect();
    thread_ = std::thread([this] { io_.run(); });
  }

  ~Impl() {
    // What is still on its way is dropped with the link.
    io_.stop();
    // The thread must be gone before the pipe closes, since tell() writes to it from there.
    thread_.join();
    close(news_pipe_[0]);
    close(news_pipe_[1]);
  }

  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  void send_keys(std::span<const console::Key> keys) {
    for (std::size_t k = 0; k < keys.size(); k += MAX_KEYS_PER_MESSAGE) {
      // The keys are copied because the caller's span may no longer be valid when the io thread
      // gets to them.
      const auto part =
          keys.subspan(k, std::min(MAX_KEYS_PER_MESSAGE, keys.size() - k));
      asio::post(io_, [this, part = std::vector<console::Key>(
                                 part.begin(), part.end())]() mutable {
        if (send_ && held_.empty()) {
          send_(encode_keys(part));
          return;
        }
        // held_ never grows past MOST_HELD_KEYS, so this cannot wrap. With 250 keys held and 10
        // more typed, 6 are kept and 4 are reported as refused.
        const std::size_t room = MOST_HELD_KEYS - held_.size();
        held_.insert(held_.end(), part.begin(),
                     part.begin() + static_cast<std::ptrdiff_t>(
                                        std::min(room, part.size())));
        if (part.size() > room) {
          const std::lock_guard lock(mutex_);
          news_.late_refused += static_cast<int>(part.size() - room);
          tell();
        }
      });
    }
  }

  // For messages that make sense only now: with the link down they are dropped without a word,
  // unlike keys and chat lines.
  void send(Bytes bytes) {
    asio::post(io_, [this, bytes = std::move(bytes)]() mutable {
      if (send_) {
        send_(std::move(bytes));
      }
    });
  }

  void say(Bytes bytes) {
    asio::post(io_, [this, bytes = std::move(bytes)]() mutable {
      // An open link is not enough for chat: until the room's first STATUS has come, lines are
      // held with those said while the link was down, so they go out in the order they were said.
      if (send_ && !joining_ && held_lines_.empty()) {
        send_(std::move(bytes));
      } else if (held_lines_.size() < HELD_LINES) {
        held_lines_.push_back(std::move(bytes));
      } else {
        const std::lock_guard lock(mutex_);
        news_.chat.push_back({SERVER_SPEAKER, "",
                              "Not connected, and " +
                                  std::to_string(HELD_LINES) +
                                  " lines held already: that line was not "
                                  "kept."});
        tell();
      }
    });
  }

  int news_fd() const { return news_pipe_[0]; }

  ClientNews take_news() {
    const std::lock_guard lock(mutex_);
    // The pipe is emptied under the same lock tell() needs, so the byte for news that comes later
    // is not swallowed with this one.
    if (told_) {
      char drained[16];
      while (read(news_pipe_[0], drained, sizeof drained) > 0) {
      }
      told_ = false;
    }
    ClientNews taken = std::move(news_);
    taken.answers = answers_;
    news_ = ClientNews();
    // These fields describe how the link stands and are carried over to the next news. The others,
    // such as chat, beeps and refused keys, are events and are handed out once.
    news_.connected = taken.connected;
    news_.links = taken.links;
    news_.error = taken.error;
    news_.trouble = taken.trouble;
    news_.retry_ms = taken.retry_ms;
    return taken;
  }

  FrameState screen() const {
    const std::lock_guard lock(mutex_);
    return screen_;
  }

  // --- from a connection, on the io thread ---
  void connected(std::function<void(Bytes)> send, std::function<void()> stop) {
    send_ = std::move(send);
    stop_ = std::move(stop);
    joining_ = true;
    chat_again_ = true;
  }

  // After the hello: the keys held while the link was down.
  void send_held() {
    // Called right after the hello was queued, so the room hears who is typing first. Each message
    // carries answers_, the count last heard before the link was lost, since nothing has been
    // received on the new link yet.
    for (std::size_t k = 0; k < held_.size(); k += MAX_KEYS_PER_MESSAGE) {
      const auto part = std::span(held_).subspan(
          k, std::min(MAX_KEYS_PER_MESSAGE, held_.size() - k));
      send_(encode_late_keys(answers_, part));
    }
    held_.clear();
  }

  void received(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) {
      return;
    }
    // The room has let the link in (its status comes last): the chat said
    // meanwhile goes now, for the room to take or say why not.
    if (joining_ && static_cast<Tag>(bytes[0]) == Tag::STATUS && send_) {
      joining_ = false;
      for (Bytes& line : held_lines_) {
        send_(std::move(line));
      }
      held_lines_.clear();
    }
    const std::lock_guard lock(mutex_);
    // A link counts once its first message arrives, not when it opens. The wait is reset here for
    // the same reason: a server that takes links and drops them unheard is still asked less and
    // less often.
    if (!news_.connected) {
      ++links_;
    }
    news_.connected = true;
    news_.links = links_;
    news_.trouble.clear();
    news_.retry_ms = 0;
    wait_ms_ = FIRST_WAIT_MS;
    switch (static_cast<Tag>(bytes[0])) {
      case Tag::ANSWERS:
        // A message that does not decode leaves the old count standing.
        answers_ = decode_answers(bytes).value_or(answers_);
        break;
      case Tag::LATE_REFUSED:
        if (bytes.size() == 3) {
          // Two bytes, low one first: 2C 01 means 300 keys refused.
          news_.late_refused += bytes[1] | bytes[2] << 8;
        }
        break;
      case Tag::FRAME:
        // apply_frame stands on the left so that it runs even when a frame is already waiting to
        // be taken; the other way round, screen_ would miss this change.
        news_.frame = apply_frame(bytes, screen_) || news_.frame;
        break;
      case Tag::STATUS:
        news_.status = decode_status(bytes);
        break;
      case Tag::REFUSED:
        if (bytes.size() == 2) {
          news_.refused.push_back(bytes[1]);
        }
        break;
      case Tag::BEEP:
        ++news_.beeps;
        break;
      case Tag::NOTICE:
        news_.notice.emplace(bytes.begin() + 1, bytes.end());
        break;
      case Tag::CHAT:
        if (auto line = decode_chat(bytes)) {
          news_.chat.push_back(std::move(*line));
        }
        break;
      case Tag::CHAT_OPEN:
        if (bytes.size() == 2) {
          news_.chat_open = bytes[1] != 0;
          // A new link's first: the room's last lines follow it.
          if (chat_again_) {
            chat_again_ = false;
            // Lines not yet taken are cleared because the room sends its last lines again, and
            // they would show twice.
            news_.chat.clear();
            news_.chat_again = true;
          }
        }
        break;
      case Tag::GIVE_REFUSED:
        news_.give_refused.assign(bytes.begin() + 1, bytes.end());
        break;
      case Tag::NAMES:
        if (auto names = decode_names(bytes)) {
          news_.names = std::move(*names);
        }
        break;
      case Tag::ERROR:
        news_.error.assign(bytes.begin() + 1, bytes.end());
        // An empty error reads as no error, and lost() would then go on trying a room that has
        // said no.
        if (news_.error.empty()) {
          news_.error = "refused";
        }
        break;
      default:
        break;
    }
    tell();
  }

  // The server said no to this link, as an answer to its upgrade.
  void refused(std::string_view reason) {
    const std::lock_guard lock(mutex_);
    news_.error = std::string(reason);
  }

  // `why` the try failed, if it never got in.
  void lost(std::string_view why = {}) {
    send_ = nullptr;
    stop_ = nullptr;
    bool refused = false;
    std::uniform_int_distribution<int> jitter(0, wait_ms_ / 2);
    // Spreads the wait a quarter to each side, so that clients cut off together do not all come
    // back together. With wait_ms_ at 1000 it falls between 750 and 1250 ms.
    const int wait = wait_ms_ * 3 / 4 + jitter(random_);
    {
      const std::lock_guard lock(mutex_);
      news_.connected = false;
      refused = !news_.error.empty();
      if (!why.empty()) {
        news_.trouble = std::string(why);
      }
      news_.retry_ms = refused ? 0 : wait;
      tell();
    }
    // An error is final, whether it came as the upgrade's answer or as a message: no timer is set,
    // and work_ alone keeps the thread running.
    if (stopping_ || refused) {
      return;
    }
    retry_.expires_after(std::chrono::milliseconds(wait));
    wait_ms_ = std::min(wait_ms_ * 2, LONGEST_WAIT_MS);
    retry_.async_wait([this](beast::error_code error) {
      if (!error && !stopping_) {
        try_connect();
      }
    });
  }

  const Link& link() const { return link_; }
  asio::io_context& io() { return io_; }
  ssl::context& tls() { return tls_; }

 private:
  void try_connect();
  // Makes news_fd() readable until the news is taken; under mutex_.
  void tell() {
    if (!told_) {
      const char byte = 1;
      // One byte is enough however much news gathers. told_ stays false if the write fails, so the
      // next news tries again.
      told_ = write(news_pipe_[1], &byte, 1) == 1;
    }
  }

  Link link_;
  ssl::context tls_;  // outlives the connections io_ still holds
  asio::io_context io_;
  asio::steady_timer retry_;
  // Keeps io_.run() from returning when nothing is pending, as after a refusal; calls posted later
  // still get handled.
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  std::thread thread_;
  std::minstd_rand random_{std::random_device{}()};
  int wait_ms_ = FIRST_WAIT_MS;
  int links_ = 0;  // under mutex_
  bool stopping_ = false;
  std::uint32_t answers_ = 0;       // as the room last said
  std::vector<console::Key> held_;  // typed while the link was down
  std::vector<Bytes> held_lines_;   // chat said meanwhile
  bool joining_ = false;            // the link is up, the room not yet in
  bool chat_again_ = false;         // the room's chat is yet to come whole
  std::function<void(Bytes)> send_;
  std::function<void()> stop_;

  mutable std::mutex mutex_;
  ClientNews news_;
  FrameState screen_;
  int news_pipe_[2] = {-1, -1};
  bool told_ = false;  // a byte waits in the pipe
};

namespace {

// One try at the room: connect, say hello, then read until the link ends.
template <class Stream>
class Connection : public std::enable_shared_from_this<Connection<Stream>> {
 public:
  // The layers are what the stream is built from: the io_context alone for plain TCP, with the TLS
  // context after it for TLS.
  template <class... Layers>
  Connection(RoomClient::Impl& client, Layers&... layers)
      : client_(client), resolver_(client.io()), ws_(layers...) {}

  void start() {
    const Link& link = client_.link();
    resolver_.async_resolve(
        link.host, link.port,
        [self = this->shared_from_this()](beast::error_code e,
                                          Tcp::resolver::results_type found) {
          if (e) {
            self->client_.lost("the server's name is not found (" +
                               e.message() + ")");
            return;
          }
          auto& tcp = beast::get_lowest_layer(self->ws_);
          // This limit is not renewed before handshake() lifts it, so the 10 seconds cover the
          // connect and the TLS handshake together.
          tcp.expires_after(std::chrono::seconds(10));
          tcp.async_connect(
              found, [self](beast::error_code error, const Tcp::endpoint&) {
                if (error) {
                  self->client_.lost("the server cannot be reached (" +
                                     error.message() + ")");
                  return;
                }
                self->secure();
              });
        });
  }

 private:
  void secure() {
    if constexpr (std::is_same_v<Stream, beast::tcp_stream>) {
      handshake();
    } else {
      const Link& link = client_.link();
      auto& stream = ws_.next_layer();
      // Names the host in the TLS greeting, so that a server with several sites on one address can
      // pick the right certificate.
      SSL_set_tlsext_host_name(stream.native_handle(), link.host.c_str());
      // Verifying the peer checks only the chain; without this, a valid certificate for some other
      // host would be accepted.
      stream.set_verify_callback(ssl::host_name_verification(link.host));
      stream.async_handshake(
          ssl::stream_base::client,
          [self = this->shared_from_this()](beast::error_code e) {
            if (e) {
              self->client_.lost("no secure link to the server (" +
                                 e.message() + ")");
              return;
            }
            self->handshake();
          });
    }
  }

  void handshake() {
    // The WebSocket layer has timeouts of its own from here on. The TCP stream's timer must be
    // off, or it would cut a healthy link.
    beast::get_lowest_layer(ws_).expires_never();
    websocket::stream_base::timeout timeout{};
    timeout.handshake_timeout = std::chrono::seconds(10);
    timeout.idle_timeout = std::chrono::seconds(20);
    // Pings keep a quiet room's link open, while a peer that no longer answers is given up after
    // the idle limit.
    timeout.keep_alive_pings = true;
    ws_.set_option(timeout);
    ws_.binary(true);
    const Link& link = client_.link();
    // The Host header leaves out the scheme's usual port, as browsers do: "host" for 443 over TLS,
    // but "host:8443".
    const bool usual = link.port == (link.tls ? "443" : "80");
    const std::string host = link.host + (usual ? "" : ":" + link.port);
    ws_.async_handshake(
        response_, host, link.path,
        [self = this->shared_from_this()](beast::error_code e) {
          if (e) {
            const auto status = self->response_.result();
            if (status == beast::http::status::service_unavailable) {
              // Full now, perhaps not in a while.
              self->client_.lost(SERVER_FULL);
              return;
            }
            if (status == beast::http::status::not_found) {
              self->client_.refused("this server has no such room or seat");
            } else if (status == beast::http::status::forbidden) {
              self->client_.refused("the server does not let this client in");
            }
            self->client_.lost("the server did not take the link (" +
                               e.message() + ")");
            return;
          }
          // The client stores these functions, and a strong pointer in them would keep a finished
          // connection alive. Once it is gone, bytes sent through them are dropped.
          std::weak_ptr<Connection> weak = self;
          self->client_.connected(
              [weak](Bytes bytes) {
                if (auto me = weak.lock()) {
                  me->send(std::move(bytes));
                }
              },
              [weak] {
                if (auto me = weak.lock()) {
                  me->ws_.async_close(websocket::close_code::normal,
                                      [me](beast::error_code) {});
                }
              });
          self->send(encode_hello(self->client_.link().token));
          self->client_.send_held();
          self->read();
        });
  }

  void read() {
    ws_.async_read(buffer_, [self = this->shared_from_this()](
                                beast::error_code e, std::size_t) {
      if (e) {
        // Once the link is up, its end is reported from here alone, so one lost link starts one
        // retry and not two.
        self->client_.lost();
        return;
      }
      const auto data = self->buffer_.cdata();
      self->client_.received(std::span<const std::uint8_t>(
          static_cast<const std::uint8_t*>(data.data()), data.size()));
      // The span given to received() points into this buffer, so it is emptied only afterwards;
      // left full, the next message would be appended to this one.
      self->buffer_.consume(self->buffer_.size());
      self->read();
    });
  }

  // A WebSocket stream takes one write at a time, so a write starts here only if none is under
  // way; otherwise write_next() reaches the message in turn.
  void send(Bytes bytes) {
    queue_.push_back(std::move(bytes));
    if (queue_.size() == 1) {
      write_next();
    }
  }

  void write_next() {
    ws_.async_write(
        asio::buffer(queue_.front()),
        [self = this->shared_from_this()](beast::error_code e, std::size_t) {
          if (e) {
            // The failed message stays queued, so the queue never gets back to one entry and no
            // further write starts on this connection.
            return;  // the read sees the end too
          }
          self->queue_.pop_front();
          if (!self->queue_.empty()) {
            self->write_next();
          }
        });
  }

  RoomClient::Impl& client_;
  Tcp::resolver resolver_;
  websocket::stream<Stream> ws_;
  websocket::response_type response_;
  beast::flat_buffer buffer_;
  std::deque<Bytes> queue_;
};

}  // namespace

// Stands below Connection because it needs the whole template. The new connection keeps itself
// alive through its handlers, so no pointer to it is stored.
void RoomClient::Impl::try_connect() {
  if (link_.tls) {
    std::make_shared<Connection<beast::ssl_stream<beast::tcp_stream>>>(
        *this, io_, tls_)
        ->start();
  } else {
    std::make_shared<Connection<beast::tcp_stream>>(*this, io_)->start();
  }
}

RoomClient::RoomClient(Link link)
    : link_(std::move(link)), impl_(std::make_unique<Impl>(link_)) {}

// Defined here, where Impl is complete, as the unique_ptr needs in order to delete it.
RoomClient::~RoomClient() = default;

void RoomClient::send_keys(std::span<const console::Key> keys) {
  impl_->send_keys(keys);
}

void RoomClient::say(std::string_view text) {
  // Whole characters only, as many as the server's limit on messages takes.
  std::size_t end = std::min<std::size_t>(text.size(), 4 * CHAT_CHARS);
  while (end < text.size() && end > 0 &&
         (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80) {
    --end;
  }
  impl_->say(encode_say(text.substr(0, end)));
}

// Goes by send(), so a switch made while the link is down is lost, not held; give() works the same
// way.
void RoomClient::switch_chat(bool on) {
  impl_->send(encode_chat_switch(on));
}

void RoomClient::give(int seat, int level) {
  impl_->send(encode_give(seat, level));
}

int RoomClient::news_fd() const {
  return impl_->news_fd();
}

ClientNews RoomClient::take_news() {
  return impl_->take_news();
}

// Returns a copy made under the lock, so the io thread may go on applying frames while the caller
// draws.
FrameState RoomClient::screen() const {
  return impl_->screen();
}

}  // namespace server
