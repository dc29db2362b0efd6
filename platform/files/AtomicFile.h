// Whole-file writes that a crash or a concurrent reader never sees half done.
#pragma once

#include <string>

#include "platform/Export.h"

namespace sv {

// Replaces the file at `path` with `content`: the bytes go to a temporary file beside it,
// which is flushed to disk and renamed over the target. An existing target keeps its
// permission bits; a new one gets 0644. The target's directory must exist. Returns false,
// and leaves any existing target unchanged, when the temporary file cannot be created,
// written or renamed (e.g. in a read-only folder).
SV_PLATFORM_API bool WriteFileAtomically(const std::string& path, const std::string& content);

}  // namespace sv
