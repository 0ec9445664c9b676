/*
 * Runs one share of the server's rooms: makes them, opens and closes their games, lets clients in
 * and passes keys, chat and screens between them. Each room belongs to the share its ID hashes to,
 * and its entry is changed on that share's io context. Work on a shared store goes to a pool, one
 * job at a time for a room, and its result is posted back. A client passes through join(), then
 * open() or take_and_open(), then admit(); what the game puts out comes back through flush().
 * Codes and limits common to the shares sit in `shared_`, under its mutexes.
 */
#include "server/rooms.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/post.hpp>
#include <filesystem>
#include <functional>

#include "server/requests.hpp"
#include "server/room_file.hpp"
#include "server/secrets.hpp"
#include "server/websocket_session.hpp"

namespace server {
namespace {

namespace asio = boost::asio;
using Clock = RoomEntry::Clock;

namespace fs = std::filesystem;

// A room's folder in a folder store, where its marker of a seat's visit
// is kept beside its room file.
fs::path folder_of(const Config& config, const RoomEntry& entry) {
  return fs::path(config.data) / "rooms" / entry.id;
}

// The clients as they are now: sending may close one, which leaves the set.
std::vector<WebsocketSession*> listed(
    const std::set<WebsocketSession*>& clients) {
  return {clients.begin(), clients.end()};
}

}  // namespace

// The length tells a short code from a token, and any other length is refused without hashing.
// Both are compared by digest, as the clear text isn't kept in the entry. Seat 0 is a watcher, who
// must bring no token. Seats count from 1, so seat 3 is index 2; in a room without codes the bound
// refuses each code.
bool RoomEntry::token_fits(int seat, const std::string& token) const {
  if (seat == 0) {
    return token.empty();
  }
  const auto k = static_cast<std::size_t>(seat - 1);
  if (token.size() == CODE_CHARS) {
    return k < codes.size() && same_secret(digest_hex(token), codes[k]);
  }
  if (token.size() != TOKEN_CHARS) {
    return false;
  }
  return same_secret(digest_hex(token), digests[k]);
}

// The sharing rests on all callers getting the same answer for an ID, so `shares` must not change
// while the server runs. With 4 shares a hash of 10 goes to share 2. The result isn't stored, so
// another count after a restart does no harm: load() deals the rooms out anew.
std::size_t share_of(std::string_view id, std::size_t shares) {
  return std::hash<std::string_view>{}(id) % shares;
}

Rooms::Rooms(const Config& config,
             asio::io_context& io,
             asio::thread_pool& disk,
             asio::thread_pool& store,
             RoomsShared& shared,
             std::size_t share,
             std::size_t shares)
    : config_(config),
      store_(config.store ? config.store
                          : folder_room_store(config.data, &shared.logs)),
      io_(io),
      disk_(disk),
      store_pool_(store),
      shared_(shared),
      share_(share),
      shares_(shares),
      sweeper_(io),
      chat_disk_(asio::make_strand(disk.get_executor())) {
  // One watch for the store, which hands each room to its thread.
  if (store_->shared() && share_ == 0) {
    store_->watch([&all = shared_.all, shares](const std::string& id) {
      // The list of shares may still be filling when the store calls, and indexing it then could
      // run past its end; a call that comes so early is dropped.
      if (all.size() == shares) {
        Rooms& rooms = *all[share_of(id, shares)];
        // The store calls from a thread of its own, while lose() changes entries, so it has to run
        // on the room's io context.
        asio::post(rooms.io_, [&rooms, id] { rooms.lose(id); });
      }
    });
  }
}

Rooms::~Rooms() {
  // Stopped before the rooms close, so that no lost hold is reported for rooms that are going.
  store_->watch({});
  for (auto& [id, entry] : rooms_) {
    close(entry);
  }
}

RoomEntry* Rooms::find(std::string_view id) {
  if (const auto found = rooms_.find(id); found != rooms_.end()) {
    return &found->second;
  }
  return nullptr;
}

// Calls `then` in each case, at once or later from io_, and doesn't say whether the room was
// found: the caller looks with find() afterwards. The store is asked only for a well-formed ID
// that isn't known here.
void Rooms::look_up(std::string_view id, std::function<void()> then) {
  // A room another server of a shared store made is asked for.
  if (rooms_.contains(id) || !store_->shared() || !valid_room_id(id)) {
    then();
    return;
  }
  store_work(std::string(id), [this, store = store_, id = std::string(id),
                               then = std::move(then)]() mutable {
    auto meta = std::make_shared<std::optional<RoomMeta>>();
    try {
      *meta = store->find(id);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "novaroute-server: room %s not looked up: %s\n",
                   id.c_str(), error.what());
    }
    return std::function<void()>([this, id, meta, then = std::move(then)] {
      // Two look-ups of one ID can be queued together, and the second must not overwrite what the
      // first added. The codes aren't put in the index here; find_code() asks the store for those.
      if (*meta && !rooms_.contains(id)) {
        RoomMeta& found = **meta;
        RoomEntry& entry =
            add(id, {found.players, found.computers, found.level});
        entry.digests = std::move(found.digests);
        entry.codes = std::move(found.codes);
        entry.joined = true;  // another server's: not for this one to end
      }
      then();
    });
  });
}

