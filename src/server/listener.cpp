#include "server/listener.hpp"

#include <boost/beast/core/error.hpp>
#include <memory>

#include "server/http_session.hpp"
#include "server/server.hpp"

namespace server {

namespace asio = boost::asio;
using Tcp = asio::ip::tcp;

Listener::Listener(const Config& config, Rooms& rooms, asio::io_context& io)
    : config_(config), rooms_(rooms), acceptor_(io) {}

unsigned short Listener::bind() {
  const Tcp::endpoint endpoint(asio::ip::make_address(config_.address),
                               config_.port);
  acceptor_.open(endpoint.protocol());
  acceptor_.set_option(asio::socket_base::reuse_address(true));
  acceptor_.bind(endpoint);
  acceptor_.listen(asio::socket_base::max_listen_connections);
  return acceptor_.local_endpoint().port();
}

void Listener::accept() {
  acceptor_.async_accept(
      [this](boost::beast::error_code error, Tcp::socket socket) {
        if (!error) {
          std::make_shared<HttpSession>(config_, rooms_, std::move(socket))
              ->start();
        }
        accept();
      });
}

}  // namespace server
