#include "market/split.hpp"

namespace market {

// Placeholder until the real operation lands.
void split_stock(game::Game&, int) {}

}  // namespace market