// Queues `work` behind the room's earlier jobs. It runs on the store's pool, and the function it
// returns, if any, runs on io_. The running job stays at the front of the queue, so a size of 1
// means that nothing was running and this one must be started; a second job finds a size of 2 and
// waits. The queues have no lock, so call this on io_'s thread.
void Rooms::store_work(const std::string& id, StoreWork work) {
  auto& queue = store_queue_[id];
  queue.push_back(std::move(work));
  if (queue.size() == 1) {
    next_store_work(id);
  }
}

void Rooms::next_store_work(const std::string& id) {
  // Nothing here catches an exception from work(), so a job has to handle its own failures.
  asio::post(store_pool_, [this, id, work = store_queue_[id].front()] {
    std::function<void()> then = work();
    asio::post(io_, [this, id, then = std::move(then)] {
      // The job leaves the queue only after `then` has run, because `then` may queue more for the
      // same room. When take_and_open() ends in a release, the queue holds 2, the pop leaves 1 and
      // that one is started below; popped earlier, both places would start it.
      if (then) {
        then();
      }
      const auto queue = store_queue_.find(id);
      queue->second.pop_front();
      if (queue->second.empty()) {
        store_queue_.erase(queue);
      } else {
        next_store_work(id);
      }
    });
  });
}

void Rooms::release(const std::string& id) {
  if (!store_->shared()) {
    store_->release(id);
    return;
  }
  // Queued, so that it can't overtake a take or a read of the same room that was asked for before
  // it.
  store_work(id, [store = store_, id] {
    store->release(id);
    return std::function<void()>();
  });
}

// Puts in a closed room, without digests or codes: the caller fills those in. An ID that is
// already present keeps its old entry, which is returned. open() keeps a reference to the entry,
// so it must stay in place until it is erased.
RoomEntry& Rooms::add(std::string id, const RoomRequest& counts) {
  RoomEntry entry;
  entry.id = id;
  // A seat nobody has come to yet counts as away from now on, which is what give() measures.
  entry.absent_since.fill(Clock::now());
  entry.settings.players = counts.players;
  entry.settings.computers = counts.computers;
  entry.settings.level = counts.level;
  entry.settings.pace_ms = config_.pace_ms;
  entry.settings.stack_kb = config_.stack_kb;
  entry.settings.thinking = shared_.thinking;
  return rooms_.emplace(std::move(id), std::move(entry)).first->second;
}

// Answers through `then`, with the clear tokens and codes or a Refusal. Only digests go to the
// store and the entry, so this answer is the one time the clear text is given out. A folder's room
// is opened before the answer, a shared store's only when a client joins.
void Rooms::create(const RoomRequest& request,
                   std::string_view address,
                   std::function<void(Made)> then) {
  // Rooms closed while nobody is there cost next to nothing: only the open
  // ones count.
  if (shared_.open >= config_.max_rooms) {
    then(Refusal{503, std::string(SERVER_FULL), 10});
    return;
  }
  // Comes after the check for a full server, so a request refused there doesn't reach the
  // address's rate.
  const int wait = [&] {
    const std::lock_guard lock(shared_.rates_mutex);
    return shared_.rates.take(address, Clock::now());
  }();
  if (wait > 0) {
    then(Refusal{
        429, "too many new rooms, try again in " + std::to_string(wait) + " s",
        wait});
    return;
  }
  NewRoom made;
  // An ID that hashes to another share would be looked for there and never found, so IDs are drawn
  // until one falls here: with 4 shares, about four draws.
  do {
    made.id = random_hex(ROOM_ID_BYTES);
  } while (share_of(made.id, shares_) != share_ || rooms_.contains(made.id));
  RoomMeta meta;
  meta.players = request.players;
  meta.computers = request.computers;
  meta.level = request.level;
  // Computers get neither token nor code: 4 players with 1 computer make 3 of each.
  for (int seat = 1; seat <= request.players - request.computers; ++seat) {
    made.tokens.push_back(random_hex(TOKEN_BYTES));
    meta.digests.push_back(digest_hex(made.tokens.back()));
    std::string code;
    {
      // 50 bits: a code already given is drawn again.
      const std::lock_guard lock(shared_.codes_mutex);
      do {
        code = random_code();
      } while (shared_.codes.contains(digest_hex(code)));
    }
    made.codes.push_back(code);
    meta.codes.push_back(digest_hex(code));
  }
  // A shared store's room opens where the proxy sends its first client.
  if (store_->shared()) {
    // Copied first, because the job below moves `made` away, its ID included.
    const std::string id = made.id;
    store_work(id, [this, store = store_, request, made = std::move(made),
                    meta = std::move(meta), then = std::move(then)]() mutable {
      std::string failed;
      try {
        store->make(made.id, meta);
      } catch (const std::exception& error) {
        failed = error.what();
      }
      return std::function<void()>(
          [this, request, failed, made = std::move(made),
           meta = std::move(meta), then = std::move(then)]() mutable {
            if (!failed.empty()) {
              std::fprintf(stderr, "novaroute-server: no room made: %s\n",
                           failed.c_str());
              then(Refusal{503, std::string(SERVER_FULL), 10});
              return;
            }
            if (!rooms_.contains(made.id)) {
              RoomEntry& entry = add(made.id, request);
              entry.digests = std::move(meta.digests);
              entry.codes = std::move(meta.codes);
              index_codes(entry);
            }
            then(std::move(made));
          });
    });
    return;
  }
  try {
    store_->make(made.id, meta);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "novaroute-server: no room made: %s\n", error.what());
    then(Refusal{503, std::string(SERVER_FULL), 10});
    return;
  }
  RoomEntry& entry = add(made.id, request);
  entry.digests = std::move(meta.digests);
  entry.codes = std::move(meta.codes);
  index_codes(entry);
  // The game starts now, so that a failure is known before any link is handed out. A room that
  // can't open is undone in full: its codes leave the index, then its entry and its folder go.
  if (!open(entry)) {
    {
      const std::lock_guard lock(shared_.codes_mutex);
      for (const std::string& code : entry.codes) {
        shared_.codes.erase(code);
      }
    }
    rooms_.erase(made.id);
    try {
      store_->forget(made.id);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "novaroute-server: room %s not forgotten: %s\n",
                   made.id.c_str(), error.what());
    }
    then(Refusal{503, std::string(SERVER_FULL), 10});
    return;
  }
  then(std::move(made));
}

