// The song list as the "file" setting stores it: paths separated by blanks, a path that
// contains a blank written in double quotes.
#pragma once

#include <string>
#include <vector>

namespace sv {

// Splits a "file" value; a quoted piece is taken whole without its quotes. At most
// `maxSongs` paths are returned.
std::vector<std::string> SplitFileList(const std::string& value, size_t maxSongs);
// The "file" value for these paths.
std::string JoinFileList(const std::vector<std::string>& paths);

}  // namespace sv
