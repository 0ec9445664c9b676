/*
 * Serves one HTTP connection as a chain of callbacks: read takes a request, handle and answer pick
 * what serves it, send writes the response and starts the next read. A request naming a room is
 * answered on the share that holds the room, so handle may first pass the connection to a new
 * session there. A WebSocket upgrade likewise ends this session and takes the stream and ticket
 * along. Each pending operation holds a shared_ptr to the session, so it must be owned by one
 * before read is called, and it closes when a callback starts nothing further.
 */
#include "server/http_session.hpp"

#include <unistd.h>

#include <algorithm>
#include <boost/asio/post.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <string_view>
#include <variant>

#include "server/page_files.hpp"
#include "server/requests.hpp"
#include "server/room_json.hpp"
#include "server/rooms.hpp"
#include "server/secrets.hpp"
#include "server/server.hpp"
#include "server/websocket_session.hpp"

namespace server {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using Tcp = boost::asio::ip::tcp;

// One deadline, set in read, covers the wait for a request, its arrival and the writing of its
// answer. A kept-alive connection that stays silent for this long is dropped.
constexpr auto REQUEST_TIME = std::chrono::seconds(30);
constexpr auto DRAIN_TIME = std::chrono::seconds(5);
constexpr std::size_t HEADER_LIMIT = std::size_t{8} * 1024;
constexpr std::size_t BODY_LIMIT = 1024;
// Counted against the URL alone, once the request has been read whole: one of 3000 bytes fits
// HEADER_LIMIT and is turned down in handle, while one past 8192 bytes never gets there and goes
// to refuse_unread.
constexpr std::size_t TARGET_LIMIT = 2048;

// Copies no characters: the result is valid only while the request it was taken from lives.
std::string_view view(boost::string_view text) {
  return {text.data(), text.size()};
}

// A Host header fit to go into a link: a name or address and a port.
bool plain_host(std::string_view host) {
  // Checks characters, not grammar: "[::1]:8080" passes, while a slash, a space, a quote or an "@"
  // fails, so the host can't add a path or user part to the link.
  return !host.empty() && host.size() < 256 &&
         std::all_of(host.begin(), host.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                  (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':' ||
                  c == '[' || c == ']';
         });
}

bool origin_allowed(const Config& config,
                    std::string_view origin,
                    std::string_view host) {
  if (origin == "http://" + std::string(host) ||
      origin == "https://" + std::string(host)) {
    return true;
  }
  // An unset public_url is left out of the comparison, so that it can't match an empty origin.
  if (!config.public_url.empty() && origin == config.public_url) {
    return true;
  }
  return std::find(config.origins.begin(), config.origins.end(), origin) !=
         config.origins.end();
}

}  // namespace

// The share index is used unchecked, so it must be below shares.size(). It also has to be the
// share whose io context the socket runs on, since rooms_ is then used from that thread.
HttpSession::HttpSession(const Config& config,
                         std::span<const Share> shares,
                         std::size_t share,
                         Tcp::socket socket,
                         Connections::Ticket ticket)
    : config_(config),
      shares_(shares),
      share_(share),
      rooms_(shares[share].rooms),
      stream_(std::move(socket)),
      ticket_(std::move(ticket)) {}

void HttpSession::read() {
  // A Beast parser takes one message only, so each request needs a new one. buffer_ is kept, as it
  // may already hold the start of the next request.
  parser_.emplace();
  parser_->header_limit(HEADER_LIMIT);
  parser_->body_limit(BODY_LIMIT);
  stream_.expires_after(REQUEST_TIME);
  http::async_read(
      stream_, buffer_, *parser_,
      [self = shared_from_this()](beast::error_code e, std::size_t) {
        if (!e) {
          // The released request is a temporary that dies when handle returns, which is why each
          // path that answers later copies it into a shared_ptr first.
          self->handle(self->parser_->release());
        } else if (e == http::error::body_limit ||
                   e == http::error::header_limit) {
          self->refuse_unread(e);
        }
      });
}