// Starts the room's game from its record; an open room is left as it is. `log` is given when the
// pool has prepared it, else the store is asked here. `unreachable` is set only when the record's
// store failed, which lets the caller answer that the room is moving and not that the server is
// full.
bool Rooms::open(RoomEntry& entry,
                 bool* unreachable,
                 std::unique_ptr<RoomLog> log) {
  if (entry.room) {
    return true;
  }
  // With no earlier frame to compare with, the first one after opening is encoded whole.
  entry.sent.reset();
  // Each seat may type a second's worth of keys at once.
  RoomEntry::Bucket full;
  full.keys = config_.keys_per_second;
  // One more than the players, as buckets are indexed by seat and 0 is the watchers': 4 players
  // make 5.
  entry.buckets.assign(static_cast<std::size_t>(entry.settings.players + 1),
                       full);
  try {
    entry.room = std::make_unique<Room>(
        entry.settings, log ? std::move(log) : store_->log(entry.id), io_,
        disk_, [this, &entry] {
          if (!entry.room) {
            return;  // the room unwinds as it closes: nobody to tell
          }
          // Not looked up by its ID at every frame: an entry goes only
          // after its room, which the token follows.
          asio::post(io_, [this, &entry, room = entry.room->token()] {
            if (!room.expired()) {
              flush(entry);
            }
          });
        });
  } catch (const record::StoreError& error) {
    std::fprintf(stderr, "novaroute-server: room %s not opened: %s\n",
                 entry.id.c_str(), error.what());
    if (unreachable != nullptr) {
      *unreachable = true;
    }
    return false;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "novaroute-server: room %s not opened: %s\n",
                 entry.id.c_str(), error.what());
    return false;
  }
  // Goes up here alone and down in close() alone, so both must act only on a real change.
  ++shared_.open;
  return true;
}

// Ends the game but keeps the entry and its clients. A closed room is left alone, so the count of
// open rooms goes down once for each opening.
void Rooms::close(RoomEntry& entry) {
  if (entry.room) {
    entry.room.reset();  // its record stays
    entry.sent.reset();
    --shared_.open;
  }
}

// Each share lists the whole store and keeps the rooms that hash to it, so that every room ends up
// in exactly one.
void Rooms::load() {
  for (KeptRoom& kept : store_->list(config_.idle_seconds)) {
    if (share_of(kept.id, shares_) != share_) {
      continue;
    }
    RoomEntry& entry =
        add(kept.id, {kept.meta.players, kept.meta.computers, kept.meta.level});
    entry.digests = std::move(kept.meta.digests);
    entry.codes = std::move(kept.meta.codes);
    index_codes(entry);
    // A shared store's rooms never expire here: another server may hold
    // their seats.
    entry.joined = store_->shared();
    if (!store_->shared()) {
      std::error_code unknown;
      entry.joined = fs::exists(folder_of(config_, entry) / "joined", unknown);
      const auto made =
          fs::last_write_time(folder_of(config_, entry) / "room", unknown);
      if (!unknown) {
        // The file's age is taken on the file system's clock and then subtracted, since the two
        // clocks can't be compared directly. A room file written 300 s ago moves `made` back by
        // 300 s, so a restart doesn't give an unvisited room its whole time again.
        entry.made -= std::chrono::duration_cast<Clock::duration>(
            fs::file_time_type::clock::now() - made);
      }
    }
    // Rooms that were in play go on at once (their computers too); the
    // ones nobody visited for long wait for a visit. A shared store's
    // rooms open where their clients come.
    if (kept.recent && !store_->shared()) {
      open(entry);
    }
  }
}

