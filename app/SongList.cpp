/*
 * Converts between the stored song list and its paths: splitting scans the value left to right and
 * skips blanks, and joining puts only paths that contain a blank in quotes.
 */
#include "app/SongList.h"

namespace sv {

std::vector<std::string> SplitFileList(const std::string& value, size_t maxSongs) {
    std::vector<std::string> paths;
    size_t i = 0;
    while (i < value.size() && paths.size() < maxSongs) {
        if (value[i] == ' ') {
            ++i;
            continue;
        }
        size_t end;
        // A quoted piece ends at the next quote, or at the end of the value when no quote follows,
        // so `a "b c" d` gives a, b c and d.
        if (value[i] == '"') {
            end = value.find('"', i + 1);
            if (end == std::string::npos) {
                end = value.size();
            }
            paths.push_back(value.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        end = value.find(' ', i);
        if (end == std::string::npos) {
            end = value.size();
        }
        paths.push_back(value.substr(i, end - i));
        i = end;
    }
    return paths;
}

std::string JoinFileList(const std::vector<std::string>& paths) {
    std::string value;
    for (const std::string& path : paths) {
        if (!value.empty()) {
            value += ' ';
        }
        value += path.find(' ') != std::string::npos ? '"' + path + '"' : path;
    }
    return value;
}

}  // namespace sv
