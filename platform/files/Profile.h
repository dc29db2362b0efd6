// Settings ("profile") files: sections in square brackets followed by key=value lines.
//
// `path` is a full path, or a bare file name that is looked for in SettingsDirectory().
// Section and key names match without regard to case. A missing file, section or key gives
// the default; an empty value is not missing. A write replaces the key's line in place, or
// appends the key to its section, creating the file and the section as needed, and keeps
// every other byte of the file. Writes are immediate and atomic (a temporary file renamed over
// the old one); through a symbolic link they replace the file the link points to.
//
// A write never creates a folder, except the settings directory itself for a bare name: a
// write into a folder that does not exist fails quietly. A file that exists but cannot be read
// (no permission, a folder, a failing disk) reads as missing and is never written: writes to
// it fail and leave it as it is. That is said on standard error once per file, with the path
// and what to do. Safe to call from one thread at a time.
#pragma once

#include <cstddef>
#include <string>

#include "platform/Export.h"

namespace sv {

// The value, cut to at most `maxChars` characters.
SV_PLATFORM_API std::string ReadProfileString(const std::string& path, const std::string& section,
                                              const std::string& key,
                                              const std::string& defaultValue,
                                              size_t maxChars = 1023);

// The value read as a decimal integer: optional blanks, an optional sign and leading digits;
// a value that does not start with a number reads as 0. Missing key: `defaultValue`.
SV_PLATFORM_API int ReadProfileInt(const std::string& path, const std::string& section,
                                   const std::string& key, int defaultValue);

// Returns false when the file cannot be read or written, or its folder does not exist (the old
// file is then unchanged).
SV_PLATFORM_API bool WriteProfileString(const std::string& path, const std::string& section,
                                        const std::string& key, const std::string& value);

}  // namespace sv
