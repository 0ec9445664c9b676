#include "server/server.hpp"

#include <boost/asio/io_context.hpp>

#include "server/listener.hpp"
#include "server/rooms.hpp"

namespace server {

// The network's one context; the rooms go before it, the listener with it.
class Server::Impl {
 public:
  explicit Impl(Config given)
      : config(std::move(given)),
        rooms(config, io),
        listener(config, rooms, io) {}

  Config config;
  boost::asio::io_context io;
  Rooms rooms;
  Listener listener;
};

Server::Server(Config config)
    : impl_(std::make_unique<Impl>(std::move(config))) {}

Server::~Server() = default;

unsigned short Server::bind() {
  const unsigned short port = impl_->listener.bind();
  impl_->rooms.load();
  return port;
}

void Server::run() {
  impl_->listener.accept();
  impl_->rooms.sweep();
  impl_->io.run();
}

}  // namespace server
