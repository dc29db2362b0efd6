// The cost of one Idle step of each of the thirteen generators with every slot of 8 channels
// active (notes 0..108 on channels 0..7) on a 1920 x 1080 screen: at pixel scale 1 (a
// 1920 x 1080 framebuffer) and at pixel scale 2 (960 x 540, as `--scale 2` draws).
//
// The plug-ins are loaded from the build tree and bound by name, as the program binds them.
// Before each timed Idle every note is started again (not timed), so objects that ended in the
// previous step (sparks that left the screen, circles that fell into the black hole) are back.
// The parameters are the defaults, except that the growth rates ("sizeinc") of the generators
// whose Idle otherwise does nothing are set to 2, so every Idle has its work to do.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/draw/Gdi.h"
#include "platform/files/DynamicLibrary.h"
#include "platform/files/Profile.h"

namespace {

namespace fs = std::filesystem;

struct GeneratorEntry {
    const char* library;
    int16_t number;
    const char* name;
};

const GeneratorEntry kGenerators[] = {
    {"SV_IMG1.so", 1, "Droplets"},     {"SV_IMG1.so", 2, "RandomBlobs"},
    {"SV_IMG1.so", 3, "RandomLines"},  {"SV_IMG1.so", 4, "MusicalGrid"},
    {"SV_IMG1.so", 5, "Sparks"},       {"SV_IMG1.so", 6, "TheDance"},
    {"SV_IMG1.so", 7, "LightRays"},    {"SV_IMG1.so", 8, "BlackHole"},
    {"SV_IMG2.so", 1, "Rain"},         {"SV_IMG2.so", 2, "LaserSpirals"},
    {"SV_IMG2.so", 3, "TheRose"},      {"SV_IMG2.so", 4, "ColorCube"},
    {"SV_IMG2.so", 5, "SpiralCarpet"},
};

// A settings directory of our own, pointing the plug-ins at an install directory whose
// image.ini sets the growth rates. Made once, before any plug-in is loaded.
void PrepareSettings() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    fs::path root = fs::temp_directory_path() / ("sv_idle_bench_" + std::to_string(::getpid()));
    fs::create_directories(root / "config" / "sonovis");
    fs::create_directories(root / "install");
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    sv::WriteProfileString("sonovis.ini", "SonoVis", "InstallPath", (root / "install").string());
    const std::string imageIni = (root / "install" / "image.ini").string();
    for (const char* section : {"Grid", "Blobs", "Lines", "Drops"}) {
        for (int channel = 1; channel <= 16; ++channel) {
            sv::WriteProfileString(imageIni, section, "sizeinc" + std::to_string(channel), "2");
        }
    }
}

using PrefixFunction = const char* (*)(int16_t);
using VoidFunction = void (*)();
using SizeFunction = void (*)(int16_t, int16_t, int16_t);
using DcFunction = void (*)(int16_t);
using NoteOnFunction = void (*)(int16_t, int16_t, int16_t, int16_t);
using SetSeedFunction = void (*)(uint32_t, int16_t);

template <typename Function>
Function Find(sv::LibraryHandle library, const std::string& name) {
    auto function = reinterpret_cast<Function>(sv::FindExport(library, name));
    if (function == nullptr) {
        std::fprintf(stderr, "missing export %s\n", name.c_str());
        std::abort();
    }
    return function;
}

void IdleWithEverySlotActive(benchmark::State& state, GeneratorEntry entry) {
    PrepareSettings();
    const std::string path = std::string(SV_BINARY_DIR) + "/" + entry.library;
    sv::LibraryHandle library = sv::LoadLibraryFile(path);
    if (library == 0) {
        state.SkipWithError(("cannot load " + path).c_str());
        return;
    }
    // Every run draws the same random numbers.
    Find<SetSeedFunction>(library, "Image_SetSeed")(1, 1);
    const std::string prefix = Find<PrefixFunction>(library, "Image_Prefix")(entry.number);
    auto init = Find<VoidFunction>(library, prefix + "Init");
    auto displaySize = Find<SizeFunction>(library, prefix + "DisplaySize");
    auto idle = Find<DcFunction>(library, prefix + "Idle");
    auto noteOn = Find<NoteOnFunction>(library, prefix + "NoteOn");
    auto deInit = Find<VoidFunction>(library, prefix + "DeInit");

    const int scale = static_cast<int>(state.range(0));
    const int16_t width = static_cast<int16_t>(1920 / scale);
    const int16_t height = static_cast<int16_t>(1080 / scale);
    sv::Framebuffer framebuffer(width, height);
    const sv::DcHandle dc = sv::CreateSurfaceDC(&framebuffer);
    const auto dcWord = static_cast<int16_t>(dc);
    init();
    displaySize(width, height, dcWord);
    auto startEveryNote = [&] {
        for (int16_t channel = 0; channel < 8; ++channel) {
            for (int16_t note = 0; note <= 108; ++note) {
                noteOn(dcWord, channel, note, 100);
            }
        }
    };
    startEveryNote();
    for (auto _ : state) {
        state.PauseTiming();
        startEveryNote();
        state.ResumeTiming();
        idle(dcWord);
    }
    deInit();
    sv::DeleteDC(dc);
    sv::UnloadLibrary(library);
}

void RegisterAll() {
    for (const GeneratorEntry& entry : kGenerators) {
        benchmark::RegisterBenchmark((std::string("Idle/") + entry.name).c_str(),
                                     IdleWithEverySlotActive, entry)
            ->ArgName("scale")
            ->Arg(1)
            ->Arg(2)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5);
    }
}

}  // namespace

int main(int argc, char** argv) {
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