void Rooms::sweep() {
  // A quarter of the shorter limit, kept within 1 to 60 s: limits of 120 and 600 s give 30 s, and
  // one of 2 s gives 0, raised to 1. A room may thus outstay its limit by up to one period.
  const auto period = std::chrono::seconds(std::clamp(
      std::min(config_.idle_seconds, config_.unjoined_seconds) / 4, 1, 60));
  sweeper_.expires_after(period);
  sweeper_.async_wait([this](boost::system::error_code error) {
    // A cancelled timer ends the chain here, before any member is touched.
    if (error) {
      return;
    }
    const auto now = Clock::now();
    for (auto it = rooms_.begin(); it != rooms_.end();) {
      RoomEntry& entry = it->second;
      if (!entry.joined &&
          now - entry.made > std::chrono::seconds(config_.unjoined_seconds)) {
        // Made and never come to, watchers or not (a watch link needs no
        // token): nobody is going to play it.
        for (WebsocketSession* client : listed(entry.clients)) {
          client->refuse("no such room",
                         boost::beast::websocket::close_code::going_away);
        }
        close(entry);
        if (store_->shared()) {
          // Queued behind the room's other jobs, so that none of them finds it half removed.
          store_work(entry.id, [store = store_, id = entry.id] {
            try {
              store->forget(id);
            } catch (const std::exception& failure) {
              std::fprintf(stderr,
                           "novaroute-server: room %s not forgotten: %s\n",
                           id.c_str(), failure.what());
            }
            return std::function<void()>();
          });
        } else {
          store_->forget(entry.id);
        }
        {
          // Out of the index, the codes no longer lead to the erased room and may be drawn again.
          const std::lock_guard lock(shared_.codes_mutex);
          for (const std::string& code : entry.codes) {
            shared_.codes.erase(code);
          }
        }
        it = rooms_.erase(it);
        continue;
      }
      // A room that waits for a person comes back from its record as it
      // stood; one whose computers play goes on until it waits.
      if (entry.room && entry.clients.empty() && entry.room->idle()) {
        // `visited` moves at each join and leave, so with no clients the time runs from the last
        // one's going. The entry stays after the close, and the next join opens the room again.
        if (now - entry.visited > std::chrono::seconds(config_.idle_seconds)) {
          close(entry);
          release(entry.id);
        } else {
          entry.room->rest();  // its log's file, until the next answer
        }
      }
      ++it;
    }
    sweep();
  });
}

// Lets a client in or tells it why not: admitted() gets nullopt or the reason. The watchers are
// counted first, so one too many can't cause a room to open; people with seats aren't counted. A
// folder's room opens here and now, while a closed room of a shared store puts the client on a
// waiting list.
void Rooms::join(RoomEntry& entry,
                 const std::shared_ptr<WebsocketSession>& session) {
  const int seat = session->seat();
  if (seat == 0 && std::count_if(entry.clients.begin(), entry.clients.end(),
                                 [](const WebsocketSession* other) {
                                   return other->seat() == 0;
                                 }) >= config_.max_watchers) {
    session->admitted("too many watchers");
    return;
  }
  entry.visited = Clock::now();
  if (!entry.room && store_->shared()) {
    auto& waiting = opening_[entry.id];
    waiting.push_back(session);
    // Only the first to wait starts the taking. Those who come meanwhile are let in by the same
    // result.
    if (waiting.size() == 1) {
      take_and_open(entry.id);
    }
    return;
  }
  if (bool unreachable = false; !open(entry, &unreachable)) {
    release(entry.id);
    session->admitted(unreachable ? ROOM_MOVING : SERVER_FULL);
    return;
  }
  admit(entry, *session);
  session->admitted(std::nullopt);
}

// Works in two halves. On the pool it takes the hold, then the log and the chat, so that slow
// reads don't stop the other rooms; on io_ it opens the room and answers all who waited. The hold
// comes first, because until then another server may still be adding to the record.
void Rooms::take_and_open(const std::string& id) {
  struct Taken {
    bool held = false;
    std::unique_ptr<RoomLog> log;
    std::optional<std::string> chat;
  };
  store_work(id, [this, store = store_, id] {
    // Shared, since std::function needs a closure it can copy and the log in here is a unique_ptr.
    auto taken = std::make_shared<Taken>();
    taken->held = store->take(id);
    if (taken->held) {
      try {
        taken->log = store->log(id);
      } catch (const std::exception& error) {
        std::fprintf(stderr, "novaroute-server: room %s not opened: %s\n",
                     id.c_str(), error.what());
      }
      try {
        taken->chat = store->read_chat(id);
      } catch (const std::exception& error) {
        std::fprintf(stderr, "novaroute-server: room %s: chat not read: %s\n",
                     id.c_str(), error.what());
      }
    }
    return std::function<void()>([this, id, taken] {
      std::vector<std::shared_ptr<WebsocketSession>> waiting;
      if (const auto found = opening_.find(id); found != opening_.end()) {
        // Emptied before anyone is answered, so that a client who joins later starts a new taking.
        waiting = std::move(found->second);
        opening_.erase(found);
      }
      RoomEntry* entry = find(id);
      std::optional<std::string_view> refused;
      // The entry may have been erased while the pool worked, and the hold may have been refused;
      // both are settled before the room is touched. A missing log means that the store failed, so
      // the client hears that the room is moving.
      if (!taken->held) {
        refused = ROOM_MOVING;
      } else if (entry == nullptr) {
        refused = "no such room";
      } else if (!entry->room) {
        bool unreachable = !taken->log;
        if (unreachable || !open(*entry, &unreachable, std::move(taken->log))) {
          refused = unreachable ? ROOM_MOVING : SERVER_FULL;
        } else if (!entry->chat.loaded) {
          // Unread, the room goes on without its earlier lines, as at
          // a folder's.
          entry->chat.loaded = true;
          try {
            if (taken->chat) {
              read_chat_file(*taken->chat, entry->chat);
            }
          } catch (const std::exception& error) {
            std::fprintf(stderr,
                         "novaroute-server: room %s: chat not read: %s\n",
                         id.c_str(), error.what());
          }
        }
      }
      // A hold without an open game would keep other servers from the room for nothing.
      if (taken->held && (entry == nullptr || !entry->room)) {
        release(id);
      }
      for (const auto& session : waiting) {
        // A client that left while waiting must not enter the room's set, which holds bare
        // pointers; until now the waiting list kept it alive.
        if (session->closing()) {
          continue;
        }
        if (!refused) {
          admit(*entry, *session);
        }
        session->admitted(refused);
      }
    });
  });
}

