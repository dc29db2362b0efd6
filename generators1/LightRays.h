// "Light Rays" (prefix "Rays_"): its nine entry points, and for tests the state that is not a
// parameter. The per-channel parameters live in SettingsOf(kLightRays): values[0] is "sweep",
// values[1] "rays".
#pragma once

#include <cstdint>

#include "imagelib/GeneratorExports.h"
#include "platform/Types.h"

SV_DECLARE_GENERATOR_EXPORTS(RAYS_);

namespace sv {

// 16 erase toggles (1 = a fan is erased when its note ends and before each sweep step).
int16_t* RaysEraseToggles();
// The 16 one-pixel pens (entry i in ChannelColors() entry i); 0 before the first DisplaySize
// with a device context and after DeInit.
const GdiHandle* RaysPens();

}  // namespace sv