// Answers without reply, since there is no whole request to take a version or keep-alive wish
// from. The connection can't be used again, because the rest of the request is still unread and
// the next one could not be told from it.
void HttpSession::refuse_unread(beast::error_code error) {
  http::status status = http::status::payload_too_large;
  if (error == http::error::header_limit) {
    // The parser takes the request line as soon as it has it whole: with
    // none, the URL is what was too long, else the fields are.
    status = parser_->get().target().empty()
                 ? http::status::uri_too_long
                 : http::status::request_header_fields_too_large;
  }
  auto response =
      std::make_shared<http::response<http::string_body>>(status, 11);
  response->set(http::field::server, "novaroute-server");
  response->set(http::field::content_type, "text/plain");
  response->body() = std::string(http::obsolete_reason(status)) + "\n";
  response->keep_alive(false);
  response->prepare_payload();
  send(response);
}

void HttpSession::handle(const Request& request) {
  if (request.target().size() > TARGET_LIMIT) {
    reply(request, http::status::uri_too_long, "URI too long\n", "text/plain");
    return;
  }
  const std::string target(request.target());
  const Route route = route_of(target);
  if (!route.room.empty()) {
    // Comes before any look at rooms_, which holds this share's rooms only. The session made by
    // hand_over runs handle again, finds the shares equal and goes on from here.
    const std::size_t share = share_of(route.room, shares_.size());
    if (share != share_) {
      hand_over(share, request);
      return;
    }
    if (rooms_.find(route.room) == nullptr) {
      // Perhaps another server's, which the store is asked for off this
      // thread.
      auto held = std::make_shared<const Request>(request);
      // The callback does not say whether the room was found: answer looks in rooms_ again, and a
      // room still missing gets a 404 there.
      rooms_.look_up(route.room, [self = shared_from_this(), held, route] {
        self->answer(*held, route);
      });
      return;
    }
  }
  answer(request, route);
}

void HttpSession::answer(const Request& request, const Route& route) {
  const std::string target(request.target());
  // Checked first because an upgrade is itself a GET, and would otherwise be answered with the
  // seat's page.
  if (websocket::is_upgrade(request)) {
    upgrade(request, route);
    return;
  }
  if (request.method() == http::verb::post && target == "/rooms") {
    create(request);
    return;
  }
  if (request.method() == http::verb::post && target == "/join") {
    join_by_code(request);
    return;
  }
  // The POST targets above must match exactly, so a POST to "/rooms?x=1" ends here with 405.
  if (request.method() != http::verb::get &&
      request.method() != http::verb::head) {
    reply(request, http::status::method_not_allowed, "not allowed\n",
          "text/plain");
    return;
  }
  if (route.kind == Route::RECORD) {
    serve_record(request, route);
    return;
  }
  serve_file(request, route);
}

// An Asio socket is tied to its io context, so the bare descriptor is taken out and wrapped anew
// in the other share's. This session has no socket afterwards and must start nothing more on it.
void HttpSession::hand_over(std::size_t share, const Request& request) {
  beast::error_code error;
  Tcp::socket socket = stream_.release_socket();
  // Read before the release, since assign needs to know whether the descriptor is IPv4 or IPv6.
  const auto protocol = socket.local_endpoint(error).protocol();
  const int handle = error ? -1 : socket.release(error);
  if (error) {
    return;
  }
  Tcp::socket moved(shares_[share].io);
  moved.assign(protocol, handle, error);
  // A failed assign leaves the descriptor without an owner, so it is closed by hand. The ticket
  // has not moved yet and is given back with this session.
  if (error) {
    ::close(handle);
    return;
  }
  // Moving the ticket keeps the connection counted once, with no moment in which its place is
  // free.
  auto next = std::make_shared<HttpSession>(
      config_, shares_, share, std::move(moved), std::move(ticket_));
  next->buffer_ = std::move(buffer_);  // what came after the request
  auto held = std::make_shared<const Request>(request);
  // Posted, not called, so that the other share's rooms are touched on its own thread only.
  boost::asio::post(shares_[share].io, [next, held] { next->handle(*held); });
}

