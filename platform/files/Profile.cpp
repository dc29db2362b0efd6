#include "platform/files/Profile.h"
#include "platform/files/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "platform/files/Paths.h"

namespace sv {
namespace {

// One line of a settings file as it stands in the file: its text without the line break, and
// where it starts and ends (line break included) so a write can replace exactly that line.
struct Line {
    std::string text;
    size_t begin = 0;
    size_t end = 0;
};

// What reading a settings file found. A file that is not there reads as empty; one that is
// there but cannot be read must never be taken for empty, or the next write would replace it
// with a file that holds only the key written.
struct FileContent {
    enum class State { Read, Missing, Unreadable };
    State state = State::Missing;
    std::string text;
    int error = 0;  // errno of the failure, for State::Unreadable
};

FileContent ReadWholeFile(const std::string& path) {
    FileContent result;
    if (path.empty()) {
        return result;
    }
    // O_NONBLOCK: a pipe planted in a settings file's place must not hang the program.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        result.error = errno;
        // A missing file, or a missing folder on its way, is simply not there yet.
        const bool missing = errno == ENOENT || errno == ENOTDIR;
        result.state = missing ? FileContent::State::Missing : FileContent::State::Unreadable;
        return result;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        result.error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        result.state = FileContent::State::Unreadable;
        return result;
    }
    char buffer[8192];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            result.error = errno;  // EIO for a failing disk
            ::close(fd);
            result.state = FileContent::State::Unreadable;
            result.text.clear();
            return result;
        }
        if (n == 0) {
            break;
        }
        result.text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    result.state = FileContent::State::Read;
    return result;
}

// Says once per file (on standard error) that a settings file cannot be read: its settings
// are not used and writes leave it alone, which the user would otherwise never learn.
void ReportUnreadable(const std::string& path, int error) {
    static std::mutex mutex;
    static std::set<std::string> reported;
    std::lock_guard lock(mutex);
    if (!reported.insert(path).second) {
        return;
    }
    std::fprintf(stderr,
                 "sonovis: cannot read the settings file %s (%s): its settings are not used "
                 "and changes to them are not saved. Give yourself read and write access to "
                 "it (chmod u+rw '%s') or remove it.\n",
                 path.c_str(), std::strerror(error), path.c_str());
}

std::vector<Line> SplitLines(const std::string& content) {
    std::vector<Line> lines;
    size_t begin = 0;
    while (begin < content.size()) {
        size_t newline = content.find('\n', begin);
        size_t end = newline == std::string::npos ? content.size() : newline + 1;
        size_t textEnd = newline == std::string::npos ? content.size() : newline;
        if (textEnd > begin && content[textEnd - 1] == '\r') {
            --textEnd;
        }
        lines.push_back({content.substr(begin, textEnd - begin), begin, end});
        begin = end;
    }
    return lines;
}

std::string Trim(const std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The section name of a header line "[name]", or nullopt for any other line.
std::optional<std::string> SectionOf(const std::string& line) {
    std::string trimmed = Trim(line);
    if (trimmed.size() < 2 || trimmed.front() != '[') {
        return std::nullopt;
    }
    size_t close = trimmed.find(']');
    if (close == std::string::npos) {
        return std::nullopt;
    }
    return Trim(trimmed.substr(1, close - 1));
}

// Splits "key=value" into its trimmed parts; nullopt for lines without '=' and comments.
std::optional<std::pair<std::string, std::string>> KeyValueOf(const std::string& line) {
    std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == ';') {
        return std::nullopt;
    }
    size_t equals = trimmed.find('=');
    if (equals == std::string::npos) {
        return std::nullopt;
    }
    return std::make_pair(Trim(trimmed.substr(0, equals)), Trim(trimmed.substr(equals + 1)));
}

// Where a section and a key were found in a file. Only the first section of a name counts.
struct Location {
    std::optional<size_t> sectionHeader;  // line index of "[section]"
    std::optional<size_t> keyLine;        // line index of "key=..."
    size_t lastContentLine = 0;           // last non-blank line of the section
    std::string value;
};

Location Locate(const std::vector<Line>& lines, const std::string& section,
                const std::string& key) {
    Location found;
    bool inSection = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (auto name = SectionOf(lines[i].text)) {
            if (inSection) {
                break;
            }
            if (!found.sectionHeader && EqualsIgnoringCase(*name, section)) {
                inSection = true;
                found.sectionHeader = i;
                found.lastContentLine = i;
            }
            continue;
        }
        if (!inSection) {
            continue;
        }
        if (!Trim(lines[i].text).empty()) {
            found.lastContentLine = i;
        }
        auto pair = KeyValueOf(lines[i].text);
        if (pair && EqualsIgnoringCase(pair->first, key)) {
            found.keyLine = i;
            found.value = pair->second;
            break;
        }
    }
    return found;
}

