#include "mergers/settle.hpp"

namespace mergers {

// Placeholder until the real operation lands.
void settle_merger(game::Game&, int, int) {}

}  // namespace mergers
