/*
 * Carries one client's WebSocket connection to a room: handshake, hello, then messages one at a
 * time. start() accepts the connection, on_read() checks the hello and passes the session to the
 * room, and admitted() must follow before reading goes on. Outgoing messages pass through queue_,
 * whose front stays there while it is written, so that writes never overlap. close() leaves the
 * room at once but lets the queue drain before the close frame. Pending reads and writes hold a
 * shared pointer that keeps the session alive.
 */
#include "server/websocket_session.hpp"

#include <netinet/in.h>
#include <netinet/tcp.h>

#include <boost/asio/post.hpp>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "server/rooms.hpp"
#include "server/server.hpp"

namespace server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

constexpr std::size_t MAX_QUEUED = 256;  // messages for one slow client
constexpr auto HELLO_TIME = std::chrono::seconds(10);

}  // namespace

WebsocketSession::WebsocketSession(const Config& config,
                                   Rooms& rooms,
                                   beast::tcp_stream stream,
                                   Connections::Ticket ticket,
                                   std::string room,
                                   int seat)
    : config_(config),
      rooms_(rooms),
      ws_(std::move(stream)),
      ticket_(std::move(ticket)),
      room_(std::move(room)),
      seat_(seat),
      hello_timer_(ws_.get_executor()) {}

void WebsocketSession::start(
    const beast::http::request<beast::http::string_body>& request) {
  // The WebSocket's own timeouts, set below, take over from the stream's, which would otherwise
  // run beside them.
  beast::get_lowest_layer(ws_).expires_never();
  websocket::stream_base::timeout timeout{};
  timeout.handshake_timeout = std::chrono::seconds(30);
  timeout.idle_timeout = std::chrono::seconds(30);
  // A quiet client stays connected by answering pings; one that answers nothing for 30 s fails the
  // read.
  timeout.keep_alive_pings = true;
  ws_.set_option(timeout);
  ws_.read_message_max(config_.max_message);
  ws_.binary(true);
  ws_.async_accept(request, [self = shared_from_this()](beast::error_code e) {
    if (!e) {
      self->await_hello();
    }
  });
}

void WebsocketSession::send(std::shared_ptr<const Bytes> message) {
  if (closing_) {
    return;
  }
  if (queue_.size() >= MAX_QUEUED) {
    // Too slow to follow: it comes back and gets the whole screen.
    close(websocket::close_code::try_again_later);
    return;
  }
  queue_.push_back(std::move(message));
  // With more than one queued, a write is already posted or under way, and its handler takes up
  // the new message; starting another would overlap it.
  if (queue_.size() == 1) {
    // After the handler that sends this, which often has more to send:
    // a frame, the answers, whose turn.
    asio::post(ws_.get_executor(),
               [self = shared_from_this()] { self->start_writing(); });
  }
}

void WebsocketSession::start_writing() {
  if (queue_.size() > 1) {
    hold_back(true);
  }
  write_next();
}

void WebsocketSession::hold_back(bool on) {
  // One segment for several messages: on the loopback each segment wakes
  // the client and costs the server as much as the message's writing.
  using Cork = asio::detail::socket_option::boolean<IPPROTO_TCP, TCP_CORK>;
  beast::error_code ignored;
  beast::get_lowest_layer(ws_).socket().set_option(Cork(on), ignored);
  held_ = on;
}

void WebsocketSession::send(Bytes message) {
  send(std::make_shared<const Bytes>(std::move(message)));
}

void WebsocketSession::refuse(std::string_view reason,
                              websocket::close_code code) {
  // The error goes first, since send() drops everything once close() has set closing_.
  send(encode_error(reason));
  close(code);
}

void WebsocketSession::send_away() {
  close(websocket::close_code::try_again_later);
}

void WebsocketSession::await_hello() {
  hello_timer_.expires_after(HELLO_TIME);
  // Held weakly, so the timer does not keep a finished session alive; a cancelled wait arrives
  // with an error and does nothing.
  hello_timer_.async_wait([weak = weak_from_this()](beast::error_code e) {
    if (auto self = weak.lock(); self && !e && !self->joined_) {
      self->close(websocket::close_code::policy_error);
    }
  });
  read();
}

void WebsocketSession::read() {
  ws_.async_read(buffer_,
                 [self = shared_from_this()](beast::error_code e, std::size_t) {
                   self->on_read(e);
                 });
}

