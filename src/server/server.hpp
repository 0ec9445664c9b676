#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace server {

class RoomStore;

struct Config {
  std::string address = "127.0.0.1";
  unsigned short port = 8080;
  std::string data;  // the rooms' folder
  // Where the rooms are kept instead of the folder (a database).
  std::shared_ptr<RoomStore> store;
  // The page's files, read once at the start: name -> content.
  std::map<std::string, std::string> page;
  // The start of the seat and watch links (https://games.example.org
  // behind a proxy); empty: http:// and the Host the request came to.
  std::string public_url;
  // Browser pages from these origins may connect, besides the server's own.
  std::vector<std::string> origins;
  // Bytes of one WebSocket message: a chat line of four-byte characters fits.
  std::size_t max_message = 1024;
  int keys_per_second = 40;  // per seat; more are dropped
  int max_rooms = 2000;      // open at once
  int max_watchers = 16;     // per room; a seat's link never counts
  // Open connections at most; 0 leaves it to fit_to_descriptors.
  int max_connections = 0;
  // The rooms' logs kept open between answers, across all the rooms; the
  // rest are opened for each answer. Set by fit_to_descriptors.
  int open_logs = 0;
  int rooms_per_minute = 30;  // made from one address
  int rooms_per_second = 10;  // made from everywhere
  // A room nobody is at closes this long after the last visit, once its
  // game waits for a person; it opens again from its record.
  int idle_seconds = 60;
  int unjoined_seconds = 3600;  // a room no seat came to ends
  int pace_ms = 125;            // the computers' typing
  int stack_kb = 256;           // each open room's core
  int threads = 0;              // the network's; 0: one per processor
  // The computers' thinking: its threads, the processor time all rooms'
  // computers use together (0: half the processors), and the most
  // a decision may take (0: no clock, each the level's fixed work).
  int think_threads = 0;
  int think_ms = 250;
  // A seat nobody has been at for this long may be given to a computer.
  int give_after_seconds = 30;
};

// HTTP and WebSocket on one port: the page, POST /rooms, and each room's
// seats and watchers, over as many threads as the config says, each with
// the rooms of its share. Runs until the process is stopped.
class Server {
 public:
  explicit Server(Config config);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds; the port chosen when the config's port was 0.
  unsigned short bind();
  void run();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace server
