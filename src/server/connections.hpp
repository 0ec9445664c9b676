#pragma once

#include <atomic>
#include <optional>
#include <utility>

namespace server {

// The open connections, against their cap. A session holds a ticket for
// as long as its socket is open, on whichever thread it runs.
class Connections {
 public:
  class Ticket {
   public:
    explicit Ticket(Connections& count) : count_(&count) { ++count.open_; }
    Ticket(Ticket&& other) noexcept
        : count_(std::exchange(other.count_, nullptr)) {}
    Ticket& operator=(Ticket&&) = delete;
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;
    ~Ticket() {
      if (count_ != nullptr) {
        --count_->open_;
      }
    }

   private:
    Connections* count_;
  };

  explicit Connections(int limit) : limit_(limit) {}

  // nullopt when the cap is reached.
  std::optional<Ticket> take() {
    if (open_ >= limit_) {
      return std::nullopt;
    }
    return std::optional<Ticket>(std::in_place, *this);
  }
  int open() const { return open_; }

 private:
  int limit_;
  std::atomic<int> open_{0};
};

}  // namespace server
