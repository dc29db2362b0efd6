// The catalogue of SV_IMG1: names, entry-point prefixes, parameter sections, dialog
// templates and parameters of its eight generators.
//
// Adding a generator's code: every row is already here, so a generator is one new file,
// generators1/<Name>.cpp, that
//   - implements its nine entry points as the functions Init ... DeInit of a namespace of
//     its own and exports them under the row's prefix in upper case with one line,
//     SV_GENERATOR_EXPORTS(DROPS_, sv::droplets) (imagelib/GeneratorExports.h);
//   - keeps its per-channel parameter arrays in SettingsOf(kDroplets).values[0..2], in the
//     order of the row's params (e.g. values[0] is "objectsize", values[1] "sizeinc"), and
//     calls LoadGeneratorParams(kDroplets) from its Init, which also sets the initialised
//     flag the parameter dialog reads;
//   - uses SharedNoteSlots() for its per-note objects.
// The CMake glob picks the file up. A generator whose file is missing is still listed; the
// host then reports its missing entry points when it is bound.
#include "imagelib/GeneratorTable.h"
#include "generators1/Generators1.h"

namespace sv {

namespace {

GeneratorSettings dropletsSettings;
GeneratorSettings blobsSettings;
GeneratorSettings linesSettings;
GeneratorSettings gridSettings;
GeneratorSettings sparksSettings;
GeneratorSettings danceSettings;
GeneratorSettings raysSettings;
GeneratorSettings blackHoleSettings;

constexpr ParamInfo kObjectSize200{"Object Size", "objectsize", "0,200,100"};
constexpr ParamInfo kSizeInc20{"Shrink/Expand Rate", "sizeinc", "-20,20,0"};

// One generator per row, in catalogue order.
// clang-format off
const GeneratorInfo kGenerators[] = {
    {"Droplets", "Drops_", "Drops", "PARAMS2_CFG", 2,
     {kObjectSize200, kSizeInc20},
     &dropletsSettings},
    {"Random Blobs", "Blobs_", "Blobs", "PARAMS2_CFG", 2,
     {kObjectSize200, kSizeInc20},
     &blobsSettings},
    {"Random Lines", "Lines_", "Lines", "PARAMS2_CFG", 2,
     {{"Object Size", "objectsize", "0,100,0"}, kSizeInc20},
     &linesSettings},
    {"Musical Grid", "Grid_", "Grid", "PARAMS2_CFG", 2,
     {{"Object Size", "objectsize", "0,150,0"},
      {"Shrink/Expand Rate", "sizeinc", "-30,30,0"}},
     &gridSettings},
    {"Sparks", "Sparks_", "Sparks", "PARAMS3_CFG", 3,
     {{"Speed", "speed", "0,60,10"},
      {"Object Size", "objectsize", "4,120,25"},
      {"Shrink/Expand Rate", "sizeinc", "-30,30,0"}},
     &sparksSettings},
    {"The Dance", "Dance_", "The Dance", "PARAMS2_CFG", 2,
     {{"Dance Speed", "speed", "1,30,3"},
      {"Object Size", "objectsize", "4,100,25"}},
     &danceSettings},
    {"Light Rays", "Rays_", "Light Rays", "PARAMS2_CFG", 2,
     {{"Sweep Rate", "sweep", "0,30,1"},
      {"Number of Rays", "rays", "1,30,2"}},
     &raysSettings},
    {"Black Hole", "BlkHole_", "Black Hole", "PARAMS3_CFG", 3,
     {{"Spin Rate", "spin", "1,60,3"},
      {"Object Size", "objectsize", "5,60,10"},
      {"Gravity", "gravity", "1,60,3"}},
     &blackHoleSettings},
};
// clang-format on

}  // namespace

GeneratorTable LibraryGenerators() {
    return {kGenerators, static_cast<int16_t>(sizeof kGenerators / sizeof kGenerators[0])};
}

}  // namespace sv