// Brings one client up to the room's present state, then tells everyone the status. The room
// should be open, or be known to have failed, before this is called.
void Rooms::admit(RoomEntry& entry, WebsocketSession& session) {
  const int seat = session.seat();
  const auto same_seat = [seat](const WebsocketSession* other) {
    return other->seat() == seat;
  };
  if (seat > 0 && !entry.joined && !store_->shared()) {
    // Kept beside the room file, so that a room played in never expires.
    entry.joined = true;
    const std::string marker = (folder_of(config_, entry) / "joined").string();
    // Only the file's existence counts, and load() looks for it. If it can't be made, play goes on
    // and the visit is forgotten at a restart.
    const int fd = ::open(marker.c_str(),
                          O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      ::close(fd);
    }
  }
  if (seat > 0) {
    // The seat's newest link is the one its player has in front of them.
    for (WebsocketSession* old : listed(entry.clients)) {
      if (same_seat(old)) {
        old->refuse("this seat was opened elsewhere",
                    boost::beast::websocket::close_code::policy_error);
      }
    }
  }
  entry.clients.insert(&session);
  // The whole frame has to come first: what flush() sends later holds only the changes from
  // `sent`, and this client has nothing yet to apply them to.
  if (entry.sent) {
    session.send(encode_frame(*entry.sent, nullptr));
  }
  if (!entry.names.empty()) {
    session.send(encode_names(entry.names));
  }
  if (!entry.story.empty()) {
    session.send(encode_story(entry.story));
  }
  if (entry.move) {
    session.send(encode_move(*entry.move));
  }
  load_chat(entry);
  session.send(encode_chat_open(entry.chat.open));
  for (const ChatLine& line : entry.chat.lines) {
    session.send(encode_chat(line));
  }
  if (entry.room) {
    session.send(encode_answers(entry.room->answers()));
  }
  if (entry.room) {
    if (const std::string notice = entry.room->notice(); !notice.empty()) {
      session.send(encode_notice(notice));
    }
  }
  entry.away = -1;  // everyone hears the seat come back
  tell_status(entry);
}

// The client is out of the set before the status is worked out, so its seat counts as away from
// this moment. Its chat rate goes too, because that is keyed by the session's address, which a
// later session may get.
void Rooms::leave(RoomEntry& entry, WebsocketSession& session) {
  entry.visited = Clock::now();
  entry.clients.erase(&session);
  entry.chat.rates.erase(&session);
  tell_status(entry);
}

void Rooms::load_chat(RoomEntry& entry) {
  if (entry.chat.loaded) {
    return;
  }
  // Set before the read, so that a failure is logged once and not tried again at each line. A room
  // opened by take_and_open() has it set already, with what the pool read.
  entry.chat.loaded = true;
  try {
    read_chat_file(store_->read_chat(entry.id), entry.chat);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "novaroute-server: room %s: chat not read: %s\n",
                 entry.id.c_str(), error.what());
  }
}

void Rooms::keep_chat(const RoomEntry& entry, std::string line) {
  // The strand runs one append at a time in the order posted, though the disk pool may have
  // several threads. Without it two lines could change places in the file.
  asio::post(
      chat_disk_, [store = store_, id = entry.id, line = std::move(line)] {
        try {
          store->append_chat(id, line);
        } catch (const std::exception& error) {
          // The talk goes on; only its copy for later visits lacks the line.
          std::fprintf(stderr, "novaroute-server: room %s: chat not kept: %s\n",
                       id.c_str(), error.what());
        }
      });
}

void Rooms::tell_all(RoomEntry& entry, Bytes message) {
  // Encoded once and shared, so that many watchers don't mean as many copies.
  auto shared = std::make_shared<const Bytes>(std::move(message));
  for (WebsocketSession* client : listed(entry.clients)) {
    client->send(shared);
  }
}

