/*
 * Tests the INI-style settings reader and writer. It covers lookups by section and key regardless
 * of case, integer parsing and length limits, replacing a value in place while keeping every other
 * byte, atomic rewrites, refusing unreadable files and values that would add lines, writing
 * through symbolic links, and bare names placed in the settings directory. ProfileTest gives each
 * test its own temporary folder, named by pid and test name, and removes it afterwards; path_ is
 * the file most tests use. RunInChild lets one test drop privileges in a forked process without
 * affecting the rest of the run.
 */
#include "platform/files/Profile.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "platform/files/Paths.h"

namespace {

namespace fs = std::filesystem;

class ProfileTest : public ::testing::Test {
  protected:
    // The pid and test name make each folder unique. remove_all first clears any leftover from an
    // earlier run with the same pid.
    void SetUp() override {
        directory_ = fs::temp_directory_path() /
                     ("sv_profile_" + std::to_string(::getpid()) + "_" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(directory_);
        fs::create_directories(directory_);
        path_ = (directory_ / "settings.ini").string();
    }
    void TearDown() override { fs::remove_all(directory_); }

    // Binary mode keeps "\r\n" exactly as given, which the in-place replacement test depends on.
    void WriteFile(const std::string& content) {
        std::ofstream(path_, std::ios::binary) << content;
    }
    std::string FileContent() {
        std::ifstream in(path_, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    // Runs `body` in a child process, as "nobody" when `asNobody`, with its standard error
    // going to `stderrFd`; returns the body's result (or 100 + the signal that ended it).
    static int RunInChild(bool asNobody, int stderrFd, const std::function<int()>& body) {
        // Flushes every stdio buffer before fork, so the child cannot print the parent's pending
        // output a second time.
        std::fflush(nullptr);
        pid_t child = ::fork();
        // The child points stderr at stderrFd, then drops supplementary groups, then the group,
        // then the user. setuid comes last because afterwards the other calls would be refused.
        // Any failure ends the child with 99. _exit skips atexit handlers and the test framework's
        // teardown in the child.
        if (child == 0) {
            ::dup2(stderrFd, 2);
            if (asNobody && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 ||
                             ::setuid(kNobody) != 0)) {
                ::_exit(99);
            }
            ::_exit(body());
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // A normal exit gives the child's exit code. A signal gives 100 plus its number, so
        // SIGSEGV (11) becomes 111, which no sum of the failure bits 1+2+4+8 can reach.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
    }
    static size_t Occurrences(const std::string& text, const std::string& part) {
        size_t count = 0;
        // The search resumes at at + 1, so overlapping matches count: "aaa" holds "aa" twice.
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
            ++count;
        }
        return count;
    }

    static constexpr uid_t kNobody = 65534;
    fs::path directory_;
    std::string path_;
};

TEST_F(ProfileTest, ReadsValuesByCaseInsensitiveSectionAndKey) {
    WriteFile(
        "; a comment\n"
        "[Other]\nigen=7\n"
        "[SonoVis]\n  IGEN = 3  \nfile=C:\\A.MID C:\\B.MID\nempty=\n"
        "[sonovis]\nigen=99\n");
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    // The later header [sonovis] differs from [SonoVis] only in case. Its igen=99 is never
    // returned; lookups give the first match, 3.
    const Case cases[] = {
        {"SonoVis", "igen", "3"},  // blanks around key and value are not part of them
        {"SONOVIS", "Igen", "3"},  // names match without regard to case
        {"sonovis", "file", "C:\\A.MID C:\\B.MID"},
        {"SonoVis", "empty", ""},        // an empty value is a value, not a missing key
        {"SonoVis", "missing", "dflt"},  // missing key: the default
        {"Nowhere", "igen", "dflt"},     // missing section: the default
        {"Other", "igen", "7"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sv::ReadProfileString(path_, c.section, c.key, "dflt"), c.expected)
            << c.section << "/" << c.key;
    }
}

TEST_F(ProfileTest, MissingFileGivesDefaultsAndReadsAreCut) {
    EXPECT_EQ(sv::ReadProfileString(path_, "S", "k", "C:\\SONOVIS"), "C:\\SONOVIS");
    EXPECT_EQ(sv::ReadProfileInt(path_, "S", "k", 253), 253);
    WriteFile("[S]\nk=0123456789\n");
    // The last argument caps the returned length, and it cuts the default too: "abcdef" with 3
    // gives "abc".
    EXPECT_EQ(sv::ReadProfileString(path_, "S", "k", "", 4), "0123");
    EXPECT_EQ(sv::ReadProfileString(path_, "S", "missing", "abcdef", 3), "abc");
}

TEST_F(ProfileTest, IntegersReadLeadingDigitsAndNonNumbersAsZero) {
    WriteFile("[S]\na=42\nb=-17\nc=12abc\nd=abc\ne=\nf=+5\n");
    struct Case {
        const char* key;
        int expected;
    };
    // "12abc" keeps its leading 12, and "+5" gives 5. "abc" and "" are present but not numbers, so
    // they give 0. Only a missing key gives the default 255.
    const Case cases[] = {{"a", 42}, {"b", -17}, {"c", 12},       {"d", 0},
                          {"e", 0},  {"f", 5},   {"missing", 255}};
    for (const Case& c : cases) {
        EXPECT_EQ(sv::ReadProfileInt(path_, "S", c.key, 255), c.expected) << c.key;
    }
}

TEST_F(ProfileTest, WriteReplacesInPlaceAndKeepsEveryOtherByte) {
    const std::string before =
        "; keep me\r\n[SonoVis]\r\nIGEN=3\r\nport=1\r\n\r\n[Colors]\r\nchannel1=4\r\n";
    WriteFile(before);
    // Only the value line changes, and the key is written as passed ("igen" replaces "IGEN"). The
    // comment line, the CRLF endings and the blank line stay as they were.
    ASSERT_TRUE(sv::WriteProfileString(path_, "sonovis", "igen", "12"));
    EXPECT_EQ(FileContent(),
              "; keep me\r\n[SonoVis]\r\nigen=12\r\nport=1\r\n\r\n[Colors]\r\nchannel1=4\r\n");
}

TEST_F(ProfileTest, WriteAppendsKeyToItsSectionAndCreatesSections) {
    WriteFile("[A]\nx=1\n\n[B]\ny=2");
    ASSERT_TRUE(sv::WriteProfileString(path_, "A", "z", "3"));
    ASSERT_TRUE(sv::WriteProfileString(path_, "B", "w", "4"));
    ASSERT_TRUE(sv::WriteProfileString(path_, "C", "v", "5"));
    // z goes right after x=1, before the blank line. "y=2" had no final newline, so one is added
    // before w=4. The new section C is appended at the end.
    EXPECT_EQ(FileContent(), "[A]\nx=1\nz=3\n\n[B]\ny=2\nw=4\n[C]\nv=5\n");
    EXPECT_EQ(sv::ReadProfileInt(path_, "a", "Z", 0), 3);
    EXPECT_EQ(sv::ReadProfileInt(path_, "b", "y", 0), 2);
}

TEST_F(ProfileTest, WriteCreatesTheFileButNeverAFolder) {
    std::string created = (directory_ / "image.ini").string();
    ASSERT_TRUE(sv::WriteProfileString(created, "Grid", "objectsize1", "10"));
    EXPECT_EQ(sv::ReadProfileInt(created, "Grid", "objectsize1", 0), 10);
    // An empty value is stored as such and reads back as "", not as the default.
    ASSERT_TRUE(sv::WriteProfileString(created, "Grid", "objectsize1", ""));
    EXPECT_EQ(sv::ReadProfileString(created, "Grid", "objectsize1", "default"), "");
    // A settings file in a folder that is gone (an install directory that was moved): the
    // write fails and the folder is not brought back.
    std::string nested = (directory_ / "new" / "dir" / "sonovis.ini").string();
    EXPECT_FALSE(sv::WriteProfileString(nested, "SonoVis", "file", "/m/song.mid"));
    EXPECT_FALSE(fs::exists(directory_ / "new"));
}

TEST_F(ProfileTest, WriteIsAtomicAndLeavesNoTemporaryFiles) {
    WriteFile("[S]\nk=1\n");
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(sv::WriteProfileString(path_, "S", "k", std::to_string(i)));
    }
    int files = 0;
    for (const auto& entry : fs::directory_iterator(directory_)) {
        (void)entry;
        ++files;
    }
    // After twenty rewrites only settings.ini remains, so no temporary file from any write is left
    // behind. The last value, 19, reads back.
    EXPECT_EQ(files, 1);
    EXPECT_EQ(sv::ReadProfileInt(path_, "S", "k", -1), 19);
}

TEST_F(ProfileTest, UnwritableFileIsReportedAndLeftUnchanged) {
    WriteFile("[S]\nk=1\n");
    // A directory cannot be created where a file stands, whoever runs the test.
    std::string blocked = path_ + "/image.ini";
    // path_ is a regular file, so nothing named "<path_>/image.ini" can be created. The write
    // reports false and path_ keeps its bytes.
    EXPECT_FALSE(sv::WriteProfileString(blocked, "S", "k", "2"));
    EXPECT_EQ(FileContent(), "[S]\nk=1\n");
}

TEST_F(ProfileTest, UnreadableFilesAreNeitherReplacedNorTakenForEmpty) {
    const std::string other = (directory_ / "image.ini").string();
    WriteFile("[S]\nk=1\nkeep=yes\n");
    std::ofstream(other) << "[C]\nx=1\n";
    const fs::path log = directory_ / "stderr.log";
    // The child gets this descriptor through fork; dup2 onto 2 makes the copy that becomes its
    // stderr.
    const int logFd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    ASSERT_GE(logFd, 0);
    // Root reads any file: the writes then run as "nobody", who owns the files (so that only
    // their mode keeps them out) and the folder (so that a rename over them would succeed).
    const bool root = ::geteuid() == 0;
    // As root, the folder and both files are handed to kNobody, so in the child only the mode set
    // below blocks access.
    for (const fs::path& path : {directory_, fs::path(path_), fs::path(other)}) {
        if (root) {
            ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
        }
    }
    // perms::none leaves no read or write permission for anyone, the owner included.
    fs::permissions(path_, fs::perms::none);
    fs::permissions(other, fs::perms::none);

    // Each unwanted result adds its own bit, so the outcome shows which check failed: 5 means the
    // first write to path_ and the write to other both succeeded. 99 means dropping privileges
    // failed.
    const int outcome = RunInChild(root, logFd, [&] {
        int failures = 0;
        // Two writes to one file and one to another: each is refused, each file named once.
        failures += sv::WriteProfileString(path_, "S", "k", "2") ? 1 : 0;
        failures += sv::WriteProfileString(path_, "S", "k", "3") ? 2 : 0;
        failures += sv::WriteProfileString(other, "C", "x", "2") ? 4 : 0;
        failures += sv::ReadProfileString(path_, "S", "keep", "dflt") == "dflt" ? 0 : 8;
        return failures;
    });
    ::close(logFd);
    // Permissions are restored before the checks, so FileContent and TearDown can read and remove
    // the files.
    fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(other, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(outcome, 0) << "bit 1, 2: a write replaced the unreadable file; bit 3: another "
                             "file's write succeeded; bit 4: the read did not give the default";
    EXPECT_EQ(FileContent(), "[S]\nk=1\nkeep=yes\n");
    std::ifstream otherIn(other);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(otherIn), {}), "[C]\nx=1\n");

