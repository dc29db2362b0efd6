// The C exports of an image plug-in (SV_IMG1.so, SV_IMG2.so). The host finds them with
// FindExport, which upper-cases the requested name ("Image_Number" finds IMAGE_NUMBER).
// Texts returned are owned by the plug-in and stay valid while it is loaded. All exports run
// on the host's user-interface thread.
//
// Besides these, every generator with prefix P exports nine entry points, every argument a
// signed 16-bit value:
//   void    P##INIT()
//   void    P##ASSIGNCOLORS(int16_t selector)         0 = all channels, 1..16 = one
//   void    P##DISPLAYSIZE(int16_t width, int16_t height, int16_t dc)
//   int16_t P##KEY(int16_t argument)                  1 when the key code is handled
//   void    P##IDLE(int16_t dc)
//   void    P##NOTEON(int16_t dc, int16_t channel, int16_t note, int16_t velocity)
//   void    P##NOTEOFF(int16_t dc, int16_t channel, int16_t note)
//   void    P##ALLNOTESOFF(int16_t dc)
//   void    P##DEINIT()
#pragma once

#include <cstdint>

#include "platform/Export.h"
#include "platform/Types.h"

// The number of generators of this plug-in (8 in SV_IMG1, 5 in SV_IMG2).
SV_EXPORT int16_t IMAGE_NUMBER();
// The display name / entry-point prefix of generator n (1-based); nullptr outside 1..count.
SV_EXPORT const char* IMAGE_DESCRIPTION(int16_t n);
SV_EXPORT const char* IMAGE_PREFIX(int16_t n);
// 1 for every n: every generator has parameters.
SV_EXPORT int16_t IMAGE_CANCONFIG(int16_t n);
// Runs generator n's parameter dialog modally over `owner`; nothing for n outside 1..count.
// `channelMask` bit k set shows channel k+1's row; `channelNames` points to 16 names, entry k
// naming channel k+1 (a null table or entry shows an empty name). The names are only read
// while the dialog runs.
SV_EXPORT void IMAGE_CONFIG(sv::WindowHandle owner, int16_t n, uint16_t channelMask,
                            const char* const* channelNames);
// The parameter dialog's procedure (see imagelib/ParamDialog.h).
SV_EXPORT intptr_t SBCFGDIALOG(sv::WindowHandle dialog, uint32_t message, uintptr_t wParam,
                               intptr_t lParam);
// While `fixed` is non-zero, every generator's Init seeds the plug-in's random numbers with
// `seed`, so a show repeats exactly (the offline render); `fixed` 0 lets them follow the
// current time again, as they do until this is called.
SV_EXPORT void IMAGE_SETSEED(uint32_t seed, int16_t fixed);
// Reads and writes colours and parameters in `path` instead of the install directory's
// "image.ini" (nullptr or "" goes back to it), so the offline render can apply a song's own
// settings without touching the user's file.
SV_EXPORT void IMAGE_SETSETTINGSFILE(const char* path);

namespace sv {
using ImageNumberFunction = int16_t (*)();
using ImageTextFunction = const char* (*)(int16_t);
using ImageCanConfigFunction = int16_t (*)(int16_t);
using ImageConfigFunction = void (*)(WindowHandle, int16_t, uint16_t, const char* const*);
using ImageSetSeedFunction = void (*)(uint32_t, int16_t);
using ImageSetSettingsFileFunction = void (*)(const char*);
}  // namespace sv