// Checks one line of chat and passes it to everyone, the sender included. A refusal goes to the
// sender alone, as a line from the server, and isn't kept. A line that is empty once cleaned is
// dropped in silence, before it can count against the sender's rate.
void Rooms::say(RoomEntry& entry,
                WebsocketSession& session,
                std::string_view text) {
  const auto tell_sender = [&session](std::string words) {
    session.send(encode_chat({SERVER_SPEAKER, "", std::move(words)}));
  };
  load_chat(entry);
  if (!entry.chat.open) {
    tell_sender("The host has turned the chat off.");
    return;
  }
  ChatLine line;
  line.text = clean_chat(text);
  if (line.text.empty()) {
    return;
  }
  int wait = 0;
  if (!entry.chat.rates[&session].take(Clock::now(), &wait)) {
    tell_sender("Too many lines: wait " + std::to_string(wait) +
                " s and say it again.");
    return;
  }
  line.seat = session.seat();
  const auto seat = static_cast<std::size_t>(line.seat);
  // A seat without a name yet speaks as "seat 2". The order of the tests matters: seat 0 is ruled
  // out and the bound checked before `seat - 1` is used as an index.
  line.name = line.seat == 0 ? "watcher"
              : seat <= entry.names.size() && !entry.names[seat - 1].empty()
                  ? entry.names[seat - 1]
                  : "seat " + std::to_string(line.seat);
  keep_chat(entry, chat_file_line(line));
  tell_all(entry, encode_chat(line));
  // Last, as it moves the line that the file and the clients have just been given.
  entry.chat.add(std::move(line));
}

// Hands an absent person's seat to a computer at the host's request. The lambda returns the first
// reason against it, or an empty string once the room has made the change. Its order matters: the
// seat is held to the room's players before it picks a bit or an absence time. Only a refusal is
// sent from here; a change of hands reaches the clients through flush().
void Rooms::give(RoomEntry& entry,
                 WebsocketSession& session,
                 int seat,
                 strategy::Level level) {
  const auto why = [&]() -> std::string {
    const std::string named = "seat " + std::to_string(seat);
    if (session.seat() != 1) {
      return "only the host, at seat 1, gives a seat to a computer";
    }
    if (seat == 1) {
      return "the host's own seat is never given";
    }
    if (seat > entry.settings.players) {
      return "this room has no " + named + " to give";
    }
    if (seat > entry.settings.humans()) {
      return "a computer plays " + named + " already";
    }
    if (!entry.room || entry.ended) {
      return "the game is not being played";
    }
    // Bit `seat - 1` stands for the seat, so seat 3 is 4.
    if ((entry.absent & (1 << (seat - 1))) == 0) {
      return named + " is not away";
    }
    const auto away = std::chrono::duration_cast<std::chrono::seconds>(
        Clock::now() - entry.absent_since[static_cast<std::size_t>(seat)]);
    if (away.count() < config_.give_after_seconds) {
      return named + " has been away for less than " +
             std::to_string(config_.give_after_seconds) + " s";
    }
    // The one step that changes anything, so it stays behind all the other checks.
    if (!entry.room->give(seat, level)) {
      return "a computer plays " + named + " already";
    }
    return "";
  }();
  if (!why.empty()) {
    session.send(encode_give_refused(why));
  }
}

void Rooms::switch_chat(RoomEntry& entry, WebsocketSession& session, bool on) {
  // Loaded before the comparison, because the kept chat may hold an earlier switch.
  load_chat(entry);
  // Switching to the state it is in does nothing, so neither the file nor the clients get repeats.
  if (session.seat() != 1 || entry.chat.open == on) {
    return;
  }
  entry.chat.open = on;
  keep_chat(entry, chat_file_switch(on));
  tell_all(entry, encode_chat_open(on));
}

// Passes keys on at no more than the set rate for a seat, counted over all its clients. Keys over
// the rate are dropped, not kept for later, and the seat hears a beep.
void Rooms::type(RoomEntry& entry,
                 int seat,
                 std::span<const console::Key> keys) {
  if (!entry.room) {
    return;
  }
  auto& bucket = entry.buckets[static_cast<std::size_t>(seat)];
  const auto now = Clock::now();
  const double rate = config_.keys_per_second;
  // The bucket fills with time up to one second's worth and keeps fractions. At 20 keys a second
  // an empty one holds 2.6 after 0.13 s: of five keys the first two pass, three are dropped and
  // 0.6 stays.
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
  // The keys over the rate ring as a refused key does, but a flood rings
  // once a second, not at every key.
  if (allowed < keys.size() && now - bucket.rang >= std::chrono::seconds(1)) {
    bucket.rang = now;
    for (WebsocketSession* client : listed(entry.clients)) {
      if (client->seat() == seat) {
        client->send(encode_tag(Tag::BEEP));
      }
    }
  }
}

// Takes keys that were meant for the room as it stood at `answers`. If the room has gone from 7
// answers to 8, or shows a notice, they would land on another question, so all are refused
// together and the client is told how many.
void Rooms::type_late(RoomEntry& entry,
                      WebsocketSession& session,
                      std::uint32_t answers,
                      std::span<const console::Key> keys) {
  if (entry.room && entry.room->answers() == answers &&
      entry.room->notice().empty()) {
    type(entry, session.seat(), keys);
    return;
  }
  session.send(encode_late_refused(keys.size()));
}

