// Rain's state that is not a parameter, for tests: the 16 erase toggles (1 = a drop moves
// and is erased when its note ends, 0 = it leaves a trail and stays), its drops and its 16
// brushes (entry i in ChannelColors() entry i; 0 before Init and after DeInit). Its entry
// points are the RAIN_* exports.
#pragma once

#include <array>
#include <cstdint>

#include "generators2/Raindrop.h"
#include "platform/Types.h"

namespace sv {

int16_t* RainEraseToggles();
RaindropTable& RainDrops();
const std::array<GdiHandle, 16>& RainBrushes();

}  // namespace sv