void WebsocketSession::on_read(beast::error_code error) {
  if (error) {
    gone();
    return;
  }
  const auto data = buffer_.cdata();
  const std::span<const std::uint8_t> bytes(
      static_cast<const std::uint8_t*>(data.data()), data.size());
  const auto message = ws_.got_binary() ? decode_client(bytes) : std::nullopt;
  // Emptied after decoding, as `bytes` points into it, and before the next read, which would
  // append to what is left.
  buffer_.consume(buffer_.size());
  if (!message) {
    refuse("malformed message", websocket::close_code::protocol_error);
    return;
  }
  // Looked up anew for each message, since the room may have gone after the last one.
  RoomEntry* entry = rooms_.find(room_);
  if (entry == nullptr) {
    refuse("no such room", websocket::close_code::policy_error);
    return;
  }
  if (message->tag == Tag::HELLO) {
    const bool code = message->token.size() == CODE_CHARS;
    if (code && !joined_) {
      // During the wait a right code is refused too, as this comes before the token is checked;
      // tokens of another length skip it.
      if (const int wait = rooms_.code_wait(address_); wait > 0) {
        refuse(
            "too many wrong codes, try again in " + std::to_string(wait) + " s",
            websocket::close_code::try_again_later);
        return;
      }
    }
    if (joined_ || !entry->token_fits(seat_, message->token)) {
      if (code) {
        rooms_.wrong_code(address_);
      }
      refuse(code ? WRONG_CODE : WRONG_TOKEN,
             websocket::close_code::policy_error);
      return;
    }
    // Reading goes on once the room has let it in.
    rooms_.join(*entry, shared_from_this());
    return;
  }
  if (!joined_) {
    refuse("hello first", websocket::close_code::policy_error);
    return;
  }
  // Keys count only from a seat number above 0; from other sessions they are dropped without an
  // answer, and reading goes on.
  if (message->tag == Tag::SAY) {
    rooms_.say(*entry, *this, message->text);
  } else if (message->tag == Tag::CHAT_SWITCH) {
    rooms_.switch_chat(*entry, *this, message->on);
  } else if (message->tag == Tag::GIVE) {
    rooms_.give(*entry, *this, message->seat,
                static_cast<strategy::Level>(message->level));
  } else if (seat_ > 0 && message->tag == Tag::LATE_KEYS) {
    rooms_.type_late(*entry, *this, message->answers, message->keys);
  } else if (seat_ > 0) {
    rooms_.type(*entry, seat_, message->keys);
  }
  // A send() to this session during the calls above closes it if its queue is full.
  if (!closing_) {
    read();
  }
}

void WebsocketSession::admitted(std::optional<std::string_view> refused) {
  if (refused) {
    if (*refused == ROOM_MOVING) {
      send_away();
      return;
    }
    refuse(*refused, websocket::close_code::try_again_later);
    return;
  }
  joined_ = true;
  hello_timer_.cancel();
  if (!closing_) {
    read();
  }
}

void WebsocketSession::write_next() {
  ws_.async_write(
      asio::buffer(*queue_.front()),
      [self = shared_from_this()](beast::error_code e, std::size_t) {
        // Popped only now: asio::buffer does not own the bytes, so the queue has to keep them
        // until the write ends.
        self->queue_.pop_front();
        if (e) {
          self->gone();
          return;
        }
        if (!self->queue_.empty()) {
          self->write_next();
          return;
        }
        // The queue is empty, so the last, partly filled segment must be let out now.
        if (self->held_) {
          self->hold_back(false);
        }
        if (self->closing_) {
          self->finish_close();
        }
      });
}

// The first code stands; later calls do nothing. After refuse() on an idle session one message is
// queued, so this returns without closing and write_next() closes once it is sent.
void WebsocketSession::close(websocket::close_code code) {
  if (closing_) {
    return;
  }
  closing_ = true;
  close_code_ = code;
  gone();
  if (queue_.empty()) {
    finish_close();
  }
}

void WebsocketSession::finish_close() {
  ws_.async_close(close_code_,
                  [self = shared_from_this()](beast::error_code) {});
}

void WebsocketSession::gone() {
  if (joined_) {
    // Cleared before leave(), so a later call, as from a read that fails after close(), does not
    // leave twice.
    joined_ = false;
    if (RoomEntry* entry = rooms_.find(room_)) {
      rooms_.leave(*entry, *this);
    }
  }
  hello_timer_.cancel();
}

}  // namespace server
