#include "server/http_session.hpp"

#include <algorithm>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <string_view>

#include "server/page_files.hpp"
#include "server/requests.hpp"
#include "server/room_json.hpp"
#include "server/rooms.hpp"
#include "server/server.hpp"
#include "server/websocket_session.hpp"

namespace server {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using Tcp = boost::asio::ip::tcp;

constexpr auto REQUEST_TIME = std::chrono::seconds(30);

std::string_view view(boost::string_view text) {
  return {text.data(), text.size()};
}

// A Host header fit to go into a link: a name or address and a port.
bool plain_host(std::string_view host) {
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
  if (!config.public_url.empty() && origin == config.public_url) {
    return true;
  }
  return std::find(config.origins.begin(), config.origins.end(), origin) !=
         config.origins.end();
}

}  // namespace

HttpSession::HttpSession(const Config& config, Rooms& rooms, Tcp::socket socket)
    : config_(config), rooms_(rooms), stream_(std::move(socket)) {}

void HttpSession::read() {
  parser_.emplace();
  parser_->header_limit(8 * 1024);
  parser_->body_limit(1024);
  stream_.expires_after(REQUEST_TIME);
  http::async_read(
      stream_, buffer_, *parser_,
      [self = shared_from_this()](beast::error_code e, std::size_t) {
        if (!e) {
          self->handle(self->parser_->release());
        }
      });
}

void HttpSession::handle(const Request& request) {
  const std::string target(request.target());
  const Route route = route_of(target);
  if (websocket::is_upgrade(request)) {
    upgrade(request, route);
    return;
  }
  if (request.method() == http::verb::post && target == "/rooms") {
    create(request);
    return;
  }
  if (request.method() != http::verb::get &&
      request.method() != http::verb::head) {
    reply(request, http::status::method_not_allowed, "not allowed\n",
          "text/plain");
    return;
  }
  serve_file(request, route);
}

void HttpSession::serve_file(const Request& request, const Route& route) {
  if (route.kind != Route::FILE &&
      (route.kind == Route::NONE || rooms_.find(route.room) == nullptr)) {
    reply(request, http::status::not_found, "not found\n", "text/plain");
    return;
  }
  const std::string name = page_file_for(route);
  const auto file = config_.page.find(name);
  if (file == config_.page.end()) {
    reply(request, http::status::not_found, "not found\n", "text/plain");
    return;
  }
  reply(request, http::status::ok, file->second, content_type(name));
}

void HttpSession::create(const Request& request) {
  const auto asked = parse_room_request(request.body());
  if (!asked) {
    reply(request, http::status::bad_request,
          error_answer("players 2-4, computers 0-3, at least one person"),
          "application/json");
    return;
  }
  const auto made = rooms_.create(*asked);
  if (!made) {
    reply(request, http::status::service_unavailable,
          error_answer("too many rooms"), "application/json");
    return;
  }
  const auto host = view(request[http::field::host]);
  reply(request, http::status::created,
        room_answer(base_url(host), made->id, made->tokens),
        "application/json");
}

void HttpSession::upgrade(const Request& request, const Route& route) {
  const auto origin = view(request[http::field::origin]);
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
  std::make_shared<WebsocketSession>(config_, rooms_, std::move(stream_),
                                     route.room, route.seat)
      ->start(request);
}

void HttpSession::reply(const Request& request,
                        http::status status,
                        const std::string& body,
                        const std::string& type) {
  auto response = std::make_shared<http::response<http::string_body>>(
      status, request.version());
  response->set(http::field::server, "novaroute-server");
  response->set(http::field::content_type, type);
  response->set(http::field::cache_control, "no-store");
  response->set("X-Content-Type-Options", "nosniff");
  response->keep_alive(request.keep_alive());
  if (request.method() != http::verb::head) {
    response->body() = body;
  }
  response->prepare_payload();
  http::async_write(
      stream_, *response,
      [self = shared_from_this(), response](beast::error_code e, std::size_t) {
        if (e || !response->keep_alive()) {
          beast::error_code ignored;
          self->stream_.socket().shutdown(Tcp::socket::shutdown_send, ignored);
          return;
        }
        self->read();
      });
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
