#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "server/connections.hpp"

namespace server {

struct Config;
class Rooms;
struct Route;
struct Share;

// One HTTP connection: the page, POST /rooms, or the upgrade to a
// WebSocket session. It runs on the thread of share `share`; a request
// that names a room of another thread moves the connection there.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  using Request = boost::beast::http::request<boost::beast::http::string_body>;

  HttpSession(const Config& config,
              std::span<const Share> shares,
              std::size_t share,
              boost::asio::ip::tcp::socket socket,
              Connections::Ticket ticket);

  void start() { read(); }

 private:
  void read();
  // A request too long to read whole: its status, and the link closes.
  void refuse_unread(boost::beast::error_code error);
  void handle(const Request& request);
  // The request once its room, if it names one, is known.
  void answer(const Request& request, const Route& route);
  void hand_over(std::size_t share, const Request& request);
  void serve_file(const Request& request, const Route& route);
  void create(const Request& request);
  // POST /join: the seat a code opens, or why none.
  void join_by_code(const Request& request);
  // GET of a room's record: the seat's token in the Authorization field.
  void serve_record(const Request& request, const Route& route);
  void upgrade(const Request& request, const Route& route);
  void reply(const Request& request,
             boost::beast::http::status status,
             const std::string& body,
             const std::string& type,
             int retry_after = 0);
  using Response =
      boost::beast::http::response<boost::beast::http::string_body>;
  void send(const std::shared_ptr<Response>& response);
  // Reads what the client still sends, for a while, so that closing does
  // not reset the link before it has the answer.
  void drain();
  // Whose request it is, for the rates of making rooms.
  std::string client_address(const Request& request) const;
  // The start of a new room's links, for a request that came to `host`.
  std::string base_url(std::string_view host) const;

  const Config& config_;
  std::span<const Share> shares_;
  std::size_t share_;
  Rooms& rooms_;
  boost::beast::tcp_stream stream_;
  Connections::Ticket ticket_;
  boost::beast::flat_buffer buffer_;
  std::optional<
      boost::beast::http::request_parser<boost::beast::http::string_body>>
      parser_;
};

}  // namespace server
