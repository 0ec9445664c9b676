#include "server/server.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <climits>

#include "server/connections.hpp"
#include "server/listener.hpp"
#include "server/rooms.hpp"

namespace server {

// The network's one context. The rooms and the listener go before it and
// the disk's threads, whose work posts to it; the count of connections
// after it, with the sessions it holds.
class Server::Impl {
 public:
  explicit Impl(Config given)
      : config(std::move(given)),
        connections(config.max_connections > 0 ? config.max_connections
                                               : INT_MAX),
        rooms(config, io, disk),
        listener(config, rooms, connections, io) {}

  Config config;
  Connections connections;
  boost::asio::io_context io;
  boost::asio::thread_pool disk{8};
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