    std::ifstream logIn(log);
    const std::string messages(std::istreambuf_iterator<char>(logIn), {});
    // The trailing space keeps a longer path that starts with path_ from matching. Exactly one
    // message is expected per file, although path_ was refused twice.
    EXPECT_EQ(Occurrences(messages, "settings file " + path_ + " "), 1u) << messages;
    EXPECT_EQ(Occurrences(messages, "settings file " + other + " "), 1u) << messages;
    EXPECT_NE(messages.find("chmod u+rw"), std::string::npos) << messages;
}

TEST_F(ProfileTest, WritesThroughSymbolicLinksReplaceTheLinkedFile) {
    fs::create_directories(directory_ / "real");
    const fs::path target = directory_ / "real" / "sonovis.ini";
    struct Case {
        const char* name;
        fs::path pointsTo;  // what the link (in directory_) points to
        bool viaSecondLink;
        bool targetExists;
    };
    // The relative link is resolved from the link's own folder, directory_. "chain" writes through
    // outer, which points to link, which points to target. In "dangling", the target does not
    // exist until the write.
    const Case cases[] = {
        {"absolute", target, false, true},
        {"relative", fs::path("real") / "sonovis.ini", false, true},
        {"chain", target, true, true},
        {"dangling", target, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // fs::remove returns false without throwing when the file is absent, so a missing target
        // is fine here.
        fs::remove(target);
        if (c.targetExists) {
            std::ofstream(target) << "[SonoVis]\nInstallPath=/opt/sv\n";
        }
        const fs::path link = directory_ / "link.ini";
        const fs::path outer = directory_ / "outer.ini";
        // Links from the previous case are removed first, because create_symlink fails when the
        // name already exists.
        fs::remove(link);
        fs::remove(outer);
        fs::create_symlink(c.pointsTo, link);
        fs::path written = link;
        if (c.viaSecondLink) {
            fs::create_symlink(link, outer);
            written = outer;
        }
        ASSERT_TRUE(sv::WriteProfileString(written.string(), "SonoVis", "igen", "4"));
        // Both links must still be links afterwards, and a key already in the target must survive
        // the write.
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_TRUE(fs::is_symlink(written));
        ASSERT_TRUE(fs::is_regular_file(target));
        EXPECT_EQ(sv::ReadProfileInt(target.string(), "SonoVis", "igen", 0), 4);
        if (c.targetExists) {
            EXPECT_EQ(sv::ReadProfileString(target.string(), "SonoVis", "InstallPath", ""),
                      "/opt/sv");
        }
    }
}

TEST_F(ProfileTest, ValuesThatWouldInjectLinesAreRefused) {
    WriteFile("[S]\nk=1\n");
    // A newline in a value, '=' in a key or ']' in a section name would each add a line or a
    // header. All three are refused and the file is unchanged.
    EXPECT_FALSE(sv::WriteProfileString(path_, "S", "k", "2\n[Evil]\nx=1"));
    EXPECT_FALSE(sv::WriteProfileString(path_, "S", "a=b", "2"));
    EXPECT_FALSE(sv::WriteProfileString(path_, "S]x", "k", "2"));
    EXPECT_EQ(FileContent(), "[S]\nk=1\n");
}

TEST_F(ProfileTest, BareFileNamesLiveInTheSettingsDirectory) {
    ::setenv("XDG_CONFIG_HOME", directory_.c_str(), 1);
    EXPECT_EQ(sv::ResolveSettingsPath("sonovis.ini"),
              (directory_ / "sonovis" / "sonovis.ini").string());
    // The "sonovis" subfolder did not exist in the fresh directory_, yet this write succeeds. A
    // full path into a missing folder, as in WriteCreatesTheFileButNeverAFolder, fails instead.
    ASSERT_TRUE(sv::WriteProfileString("sonovis.ini", "SonoVis", "InstallPath", "/opt/sv"));
    EXPECT_EQ(sv::ReadProfileString((directory_ / "sonovis" / "sonovis.ini").string(), "SonoVis",
                                    "InstallPath", ""),
              "/opt/sv");
    ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
