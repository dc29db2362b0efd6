// Symbol visibility for the deliverables. Everything is built with hidden visibility; only
// what carries one of these macros leaves its shared object.
#pragma once

// The platform layer's C++ API, exported by libsv_platform.so.
#define SV_PLATFORM_API __attribute__((visibility("default")))

// A C entry point of the player library or of an image plug-in (upper-case names, found with
// dlsym or linked directly).
#define SV_EXPORT extern "C" __attribute__((visibility("default")))