void HttpSession::serve_file(const Request& request, const Route& route) {
  const RoomEntry* entry =
      route.room.empty() ? nullptr : rooms_.find(route.room);
  // A seat the room has not is no page either: the page asks, when its
  // link fails, whether there is anything to try again for.
  if (route.kind != Route::FILE &&
      (route.kind == Route::NONE || entry == nullptr ||
       (route.kind == Route::SEAT && route.seat > entry->settings.humans()))) {
    reply(request, http::status::not_found,
          route.room.empty() ? "not found\n" : std::string(NO_SUCH_SEAT) + "\n",
          "text/plain; charset=utf-8");
    return;
  }
  // Pages come from the map in the configuration, never from a path on disk, so a target such as
  // "/../x" can reach no other file.
  const std::string name = page_file_for(route);
  const auto file = config_.page.find(name);
  if (file == config_.page.end()) {
    reply(request, http::status::not_found, "not found\n", "text/plain");
    return;
  }
  reply(request, http::status::ok, file->second, content_type(name));
}

void HttpSession::serve_record(const Request& request, const Route& route) {
  const RoomEntry* entry = rooms_.find(route.room);
  if (entry == nullptr || route.seat > entry->settings.humans()) {
    reply(request, http::status::not_found, std::string(NO_SUCH_SEAT) + "\n",
          "text/plain; charset=utf-8");
    return;
  }
  // In a field, not the address: addresses end up in logs.
  std::string_view token = view(request[http::field::authorization]);
  constexpr std::string_view BEARER = "Bearer ";
  // "Bearer abc" gives "abc". A missing field or another scheme gives an empty token, which
  // record_of is left to judge.
  token = token.starts_with(BEARER) ? token.substr(BEARER.size())
                                    : std::string_view();
  auto held = std::make_shared<const Request>(request);
  rooms_.record_of(
      *entry, route.seat, std::string(token), client_address(request),
      [self = shared_from_this(), held](const Rooms::Record& got) {
        if (const auto* refused = std::get_if<Refusal>(&got)) {
          self->reply(*held, static_cast<http::status>(refused->status),
                      refused->reason + "\n", "text/plain; charset=utf-8",
                      refused->retry_after);
          return;
        }
        self->reply(*held, http::status::ok, std::get<std::string>(got),
                    "text/plain; charset=utf-8");
      });
}

void HttpSession::create(const Request& request) {
  const auto asked = parse_room_request(request.body());
  if (!asked) {
    reply(request, http::status::bad_request,
          error_answer("players 2-4, computers 0-3, at least one person"),
          "application/json");
    return;
  }
  auto held = std::make_shared<const Request>(request);
  rooms_.create(
      *asked, client_address(request),
      [self = shared_from_this(), held](const Rooms::Made& made) {
        if (const auto* refused = std::get_if<Refusal>(&made)) {
          self->reply(*held, static_cast<http::status>(refused->status),
                      error_answer(refused->reason), "application/json",
                      refused->retry_after);
          return;
        }
        const auto& room = std::get<NewRoom>(made);
        // A view into *held, which the callback keeps alive until the links are built.
        const auto host = view((*held)[http::field::host]);
        self->reply(
            *held, http::status::created,
            room_answer(self->base_url(host), room.id, room.tokens, room.codes),
            "application/json");
      });
}

void HttpSession::join_by_code(const Request& request) {
  const auto typed = parse_code_request(request.body());
  if (!typed) {
    reply(request, http::status::bad_request,
          error_answer("a seat's code, as {\"code\": CODE}"),
          "application/json");
    return;
  }
  const auto found = rooms_.find_code(*typed, client_address(request));
  if (const auto* refused = std::get_if<Refusal>(&found)) {
    reply(request, static_cast<http::status>(refused->status),
          error_answer(refused->reason), "application/json",
          refused->retry_after);
    return;
  }
  const auto& seat = std::get<CodeSeat>(found);
  const auto code = typed_code(*typed);
  reply(request, http::status::ok,
        code_answer(base_url(view(request[http::field::host])), seat.id,
                    seat.seat, *code),
        "application/json");
}

