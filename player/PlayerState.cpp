#include "player/PlayerState.h"

#include <type_traits>

namespace sv {

// Nothing to destroy at exit: a timer callback may still run while the process exits.
static_assert(std::is_trivially_destructible_v<PlayerState>);

PlayerState& Player() {
    static constinit PlayerState state;
    return state;
}

}  // namespace sv
