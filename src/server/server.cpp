#include "server/server.hpp"

#include <algorithm>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>
#include <utility>

#include "record/store.hpp"
#include "server/protocol.hpp"
#include "server/requests.hpp"
#include "server/room.hpp"
#include "server/secrets.hpp"

namespace server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using Tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr std::size_t MAX_QUEUED = 256;  // messages for one slow client
constexpr auto HELLO_TIME = std::chrono::seconds(10);
constexpr auto REQUEST_TIME = std::chrono::seconds(30);
constexpr int ROOM_ID_BYTES = 8;

std::string_view view(boost::string_view text) {
  return {text.data(), text.size()};
}

std::string content_type(std::string_view name) {
  if (name.ends_with(".html")) {
    return "text/html; charset=utf-8";
  }
  if (name.ends_with(".js")) {
    return "text/javascript; charset=utf-8";
  }
  if (name.ends_with(".wasm")) {
    return "application/wasm";
  }
  if (name.ends_with(".otf")) {
    return "font/otf";
  }
  if (name.ends_with(".css")) {
    return "text/css; charset=utf-8";
  }
  if (name.ends_with(".svg")) {
    return "image/svg+xml";
  }
  if (name.ends_with(".webmanifest")) {
    return "application/manifest+json";
  }
  return "text/plain; charset=utf-8";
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

class Socket;

// The clients as they are now: sending may close one, which leaves the set.
std::vector<Socket*> listed(const std::set<Socket*>& clients) {
  return {clients.begin(), clients.end()};
}

// A room as the server knows it: its seats' token digests, its clients,
// and its game while it is open.
struct RoomEntry {
  std::string id;
  RoomSettings settings;
  std::vector<std::string> digests;  // seat 1 first
  std::unique_ptr<Room> room;        // null while closed
  std::set<Socket*> clients;
  std::optional<FrameState> sent;  // the screen as the clients have it
  int turn = 0;
  bool ended = false;
  int away = -1;  // as last told
  Clock::time_point visited = Clock::now();
  struct Bucket {
    double keys = 0.0;
    Clock::time_point filled = Clock::now();
  };
  std::vector<Bucket> buckets;  // per seat, for the keys' rate
};

}  // namespace

class Server::Impl {
 public:
  explicit Impl(Config config)
      : config_(std::move(config)), acceptor_(io_), sweeper_(io_) {}

  unsigned short bind() {
    const Tcp::endpoint endpoint(asio::ip::make_address(config_.address),
                                 config_.port);
    acceptor_.open(endpoint.protocol());
    acceptor_.set_option(asio::socket_base::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen(asio::socket_base::max_listen_connections);
    load_rooms();
    return acceptor_.local_endpoint().port();
  }

  void run() {
    accept();
    sweep();
    io_.run();
  }

  ~Impl() {
    // The rooms' threads post to io_: they stop before it goes.
    for (auto& [id, entry] : rooms_) {
      entry.room.reset();
    }
  }

  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // --- for the sessions ---
  const Config& config() const { return config_; }
  asio::io_context& io() { return io_; }
  RoomEntry* find(std::string_view id) {
    const auto found = rooms_.find(std::string(id));
    return found == rooms_.end() ? nullptr : &found->second;
  }
  std::optional<std::string> create_room(const RoomRequest& request,
                                         const std::string& base);
  bool origin_allowed(std::string_view origin, std::string_view host) const;
  std::string base_url(std::string_view host) const;

  // The socket has shown its token: it joins the room (opened if closed).
  void join(RoomEntry& entry, Socket& socket);
  void leave(RoomEntry& entry, Socket& socket);
  void type(RoomEntry& entry, int seat, std::span<const console::Key> keys);

 private:
  void accept();
  void sweep();
  void load_rooms();
  void open(RoomEntry& entry);
  fs::path folder(const RoomEntry& entry) const {
    return fs::path(config_.data) / "rooms" / entry.id;
  }
  void flush(const std::string& id);
  void tell_status(RoomEntry& entry);

  Config config_;
  asio::io_context io_;
  Tcp::acceptor acceptor_;
  asio::steady_timer sweeper_;
  std::map<std::string, RoomEntry> rooms_;
};

namespace {

// One WebSocket: a seat's or a watcher's. It says hello with its token
// first; after that, keys in, the room's output out.
class Socket : public std::enable_shared_from_this<Socket> {
 public:
  Socket(Server::Impl& server,
         beast::tcp_stream stream,
         std::string room,
         int seat)
      : server_(server),
        ws_(std::move(stream)),
        room_(std::move(room)),
        seat_(seat),
        hello_timer_(server.io()) {}

