#include "market/announcement.hpp"

namespace market {

// Placeholder until the real operation lands.
void show_announcement(game::Game&) {}

}  // namespace market
