// Plug-in loading: load by path, look up exports by name without regard to case, unload.
#pragma once

#include <string>

#include "platform/Export.h"
#include "platform/Types.h"

namespace sv {

// Loads the shared object in the file `path` (the loader's search path is not used); 0 when it
// cannot be loaded (LastLibraryError tells why). A file that is not a complete ELF object (its
// header, program headers or segments reach past the end of the file, as in a cut download)
// is refused before the loader maps it: mapping it would end the process with SIGBUS.
SV_PLATFORM_API LibraryHandle LoadLibraryFile(const std::string& path);

// The address of an export, or nullptr. Plug-ins export upper-case names, so the name is
// upper-cased before the lookup: "Image_Number" finds IMAGE_NUMBER.
SV_PLATFORM_API void* FindExport(LibraryHandle library, const std::string& name);

// Returns false for an unknown handle.
SV_PLATFORM_API bool UnloadLibrary(LibraryHandle library);

// The loader's message for the last failed LoadLibraryFile.
SV_PLATFORM_API std::string LastLibraryError();

}  // namespace sv