  int seat() const { return seat_; }

  // Beast reads the request only while it starts the accept.
  void start(const http::request<http::string_body>& request) {
    beast::get_lowest_layer(ws_).expires_never();
    websocket::stream_base::timeout timeout{};
    timeout.handshake_timeout = std::chrono::seconds(30);
    timeout.idle_timeout = std::chrono::seconds(30);
    timeout.keep_alive_pings = true;
    ws_.set_option(timeout);
    ws_.read_message_max(server_.config().max_message);
    ws_.binary(true);
    ws_.async_accept(request, [self = shared_from_this()](beast::error_code e) {
      if (!e) {
        self->await_hello();
      }
    });
  }

  void send(std::shared_ptr<const Bytes> message) {
    if (closing_) {
      return;
    }
    if (queue_.size() >= MAX_QUEUED) {
      // Too slow to follow: it comes back and gets the whole screen.
      close(websocket::close_code::try_again_later);
      return;
    }
    queue_.push_back(std::move(message));
    if (queue_.size() == 1) {
      write_next();
    }
  }

  void send(Bytes message) {
    send(std::make_shared<const Bytes>(std::move(message)));
  }

  // Says why, then closes.
  void refuse(std::string_view reason, websocket::close_code code) {
    send(encode_error(reason));
    close(code);
  }

 private:
  void await_hello() {
    hello_timer_.expires_after(HELLO_TIME);
    hello_timer_.async_wait([weak = weak_from_this()](beast::error_code e) {
      if (auto self = weak.lock(); self && !e && !self->joined_) {
        self->close(websocket::close_code::policy_error);
      }
    });
    read();
  }

  void read() {
    ws_.async_read(
        buffer_, [self = shared_from_this()](beast::error_code e, std::size_t) {
          self->on_read(e);
        });
  }

  void on_read(beast::error_code error) {
    if (error) {
      gone();
      return;
    }
    const auto data = buffer_.cdata();
    const std::span<const std::uint8_t> bytes(
        static_cast<const std::uint8_t*>(data.data()), data.size());
    const auto message = ws_.got_binary() ? decode_client(bytes) : std::nullopt;
    buffer_.consume(buffer_.size());
    if (!message) {
      refuse("malformed message", websocket::close_code::protocol_error);
      return;
    }
    RoomEntry* entry = server_.find(room_);
    if (entry == nullptr) {
      refuse("no such room", websocket::close_code::policy_error);
      return;
    }
    if (message->tag == Tag::HELLO) {
      if (joined_ || !token_fits(*entry, message->token)) {
        refuse("wrong token", websocket::close_code::policy_error);
        return;
      }
      if (static_cast<int>(entry->clients.size()) >=
          server_.config().max_clients) {
        refuse("room full", websocket::close_code::try_again_later);
        return;
      }
      joined_ = true;
      hello_timer_.cancel();
      server_.join(*entry, *this);
    } else if (!joined_) {
      refuse("hello first", websocket::close_code::policy_error);
      return;
    } else if (seat_ > 0) {
      server_.type(*entry, seat_, message->keys);
    }
    if (!closing_) {
      read();
    }
  }

  bool token_fits(const RoomEntry& entry, const std::string& token) const {
    if (seat_ == 0) {
      return token.empty();
    }
    if (token.size() != TOKEN_CHARS) {
      return false;
    }
    return same_secret(digest_hex(token),
                       entry.digests[static_cast<std::size_t>(seat_ - 1)]);
  }

  void write_next() {
    ws_.async_write(
        asio::buffer(*queue_.front()),
        [self = shared_from_this()](beast::error_code e, std::size_t) {
          self->queue_.pop_front();
          if (e) {
            self->gone();
            return;
          }
          if (!self->queue_.empty()) {
            self->write_next();
          } else if (self->closing_) {
            self->finish_close();
          }
        });
  }

