#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

namespace server {

struct Config;
class Rooms;

// Takes the connections of the server's port, each to an HTTP session.
class Listener {
 public:
  Listener(const Config& config, Rooms& rooms, boost::asio::io_context& io);

  // Binds; the port chosen when the config's port was 0.
  unsigned short bind();
  void accept();

 private:
  const Config& config_;
  Rooms& rooms_;
  boost::asio::ip::tcp::acceptor acceptor_;
};

}  // namespace server
