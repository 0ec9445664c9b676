/*
 * Accepts connections on the configured port and deals them to the shares in turn. bind() comes
 * first, then one call of accept(), which keeps a single accept pending and starts the next from
 * its own handler. A connection that gets a ticket becomes a session on its share; one without is
 * sent a fixed 503. When descriptors or memory run out, the next accept waits for a timer instead.
 * The handlers capture the bare object, so it must outlive them.
 */
#include "server/listener.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/error.hpp>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "server/http_session.hpp"
#include "server/protocol.hpp"
#include "server/rooms.hpp"
#include "server/server.hpp"

namespace server {
namespace {

namespace asio = boost::asio;
using Tcp = asio::ip::tcp;

constexpr auto PAUSE = std::chrono::milliseconds(100);

// Errors that say the process or the system has nothing left to give a
// new connection, which trying again at once cannot change.
bool exhausted(const boost::system::error_code& error) {
  using boost::system::errc::errc_t;
  // Asio has a name for the process's own descriptor limit but none for the system-wide one, hence
  // the errc value.
  return error == asio::error::no_descriptors ||
         error == errc_t::too_many_files_open_in_system ||
         error == asio::error::no_buffer_space ||
         error == asio::error::no_memory;
}

// Built once and kept for good, because an asynchronous write refers to these bytes without
// copying them.
const std::string& full_response() {
  static const std::string TEXT = [] {
    const std::string body = std::string(SERVER_FULL) + "\n";
    return "HTTP/1.1 503 Service Unavailable\r\nServer: novaroute-server\r\n"
           "Content-Type: text/plain\r\nRetry-After: 10\r\n"
           "Connection: close\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
  }();
  return TEXT;
}

}  // namespace

// There must be at least one share: the acceptor and the timer both live on the first one's
// context, and their handlers run there.
Listener::Listener(const Config& config,
                   std::span<const Share> shares,
                   Connections& connections)
    : config_(config),
      shares_(shares),
      acceptor_(shares.front().io),
      pause_(shares.front().io),
      connections_(connections) {}

// The calls here are Asio's throwing forms, so a malformed address or a port already taken leaves
// as an exception.
unsigned short Listener::bind() {
  const Tcp::endpoint endpoint(asio::ip::make_address(config_.address),
                               config_.port);
  acceptor_.open(endpoint.protocol());
  // Has to precede bind() to count; it lets a restarted server take its port while old connections
  // linger in TIME_WAIT.
  acceptor_.set_option(asio::socket_base::reuse_address(true));
  acceptor_.bind(endpoint);
  acceptor_.listen(asio::socket_base::max_listen_connections);
  return acceptor_.local_endpoint().port();
}

void Listener::accept() {
  // The share is picked before a client arrives, since the new socket is created on that share's
  // context. With three shares the turns go 0, 1, 2, 0, and a failed or refused accept uses up its
  // turn too.
  const std::size_t share = next_;
  next_ = (next_ + 1) % shares_.size();
  acceptor_.async_accept(
      shares_[share].io,
      [this, share](boost::beast::error_code error, Tcp::socket socket) {
        if (exhausted(error)) {
          back_off();
          return;
        }
        // The shortage is over, so the next one is logged again.
        told_out_ = false;
        if (!error) {
          if (auto ticket = connections_.take()) {
            told_full_ = false;
            // Started on the thread it belongs to.
            auto session = std::make_shared<HttpSession>(
                config_, shares_, share, std::move(socket), std::move(*ticket));
            // The lambda's copy of the pointer keeps the session alive until start() runs.
            asio::post(shares_[share].io, [session] { session->start(); });
          } else {
            turn_away(std::move(socket));
          }
        }
        accept();
      });
}

void Listener::back_off() {
  if (!told_out_) {
    told_out_ = true;
    // stdio, not a stream: nothing in it needs a descriptor it lacks.
    std::fprintf(stderr,
                 "novaroute-server: out of descriptors with %d connections "
                 "open; new ones wait\n",
                 connections_.open());
  }
  // No accept is pending during the pause; new clients wait in the kernel's backlog.
  pause_.expires_after(PAUSE);
  pause_.async_wait([this](boost::beast::error_code error) {
    // A cancelled wait reports an error, and accepting then does not resume.
    if (!error) {
      accept();
    }
  });
}

void Listener::turn_away(Tcp::socket socket) {
  if (!told_full_) {
    told_full_ = true;
    std::fprintf(stderr,
                 "novaroute-server: %d connections open, the most it may "
                 "hold; new ones are refused\n",
                 connections_.open());
  }
  // The completion handler shares ownership of the socket, which would otherwise close on return,
  // before the answer is written.
  auto held = std::make_shared<Tcp::socket>(std::move(socket));
  asio::async_write(*held, asio::buffer(full_response()),
                    [held](boost::beast::error_code, std::size_t) {
                      // The client may already be gone, so a failed shutdown changes nothing.
                      boost::beast::error_code ignored;
                      held->shutdown(Tcp::socket::shutdown_both, ignored);
                    });
}

}  // namespace server
