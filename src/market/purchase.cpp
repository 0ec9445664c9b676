#include "market/purchase.hpp"

namespace market {

// Placeholder until the real operation lands.
void share_purchase(game::Game&) {}

}  // namespace market