  void close(websocket::close_code code) {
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

  void finish_close() {
    ws_.async_close(close_code_,
                    [self = shared_from_this()](beast::error_code) {});
  }

  // Leaves the room once, however the link ends.
  void gone() {
    if (joined_) {
      joined_ = false;
      if (RoomEntry* entry = server_.find(room_)) {
        server_.leave(*entry, *this);
      }
    }
    hello_timer_.cancel();
  }

  Server::Impl& server_;
  websocket::stream<beast::tcp_stream> ws_;
  beast::flat_buffer buffer_;
  std::string room_;
  int seat_;
  asio::steady_timer hello_timer_;
  std::deque<std::shared_ptr<const Bytes>> queue_;
  bool joined_ = false;
  bool closing_ = false;
  websocket::close_code close_code_ = websocket::close_code::normal;
};

// One HTTP connection: the page, POST /rooms, or the upgrade to a socket.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(Server::Impl& server, Tcp::socket socket)
      : server_(server), stream_(std::move(socket)) {}

  void start() { read(); }

 private:
  void read() {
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

  void handle(const http::request<http::string_body>& request) {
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
    if (route.kind != Route::FILE &&
        (route.kind == Route::NONE || server_.find(route.room) == nullptr)) {
      reply(request, http::status::not_found, "not found\n", "text/plain");
      return;
    }
    std::string name = route.kind == Route::FILE ? route.file : "index.html";
    // The room's page takes its game from the server, not from a module,
    // and is not kept for play without the network.
    if (name == "novaroute.js") {
      name = route.room.empty() ? "lobby.js" : "room.js";
    } else if (!route.room.empty() && name == "sw.js") {
      name.clear();
    }
    const auto& page = server_.config().page;
    const auto file = page.find(name);
    if (file == page.end()) {
      reply(request, http::status::not_found, "not found\n", "text/plain");
      return;
    }
    reply(request, http::status::ok, file->second, content_type(name));
  }

  void create(const http::request<http::string_body>& request) {
    const auto asked = parse_room_request(request.body());
    if (!asked) {
      reply(request, http::status::bad_request,
            "{\"error\":\"players 2-4, computers 0-3, at least one person\"}\n",
            "application/json");
      return;
    }
    const std::string host(request[http::field::host]);
    const auto answer = server_.create_room(*asked, server_.base_url(host));
    if (!answer) {
      reply(request, http::status::service_unavailable,
            "{\"error\":\"too many rooms\"}\n", "application/json");
      return;
    }
    reply(request, http::status::created, *answer, "application/json");
  }

  void upgrade(const http::request<http::string_body>& request,
               const Route& route) {
    const auto origin = view(request[http::field::origin]);
    if (!origin.empty() &&
        !server_.origin_allowed(origin, view(request[http::field::host]))) {
      reply(request, http::status::forbidden, "origin not allowed\n",
            "text/plain");
      return;
    }
    RoomEntry* entry = route.kind == Route::SEAT || route.kind == Route::WATCH
                           ? server_.find(route.room)
                           : nullptr;
    if (entry == nullptr || route.seat > entry->settings.humans()) {
      reply(request, http::status::not_found, "no such room or seat\n",
            "text/plain");
      return;
    }
    std::make_shared<Socket>(server_, std::move(stream_), route.room,
                             route.seat)
        ->start(request);
  }

  void reply(const http::request<http::string_body>& request,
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
    http::async_write(stream_, *response,
                      [self = shared_from_this(), response](beast::error_code e,
                                                            std::size_t) {
                        if (e || !response->keep_alive()) {
                          beast::error_code ignored;
                          self->stream_.socket().shutdown(
                              Tcp::socket::shutdown_send, ignored);
                          return;
                        }
                        self->read();
                      });
  }

  Server::Impl& server_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
};

}  // namespace

std::string Server::Impl::base_url(std::string_view host) const {
  if (!config_.public_url.empty()) {
    return config_.public_url;
  }
  if (plain_host(host)) {
    return "http://" + std::string(host);
  }
  return "http://" + config_.address + ":" +
         std::to_string(acceptor_.local_endpoint().port());
}

bool Server::Impl::origin_allowed(std::string_view origin,
                                  std::string_view host) const {
  if (origin == "http://" + std::string(host) ||
      origin == "https://" + std::string(host)) {
    return true;
  }
  if (!config_.public_url.empty() && origin == config_.public_url) {
    return true;
  }
  return std::find(config_.origins.begin(), config_.origins.end(), origin) !=
         config_.origins.end();
}

std::optional<std::string> Server::Impl::create_room(const RoomRequest& request,
                                                     const std::string& base) {
  if (static_cast<int>(rooms_.size()) >= config_.max_rooms) {
    return std::nullopt;
  }
  std::string id;
  do {
    id = random_hex(ROOM_ID_BYTES);
  } while (rooms_.contains(id));
  RoomEntry entry;
  entry.id = id;
  entry.settings.players = request.players;
  entry.settings.computers = request.computers;
  entry.settings.pace_ms = config_.pace_ms;
  entry.settings.stack_kb = config_.stack_kb;
  std::vector<std::string> tokens;
  std::ostringstream meta;
  meta << "novaroute-room 1\nplayers " << request.players << "\ncomputers "
       << request.computers << "\n";
  for (int seat = 1; seat <= entry.settings.humans(); ++seat) {
    tokens.push_back(random_hex(16));
    entry.digests.push_back(digest_hex(tokens.back()));
    meta << "seat " << seat << ' ' << entry.digests.back() << "\n";
  }
  fs::create_directories(folder(entry));
  record::replace_file(folder(entry) / "room", meta.str());
  auto& stored = rooms_.emplace(id, std::move(entry)).first->second;
  open(stored);

  const std::string room = base + "/room/" + id;
  std::ostringstream answer;
  answer << R"({"room":")" << id << R"(","seats":[)";
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    answer << (k > 0 ? "," : "") << '"' << room << "/seat/" << k + 1 << '#'
           << tokens[k] << '"';
  }
  answer << R"(],"watch":")" << room << "/watch\"}\n";
  return answer.str();
}

