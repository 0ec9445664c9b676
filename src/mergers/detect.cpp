#include "mergers/detect.hpp"

namespace mergers {

// Placeholder until the real operation lands.
void detect_merger(game::Game&) {}

}  // namespace mergers
