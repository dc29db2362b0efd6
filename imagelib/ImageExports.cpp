#include "imagelib/ImageExports.h"
#include "imagelib/ImageLibrary.h"

#include "imagelib/GeneratorTable.h"
#include "imagelib/ImageRandom.h"
#include "imagelib/ParamDialog.h"

SV_EXPORT int16_t IMAGE_NUMBER() {
    return sv::LibraryGenerators().count;
}

SV_EXPORT const char* IMAGE_DESCRIPTION(int16_t n) {
    const sv::GeneratorInfo* generator = sv::FindGenerator(n);
    return generator != nullptr ? generator->displayName : nullptr;
}

SV_EXPORT const char* IMAGE_PREFIX(int16_t n) {
    const sv::GeneratorInfo* generator = sv::FindGenerator(n);
    return generator != nullptr ? generator->prefix : nullptr;
}

SV_EXPORT int16_t IMAGE_CANCONFIG(int16_t) {
    return 1;
}

SV_EXPORT void IMAGE_CONFIG(sv::WindowHandle owner, int16_t n, uint16_t channelMask,
                            const char* const* channelNames) {
    sv::ConfigureGenerator(owner, n, channelMask, channelNames);
}

SV_EXPORT void IMAGE_SETSETTINGSFILE(const char* path) {
    sv::UseImageSettingsFile(path != nullptr ? path : "");
}

SV_EXPORT void IMAGE_SETSEED(uint32_t seed, int16_t fixed) {
    sv::FixImageSeed(fixed != 0 ? std::optional<uint32_t>(seed) : std::nullopt);
}