std::optional<std::string> Lookup(const std::string& path, const std::string& section,
                                  const std::string& key) {
    const std::string resolved = ResolveSettingsPath(path);
    FileContent content = ReadWholeFile(resolved);
    if (content.state == FileContent::State::Unreadable) {
        ReportUnreadable(resolved, content.error);
    }
    if (content.state != FileContent::State::Read) {
        return std::nullopt;
    }
    Location found = Locate(SplitLines(content.text), section, key);
    if (!found.keyLine) {
        return std::nullopt;
    }
    return found.value;
}

std::string LineBreakOf(const std::string& content) {
    return content.find("\r\n") != std::string::npos ? "\r\n" : "\n";
}

std::string WithEntry(const std::string& content, const std::string& section,
                      const std::string& key, const std::string& value) {
    const std::string lineBreak = LineBreakOf(content);
    const std::string entry = key + "=" + value;
    std::vector<Line> lines = SplitLines(content);
    Location found = Locate(lines, section, key);
    if (found.keyLine) {
        const Line& line = lines[*found.keyLine];
        size_t textEnd = line.begin + line.text.size();
        return content.substr(0, line.begin) + entry + content.substr(textEnd);
    }
    if (found.sectionHeader) {
        const Line& after = lines[found.lastContentLine];
        std::string head = content.substr(0, after.end);
        if (after.end == after.begin + after.text.size()) {
            head += lineBreak;  // the section's last line had no line break
        }
        return head + entry + lineBreak + content.substr(after.end);
    }
    std::string result = content;
    if (!result.empty() && result.back() != '\n') {
        result += lineBreak;
    }
    return result + "[" + section + "]" + lineBreak + entry + lineBreak;
}

std::string DirectoryOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a write must replace: `path` itself, or for a symbolic link the file it points to
// (through any chain of links, and whether or not that file exists yet). Renaming over the
// link itself would turn a linked settings file into a private copy. Nullopt for a loop.
std::optional<std::string> FinalTarget(std::string path) {
    constexpr int kMaxLinks = 40;
    for (int i = 0; i < kMaxLinks; ++i) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return path;
        }
        std::vector<char> target(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
        ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0 || static_cast<size_t>(length) >= target.size()) {
            return std::nullopt;
        }
        std::string next(target.data(), static_cast<size_t>(length));
        path = IsAbsolutePath(next) ? next : DirectoryOf(path) + "/" + next;
    }
    return std::nullopt;
}

// Writes to a temporary file beside the target and renames it over the target, so a reader
// (or a crash) never sees half a settings file.
bool ReplaceFileAtomically(const std::string& path, const std::string& content) {
    // The folder is never created here: a write into a folder that is gone (an install
    // directory that was moved) must not bring it back as an empty shell.
    if (!DirectoryExists(DirectoryOf(path))) {
        return false;
    }
    return WriteFileAtomically(path, content);
}

}  // namespace

std::string ReadProfileString(const std::string& path, const std::string& section,
                              const std::string& key, const std::string& defaultValue,
                              size_t maxChars) {
    std::string value = Lookup(path, section, key).value_or(defaultValue);
    if (value.size() > maxChars) {
        value.resize(maxChars);
    }
    return value;
}

int ReadProfileInt(const std::string& path, const std::string& section, const std::string& key,
                   int defaultValue) {
    auto value = Lookup(path, section, key);
    if (!value) {
        return defaultValue;
    }
    // Leading digits only, like the desktop's reader: "12abc" is 12, "abc" is 0.
    long number = std::strtol(value->c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(number, INT32_MIN, INT32_MAX));
}

bool WriteProfileString(const std::string& path, const std::string& section, const std::string& key,
                        const std::string& value) {
    // A line break (or a bracket or '=' in a name) would let a value start new keys or
    // sections of its own: such writes are refused rather than corrupting the file.
    auto hasLineBreak = [](const std::string& text) {
        return text.find_first_of("\r\n") != std::string::npos;
    };
    if (section.empty() || key.empty() || hasLineBreak(section) || hasLineBreak(key) ||
        hasLineBreak(value) || section.find(']') != std::string::npos ||
        key.find_first_of("=[") != std::string::npos || Trim(key) != key) {
        return false;
    }
    // A bare name lives in the settings directory, which is the program's own to create.
    if (path.find('/') == std::string::npos && !MakeUserDirectory(SettingsDirectory())) {
        return false;
    }
    const std::optional<std::string> target = FinalTarget(ResolveSettingsPath(path));
    if (!target || target->empty()) {
        return false;
    }
    FileContent content = ReadWholeFile(*target);
    if (content.state == FileContent::State::Unreadable) {
        ReportUnreadable(*target, content.error);
        return false;
    }
    return ReplaceFileAtomically(*target, WithEntry(content.text, section, key, value));
}

}  // namespace sv
