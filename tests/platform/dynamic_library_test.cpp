// Loading libraries: a file cut short anywhere in what the loader maps is refused with a
// message instead of ending the process inside dlopen.
#include "platform/files/DynamicLibrary.h"

#include <elf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Reads the whole file. A missing file gives an empty vector, which the size assertion in SetUp
// then catches.
std::vector<char> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

class DynamicLibraryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each process gets its own directory, and TearDown removes it together with every copy
        // written into it.
        directory_ = fs::temp_directory_path() / ("sv_dl_" + std::to_string(::getpid()));
        fs::create_directories(directory_);
        // A library the test certainly has: the files layer itself.
        library_ = ReadBytes(fs::path(SV_BINARY_DIR) / "libsv_files.so");
        // The library must be larger than an ELF header, because both SegmentsEnd and the test
        // read that header straight from library_.
        ASSERT_GT(library_.size(), sizeof(Elf64_Ehdr));
    }
    void TearDown() override { fs::remove_all(directory_); }

    // Writes the first size bytes of the library under name, replacing any earlier file, so size
    // must not exceed library_.size().
    std::string WriteCopy(const std::string& name, size_t size) {
        const fs::path path = directory_ / name;
        std::ofstream(path, std::ios::binary).write(library_.data(), static_cast<long>(size));
        return path.string();
    }
    // The end of the furthest segment in the file: every cut before it loses mapped bytes.
    size_t SegmentsEnd() const {
        // Reads the 64-bit ELF header, then each program header at e_phoff + i *
        // sizeof(Elf64_Phdr), and keeps the largest p_offset + p_filesz. For example, a segment at
        // 0 with 4096 bytes and one at 8192 with 1000 bytes give 9192.
        Elf64_Ehdr header{};
        std::copy_n(library_.data(), sizeof header, reinterpret_cast<char*>(&header));
        size_t end = 0;
        for (int i = 0; i < header.e_phnum; ++i) {
            Elf64_Phdr segment{};
            std::copy_n(library_.data() + header.e_phoff + i * sizeof segment, sizeof segment,
                        reinterpret_cast<char*>(&segment));
            end = std::max<size_t>(end, segment.p_offset + segment.p_filesz);
        }
        return end;
    }

    fs::path directory_;
    std::vector<char> library_;
};

TEST_F(DynamicLibraryTest, CutFilesAreRefusedWithTheirPath) {
    Elf64_Ehdr header{};
    std::copy_n(library_.data(), sizeof header, reinterpret_cast<char*>(&header));
    const size_t segmentsEnd = SegmentsEnd();
    // Because the segments end inside the file, a copy of segmentsEnd - 1 bytes is always cut
    // short.
    ASSERT_LE(segmentsEnd, library_.size());
    struct Case {
        const char* name;
        size_t size;
    };
    // The sizes run from 0 up to one byte before the end of the segments. The 30000 case is
    // clamped with min so that it stays a cut when the library is smaller than that.
    const Case cases[] = {
        {"empty", 0},
        {"inside the ELF header", 20},
        {"header without program headers", sizeof(Elf64_Ehdr)},
        {"inside the program headers", header.e_phoff + sizeof(Elf64_Phdr) + 8},
        {"at 30000 bytes", std::min<size_t>(30000, segmentsEnd - 1)},
        {"half the segments", segmentsEnd / 2},
        {"one byte short of the last segment", segmentsEnd - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteCopy("cut.so", c.size);
        // A refused load returns handle 0, and its error text must contain the path of the cut
        // file.
        EXPECT_EQ(sv::LoadLibraryFile(path), 0u);
        EXPECT_NE(sv::LastLibraryError().find(path), std::string::npos) << sv::LastLibraryError();
    }
}

TEST_F(DynamicLibraryTest, ACompleteCopyStillLoads) {
    // A full-size copy loads, which shows that the cut alone, not the copying, causes the refusals
    // above.
    const std::string path = WriteCopy("whole.so", library_.size());
    sv::LibraryHandle library = sv::LoadLibraryFile(path);
    ASSERT_NE(library, 0u) << sv::LastLibraryError();
    EXPECT_TRUE(sv::UnloadLibrary(library));
}

}  // namespace