void HttpSession::upgrade(const Request& request, const Route& route) {
  const auto origin = view(request[http::field::origin]);
  // Browsers name an origin when they open a WebSocket, so the check stops pages of other sites. A
  // program that sends none is let through.
  if (!origin.empty() &&
      !origin_allowed(config_, origin, view(request[http::field::host]))) {
    reply(request, http::status::forbidden, "origin not allowed\n",
          "text/plain");
    return;
  }
  RoomEntry* entry = route.kind == Route::SEAT || route.kind == Route::WATCH
                         ? rooms_.find(route.room)
                         : nullptr;
  if (entry == nullptr || route.seat > entry->settings.humans()) {
    reply(request, http::status::not_found, "no such room or seat\n",
          "text/plain");
    return;
  }
  // Has to be read before stream_ is moved into the new session, as the peer's address comes from
  // its socket.
  const std::string address = client_address(request);
  auto session = std::make_shared<WebsocketSession>(
      config_, rooms_, std::move(stream_), std::move(ticket_), route.room,
      route.seat);
  session->set_address(address);
  session->start(request);
}

void HttpSession::reply(const Request& request,
                        http::status status,
                        const std::string& body,
                        const std::string& type,
                        int retry_after) {
  auto response = std::make_shared<http::response<http::string_body>>(
      status, request.version());
  response->set(http::field::server, "novaroute-server");
  response->set(http::field::content_type, type);
  response->set(http::field::cache_control, "no-store");
  response->set("X-Content-Type-Options", "nosniff");
  // Zero or less means no wait to tell, and the field is left out.
  if (retry_after > 0) {
    response->set(http::field::retry_after, std::to_string(retry_after));
  }
  response->keep_alive(request.keep_alive());
  if (request.method() != http::verb::head) {
    response->body() = body;
  }
  response->prepare_payload();
  send(response);
}

// async_write only refers to the message, so the callback holds it until the last byte is out. The
// next read starts after that, which keeps answers to pipelined requests in order.
void HttpSession::send(const std::shared_ptr<Response>& response) {
  http::async_write(
      stream_, *response,
      [self = shared_from_this(), response](beast::error_code e, std::size_t) {
        if (e || !response->keep_alive()) {
          beast::error_code ignored;
          self->stream_.socket().shutdown(Tcp::socket::shutdown_send, ignored);
          // Closing a socket with input still unread can make TCP reset the connection, and the
          // client may then lose the answer just sent. The sending side is shut first and the
          // input read away.
          if (!e && !self->parser_->is_done()) {
            self->stream_.expires_after(DRAIN_TIME);
            self->drain();
          }
          return;
        }
        self->read();
      });
}

// The bytes are never committed to buffer_, so each round reuses the same space. The deadline is
// not renewed here: a client that keeps sending is cut off after DRAIN_TIME in all.
void HttpSession::drain() {
  buffer_.consume(buffer_.size());
  stream_.async_read_some(
      buffer_.prepare(4096),
      [self = shared_from_this()](beast::error_code e, std::size_t) {
        if (!e) {
          self->drain();
        }
      });
}

std::string HttpSession::client_address(const Request& request) const {
  beast::error_code unknown;
  const auto peer = stream_.socket().remote_endpoint(unknown).address();
  // Behind a proxy on this machine every client comes from it: the proxy
  // says who it was.
  const auto real = view(request["X-Real-IP"]);
  if (!config_.public_url.empty() && peer.is_loopback() && !real.empty() &&
      real.size() < 64) {
    return std::string(real);
  }
  return peer.to_string();
}

std::string HttpSession::base_url(std::string_view host) const {
  if (!config_.public_url.empty()) {
    return config_.public_url;
  }
  if (plain_host(host)) {
    return "http://" + std::string(host);
  }
  beast::error_code ignored;
  const auto local = stream_.socket().local_endpoint(ignored);
  return "http://" + config_.address + ":" + std::to_string(local.port());
}

}  // namespace server
