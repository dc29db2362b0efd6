#include "platform/files/Profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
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

std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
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
    auto content = ReadWholeFile(ResolveSettingsPath(path));
    if (!content) {
        return std::nullopt;
    }
    Location found = Locate(SplitLines(*content), section, key);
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

bool MakeDirectories(const std::string& directory) {
    if (directory.empty() || DirectoryExists(directory)) {
        return true;
    }
    size_t slash = directory.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeDirectories(directory.substr(0, slash))) {
        return false;
    }
    return ::mkdir(directory.c_str(), 0755) == 0 || errno == EEXIST;
}

// Writes to a temporary file beside the target and renames it over the target, so a reader
// (or a crash) never sees half a settings file.
bool ReplaceFileAtomically(const std::string& path, const std::string& content) {
    size_t slash = path.find_last_of('/');
    std::string directory = slash == std::string::npos ? "." : path.substr(0, slash);
    if (!MakeDirectories(directory)) {
        return false;
    }
    std::string temporary = path + ".XXXXXX";
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
        return false;
    }
    struct stat old {};
    ::fchmod(fd, ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
    size_t written = 0;
    while (written < content.size()) {
        ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ::close(fd);
            ::unlink(name.data());
            return false;
        }
        written += static_cast<size_t>(n);
    }
    bool ok = ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(name.data(), path.c_str()) != 0) {
        ::unlink(name.data());
        return false;
    }
    return true;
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
    const std::string resolved = ResolveSettingsPath(path);
    std::string content = ReadWholeFile(resolved).value_or(std::string());
    return ReplaceFileAtomically(resolved, WithEntry(content, section, key, value));
}

}  // namespace sv