void Server::Impl::open(RoomEntry& entry) {
  if (entry.room) {
    return;
  }
  entry.sent.reset();
  // Each seat may type a second's worth of keys at once.
  RoomEntry::Bucket full;
  full.keys = config_.keys_per_second;
  entry.buckets.assign(static_cast<std::size_t>(entry.settings.players + 1),
                       full);
  entry.room = std::make_unique<Room>(
      entry.settings, (folder(entry) / "record").string(),
      [this, id = entry.id] { asio::post(io_, [this, id] { flush(id); }); });
}

void Server::Impl::load_rooms() {
  const fs::path top = fs::path(config_.data) / "rooms";
  fs::create_directories(top);
  for (const auto& item : fs::directory_iterator(top)) {
    const std::string id = item.path().filename().string();
    if (!valid_room_id(id)) {
      continue;
    }
    std::ifstream in(item.path() / "room");
    const auto meta = parse_room_meta(in);
    if (!meta) {
      std::cerr << "novaroute-server: room " << id
                << " has a damaged room file; left closed\n";
      continue;
    }
    RoomEntry entry;
    entry.id = id;
    entry.settings.players = meta->players;
    entry.settings.computers = meta->computers;
    entry.settings.pace_ms = config_.pace_ms;
    entry.settings.stack_kb = config_.stack_kb;
    entry.digests = meta->digests;
    auto& stored = rooms_.emplace(id, std::move(entry)).first->second;
    // Rooms that were in play go on at once (their computers too); the
    // ones nobody visited for long wait for a visit.
    std::error_code error;
    const auto written = fs::last_write_time(item.path() / "record", error);
    const auto age = fs::file_time_type::clock::now() - written;
    if (!error && age < std::chrono::seconds(config_.idle_seconds)) {
      open(stored);
    }
  }
}

void Server::Impl::accept() {
  acceptor_.async_accept([this](beast::error_code error, Tcp::socket socket) {
    if (!error) {
      std::make_shared<HttpSession>(*this, std::move(socket))->start();
    }
    accept();
  });
}