// Maps each code's digest to its room and seat for find_code(). Index 0 is seat 1, as codes are
// given to people's seats in order.
void Rooms::index_codes(const RoomEntry& entry) {
  const std::lock_guard lock(shared_.codes_mutex);
  for (std::size_t k = 0; k < entry.codes.size(); ++k) {
    shared_.codes[entry.codes[k]] = {entry.id, static_cast<int>(k) + 1};
  }
}

// Finds the seat a typed code opens, first in the index of this server's rooms, then in a shared
// store. An address that must wait is turned away before the code is looked at, so it can't learn
// whether it was right. Text that isn't a code counts as a wrong guess too; a store that fails
// doesn't.
std::variant<CodeSeat, Refusal> Rooms::find_code(std::string_view typed,
                                                 std::string_view address) {
  const auto now = Clock::now();
  // code_wait() locks codes_mutex itself, so it has to be called before the lock is held here.
  if (const int wait = code_wait(address); wait > 0) {
    return Refusal{
        429,
        "too many wrong codes, try again in " + std::to_string(wait) + " s",
        wait};
  }
  const auto code = typed_code(typed);
  const std::string digest = code ? digest_hex(*code) : std::string();
  if (code) {
    // Held for the index alone and let go before the store is asked, which may take long.
    const std::lock_guard lock(shared_.codes_mutex);
    if (const auto found = shared_.codes.find(digest);
        found != shared_.codes.end()) {
      return found->second;
    }
  }
  // A room another server of a shared store made.
  if (code && store_->shared()) {
    try {
      if (const auto id = store_->find_code(digest)) {
        if (const auto meta = store_->find(*id)) {
          // The store gives only the room, so the seat comes from the digest's place in its list.
          // If it isn't there, the code counts as wrong.
          for (std::size_t k = 0; k < meta->codes.size(); ++k) {
            if (meta->codes[k] == digest) {
              return CodeSeat{*id, static_cast<int>(k) + 1};
            }
          }
        }
      }
    } catch (const std::exception& error) {
      std::fprintf(stderr, "novaroute-server: a code not looked up: %s\n",
                   error.what());
      return Refusal{503, std::string(SERVER_FULL), 10};
    }
  }
  const std::lock_guard lock(shared_.codes_mutex);
  shared_.guesses.wrong(address, now);
  return Refusal{404, "no room has this code", 0};
}

int Rooms::code_wait(std::string_view address) {
  const std::lock_guard lock(shared_.codes_mutex);
  return shared_.guesses.wait(address, Clock::now());
}

// Adds to the same count that find_code() and record_of() use, so guesses in one place slow the
// others.
void Rooms::wrong_code(std::string_view address) {
  const std::lock_guard lock(shared_.codes_mutex);
  shared_.guesses.wrong(address, Clock::now());
}

// Gives the room's record to someone whose token fits the seat. A refusal calls `then` at once
// with codes_mutex held, so `then` must not lock it; otherwise it is called later from io_. The
// entry isn't used after this returns: the job has its own copy of the ID.
void Rooms::record_of(const RoomEntry& entry,
                      int seat,
                      const std::string& token,
                      std::string_view address,
                      std::function<void(const Record&)> then) {
  {
    const auto now = Clock::now();
    const std::lock_guard lock(shared_.codes_mutex);
    int wait = shared_.guesses.wait(address, now);
    if (wait == 0) {
      wait = shared_.downloads.wait(address, now);
    }
    if (wait > 0) {
      then(Refusal{
          429, "too many tries, try again in " + std::to_string(wait) + " s",
          wait});
      return;
    }
    if (!entry.token_fits(seat, token)) {
      shared_.guesses.wrong(address, now);
      then(Refusal{403, std::string(WRONG_TOKEN), 0});
      return;
    }
    // The token was right; here `wrong` only counts the download, so that repeated ones have to
    // wait.
    shared_.downloads.wrong(address, now);
  }
  store_work(entry.id, [store = store_, id = entry.id,
                        then = std::move(then)]() mutable {
    auto record = std::make_shared<Record>();
    try {
      // "abc\nde" is cut to "abc\n". With no newline at all rfind gives npos, and npos + 1 is 0,
      // so the text comes out empty.
      std::string text = store->log(id)->read().value_or(std::string());
      // An answer being appended meanwhile may show half its line.
      text.erase(text.rfind('\n') + 1);
      *record = std::move(text);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "novaroute-server: room %s: record not read: %s\n",
                   id.c_str(), error.what());
      *record =
          Refusal{503, "the room's record cannot be read now, try later", 10};
    }
    return std::function<void()>(
        [record, then = std::move(then)] { then(*record); });
  });
}

