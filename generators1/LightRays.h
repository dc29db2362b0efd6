// "Light Rays" (prefix "Rays_"): its nine entry points, and for tests the state that is not a
// parameter. The per-channel parameters live in SettingsOf(kLightRays): values[0] is "sweep",
// values[1] "rays".
#pragma once

#include <cstdint>

#include "platform/Export.h"
#include "platform/Types.h"

SV_EXPORT void RAYS_INIT();
SV_EXPORT void RAYS_ASSIGNCOLORS(int16_t selector);
SV_EXPORT void RAYS_DISPLAYSIZE(int16_t width, int16_t height, int16_t dc);
SV_EXPORT int16_t RAYS_KEY(int16_t argument);
SV_EXPORT void RAYS_IDLE(int16_t dc);
SV_EXPORT void RAYS_NOTEON(int16_t dc, int16_t channel, int16_t note, int16_t velocity);
SV_EXPORT void RAYS_NOTEOFF(int16_t dc, int16_t channel, int16_t note);
SV_EXPORT void RAYS_ALLNOTESOFF(int16_t dc);
SV_EXPORT void RAYS_DEINIT();

namespace sv {

// 16 erase toggles (1 = a fan is erased when its note ends and before each sweep step).
int16_t* RaysEraseToggles();
// The 16 one-pixel pens (entry i in ChannelColors() entry i); 0 before the first DisplaySize
// with a device context and after DeInit.
const GdiHandle* RaysPens();

}  // namespace sv
