#include "server/server.hpp"

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <climits>
#include <optional>
#include <thread>

#include "server/connections.hpp"
#include "server/limits.hpp"
#include "server/listener.hpp"
#include "server/rooms.hpp"
#include "server/thinking.hpp"

namespace server {
namespace {

std::size_t threads_for(const Config& config) {
  if (config.threads > 0) {
    return static_cast<std::size_t>(config.threads);
  }
  return std::max(1U, std::thread::hardware_concurrency());
}

}  // namespace

// A context, a disk thread and the rooms for each network thread. The
// disk's thread goes after the rooms, whose work it posts back; each
// context after both; the count of connections after the contexts, with
// the sessions they hold.
class Server::Impl {
 public:
  struct Thread {
    boost::asio::io_context io{1};
    // The rooms' logs of this thread, one after another: waking a thread
    // of a shared pool for each answer cost more than the appends did.
    boost::asio::thread_pool disk{1};
    std::optional<Rooms> rooms;
  };

  explicit Impl(Config given)
      : config(std::move(given)),
        connections(config.max_connections > 0 ? config.max_connections
                                               : INT_MAX),
        thinking(config.think_threads > 0 ? config.think_threads
                                          : default_think_threads(),
                 config.think_ms),
        shared(config.rooms_per_minute,
               config.rooms_per_second,
               config.open_logs) {
    shared.thinking = &thinking;
    const std::size_t count = threads_for(config);
    for (std::size_t k = 0; k < count; ++k) {
      threads.push_back(std::make_unique<Thread>());
      Thread& thread = *threads.back();
      thread.rooms.emplace(config, thread.io, thread.disk, store, shared, k,
                           count);
    }
    for (auto& thread : threads) {
      shares.push_back({thread->io, *thread->rooms});
      shared.all.push_back(&*thread->rooms);
    }
    listener.emplace(config, shares, connections);
  }

  ~Impl() {
    for (auto& thread : threads) {
      thread->io.stop();
    }
    for (auto& thread : running) {
      thread.join();
    }
  }

  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  Config config;
  Connections connections;
  // After the rooms, which wait for their searches as they go.
  Thinking thinking;
  RoomsShared shared;
  std::vector<std::unique_ptr<Thread>> threads;
  // Before the rooms go: its work posts to their threads.
  boost::asio::thread_pool store{STORE_THREADS};
  std::vector<Share> shares;
  std::optional<Listener> listener;
  std::vector<std::thread> running;
};

Server::Server(Config config)
    : impl_(std::make_unique<Impl>(std::move(config))) {}

Server::~Server() = default;

unsigned short Server::bind() {
  const unsigned short port = impl_->listener->bind();
  for (auto& thread : impl_->threads) {
    thread->rooms->load();
  }
  return port;
}

void Server::run() {
  impl_->listener->accept();
  for (auto& thread : impl_->threads) {
    thread->rooms->sweep();
  }
  for (std::size_t k = 1; k < impl_->threads.size(); ++k) {
    impl_->running.emplace_back([&io = impl_->threads[k]->io] {
      const auto work = boost::asio::make_work_guard(io);
      io.run();
    });
  }
  const auto work = boost::asio::make_work_guard(impl_->threads[0]->io);
  impl_->threads[0]->io.run();
}

}  // namespace server