void Server::Impl::sweep() {
  const auto period =
      std::chrono::seconds(std::clamp(config_.idle_seconds / 4, 1, 60));
  sweeper_.expires_after(period);
  sweeper_.async_wait([this](beast::error_code error) {
    if (error) {
      return;
    }
    const auto now = Clock::now();
    for (auto& [id, entry] : rooms_) {
      if (entry.room && entry.clients.empty() &&
          now - entry.visited > std::chrono::seconds(config_.idle_seconds)) {
        entry.room.reset();  // its record stays
      }
    }
    sweep();
  });
}

void Server::Impl::join(RoomEntry& entry, Socket& socket) {
  entry.visited = Clock::now();
  open(entry);
  entry.clients.insert(&socket);
  if (entry.sent) {
    socket.send(encode_frame(*entry.sent, nullptr));
  }
  entry.away = -1;  // everyone hears the seat come back
  tell_status(entry);
}

void Server::Impl::leave(RoomEntry& entry, Socket& socket) {
  entry.visited = Clock::now();
  entry.clients.erase(&socket);
  tell_status(entry);
}

void Server::Impl::type(RoomEntry& entry,
                        int seat,
                        std::span<const console::Key> keys) {
  if (!entry.room) {
    return;
  }
  auto& bucket = entry.buckets[static_cast<std::size_t>(seat)];
  const auto now = Clock::now();
  const double rate = config_.keys_per_second;
  bucket.keys = std::min(
      rate,
      bucket.keys +
          rate * std::chrono::duration<double>(now - bucket.filled).count());
  bucket.filled = now;
  const auto allowed = std::min(
      keys.size(), static_cast<std::size_t>(std::max(0.0, bucket.keys)));
  bucket.keys -= static_cast<double>(allowed);
  if (allowed > 0) {
    entry.room->type(seat, keys.first(allowed));
  }
}

void Server::Impl::flush(const std::string& id) {
  RoomEntry* entry = find(id);
  if (entry == nullptr || !entry->room) {
    return;
  }
  RoomOutput output = entry->room->take_output();
  if (output.frame) {
    auto message = std::make_shared<const Bytes>(
        encode_frame(*output.frame, entry->sent ? &*entry->sent : nullptr));
    entry->sent = output.frame;
    for (Socket* client : listed(entry->clients)) {
      client->send(message);
    }
  }
  if (output.beeps > 0) {
    auto beep = std::make_shared<const Bytes>(encode_tag(Tag::BEEP));
    for (Socket* client : listed(entry->clients)) {
      if (client->seat() > 0) {
        client->send(beep);
      }
    }
  }
  for (const auto& [seat, turn] : output.refused) {
    for (Socket* client : listed(entry->clients)) {
      if (client->seat() == seat) {
        client->send(encode_refused(turn));
      }
    }
  }
  if (output.turn != entry->turn || output.ended != entry->ended) {
    entry->turn = output.turn;
    entry->ended = output.ended;
    entry->away = -1;
  }
  tell_status(*entry);
}

void Server::Impl::tell_status(RoomEntry& entry) {
  int away = 0;
  for (int seat = 1; seat <= entry.settings.humans(); ++seat) {
    const bool present =
        std::any_of(entry.clients.begin(), entry.clients.end(),
                    [seat](const Socket* s) { return s->seat() == seat; });
    away |= present ? 0 : 1 << (seat - 1);
  }
  if (away == entry.away) {
    return;
  }
  entry.away = away;
  Status status;
  status.players = entry.settings.players;
  status.turn = entry.turn;
  status.away = away;
  for (int seat = entry.settings.humans() + 1; seat <= entry.settings.players;
       ++seat) {
    status.computers |= 1 << (seat - 1);
  }
  status.ended = entry.ended;
  for (Socket* client : listed(entry.clients)) {
    status.seat = client->seat();
    client->send(encode_status(status));
  }
}

Server::Server(Config config)
    : impl_(std::make_unique<Impl>(std::move(config))) {}

Server::~Server() = default;

unsigned short Server::bind() {
  return impl_->bind();
}

void Server::run() {
  impl_->run();
}

}  // namespace server
