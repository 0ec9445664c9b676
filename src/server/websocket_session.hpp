#pragma once

#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "server/connections.hpp"
#include "server/protocol.hpp"

namespace server {

struct Config;
class Rooms;

// One WebSocket: a seat's or a watcher's. It says hello with its token
// first; after that, keys in, the room's output out.
class WebsocketSession : public std::enable_shared_from_this<WebsocketSession> {
 public:
  WebsocketSession(const Config& config,
                   Rooms& rooms,
                   boost::beast::tcp_stream stream,
                   Connections::Ticket ticket,
                   std::string room,
                   int seat);

  int seat() const { return seat_; }
  // Where the client is, as the upgrade's request says.
  void set_address(std::string address) { address_ = std::move(address); }

  // Beast reads the request only while it starts the accept.
  void start(const boost::beast::http::request<boost::beast::http::string_body>&
                 request);

  void send(std::shared_ptr<const Bytes> message);
  void send(Bytes message);

  // Says why, then closes.
  void refuse(std::string_view reason,
              boost::beast::websocket::close_code code);
  // Closes with nothing said, so that the client comes back by itself.
  void send_away();
  // The room's answer to the hello: in, or why not.
  void admitted(std::optional<std::string_view> refused);
  bool closing() const { return closing_; }

 private:
  void await_hello();
  void read();
  void on_read(boost::beast::error_code error);
  // The messages queued by then go out one after another, held back
  // while there are more so that the kernel sends them as one.
  void start_writing();
  void write_next();
  void hold_back(bool on);
  void close(boost::beast::websocket::close_code code);
  void finish_close();
  // Leaves the room once, however the link ends.
  void gone();

  const Config& config_;
  Rooms& rooms_;
  boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
  Connections::Ticket ticket_;
  boost::beast::flat_buffer buffer_;
  std::string room_;
  std::string address_;  // the client's, for its guesses at codes
  int seat_;
  boost::asio::steady_timer hello_timer_;
  std::deque<std::shared_ptr<const Bytes>> queue_;
  bool joined_ = false;
  bool closing_ = false;
  bool held_ = false;  // TCP_CORK set
  boost::beast::websocket::close_code close_code_ =
      boost::beast::websocket::close_code::normal;
};

}  // namespace server
