#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstddef>
#include <span>

#include "server/connections.hpp"

namespace server {

struct Config;
struct Share;

// Takes the connections of the server's port, each to an HTTP session on
// the server's threads in turn, while there is room for it; out of descriptors,
// it waits a little instead of trying again at once.
class Listener {
 public:
  Listener(const Config& config,
           std::span<const Share> shares,
           Connections& connections);

  // Binds; the port chosen when the config's port was 0.
  unsigned short bind();
  void accept();

 private:
  void back_off();
  void turn_away(boost::asio::ip::tcp::socket socket);

  const Config& config_;
  std::span<const Share> shares_;
  std::size_t next_ = 0;
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::steady_timer pause_;
  Connections& connections_;
  bool told_out_ = false;   // of descriptors, in the log
  bool told_full_ = false;  // of connections, in the log
};

}  // namespace server