// Sends on what the game has put out since the last call. The room must be open, which the posted
// call checks. Several may be posted close together; one that finds nothing new sends no frame,
// and tell_status() stays silent when nothing has changed.
void Rooms::flush(RoomEntry& room_entry) {
  RoomEntry* entry = &room_entry;
  RoomOutput output = entry->room->take_output();
  if (output.frame) {
    const FrameState& now = entry->room->screen();
    // One message fits all clients, because each has been given `sent`, from admit() or from here.
    // It must then be moved on to this frame, or the next changes would be worked out from the
    // wrong one.
    auto message =
        std::make_shared<const Bytes>(encode_frame(now, entry->sent.get()));
    if (entry->sent) {
      *entry->sent = now;
    } else {
      entry->sent = std::make_unique<FrameState>(now);
    }
    for (WebsocketSession* client : listed(entry->clients)) {
      client->send(message);
    }
  }
  if (output.names) {
    entry->names = std::move(*output.names);
    tell_all(*entry, encode_names(entry->names));
  }
  if (output.story) {
    entry->story = std::move(*output.story);
    tell_all(*entry, encode_story(entry->story));
  }
  if (output.move) {
    entry->move = output.move;
    tell_all(*entry, encode_move(*entry->move));
  }
  if (output.notice) {
    auto notice = std::make_shared<const Bytes>(encode_notice(*output.notice));
    for (WebsocketSession* client : listed(entry->clients)) {
      client->send(notice);
    }
  }
  // A beep is for the seat whose key rang it, not for everyone's terminal.
  for (const int seat : output.beeps) {
    for (WebsocketSession* client : listed(entry->clients)) {
      if (client->seat() == seat && seat > 0) {
        client->send(encode_tag(Tag::BEEP));
      }
    }
  }
  for (const auto& [seat, turn] : output.refused) {
    for (WebsocketSession* client : listed(entry->clients)) {
      if (client->seat() == seat) {
        client->send(encode_refused(turn));
      }
    }
  }
  // Sent when the count moves, since clients give it back with late keys and type_late() compares
  // it.
  if (const std::uint32_t answers = entry->room->answers();
      answers != entry->answers) {
    entry->answers = answers;
    auto message = std::make_shared<const Bytes>(encode_answers(answers));
    for (WebsocketSession* client : listed(entry->clients)) {
      client->send(message);
    }
  }
  if (output.hands) {
    entry->computers = -1;  // everyone hears who plays the seat now
  }
  if (output.turn != entry->turn || output.ended != entry->ended) {
    entry->turn = output.turn;
    entry->ended = output.ended;
    entry->away = -1;
  }
  tell_status(*entry);
}

// Gives up a room whose hold was lost or is asked for. One that isn't open has nothing to stop, so
// its hold is simply let go.
void Rooms::lose(const std::string& id) {
  const auto found = rooms_.find(id);
  if (found == rooms_.end() || !found->second.room) {
    // One being taken lets go once it is open, if it is still wanted.
    if (!opening_.contains(id)) {
      release(id);
    }
    return;
  }
  RoomEntry& entry = found->second;
  std::fprintf(stderr,
               "novaroute-server: room %s: another server plays it now; "
               "its clients are sent there\n",
               id.c_str());
  // The game ends before the hold is released, so that this server adds nothing to a record
  // another may already be playing from.
  close(entry);
  // Its chat goes on where the room has gone: read again if it comes back.
  entry.chat = ChatRoom();
  for (WebsocketSession* client : listed(entry.clients)) {
    client->send_away();
  }
  release(id);
}

// Works out who is away and which seats computers play, and tells the clients if either has
// changed. Bit `seat - 1` stands for a seat: with three people and seats 1 and 3 here, `away` is 2
// and the room is told that 5 are present.
void Rooms::tell_status(RoomEntry& entry) {
  int away = 0;
  const auto now = Clock::now();
  for (int seat = 1; seat <= entry.settings.humans(); ++seat) {
    const bool present = std::any_of(
        entry.clients.begin(), entry.clients.end(),
        [seat](const WebsocketSession* s) { return s->seat() == seat; });
    const int bit = 1 << (seat - 1);
    away |= present ? 0 : bit;
    // Noted only when the seat goes from present to absent. This runs after each frame too, and
    // setting the time again would keep give() from ever seeing a long absence.
    if (!present && (entry.absent & bit) == 0) {
      entry.absent_since[static_cast<std::size_t>(seat)] = now;
    }
    entry.absent = present ? entry.absent & ~bit : entry.absent | bit;
  }
  int computers = 0;
  if (entry.room) {
    // A seat's person who opens their link takes the seat back.
    entry.room->seats_present(~away & ((1 << entry.settings.humans()) - 1));
    computers = entry.room->computer_seats();
  } else {
    // A closed room can't say who plays, so the computers are taken to have the last seats: with 4
    // players and 3 people, seat 4, which is 8.
    for (int seat = entry.settings.humans() + 1; seat <= entry.settings.players;
         ++seat) {
      computers |= 1 << (seat - 1);
    }
  }
  // Callers that need a message in any case first set `away` or `computers` to -1, which no set of
  // seats equals.
  if (away == entry.away && computers == entry.computers) {
    return;
  }
  entry.away = away;
  entry.computers = computers;
  Status status;
  status.players = entry.settings.players;
  status.turn = entry.turn;
  status.away = away;
  status.computers = computers;
  status.ended = entry.ended;
  for (WebsocketSession* client : listed(entry.clients)) {
    // Each client is told its own seat, so this message is encoded anew for each and not shared.
    status.seat = client->seat();
    client->send(encode_status(status));
  }
}

}  // namespace server
