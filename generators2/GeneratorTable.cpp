// The catalogue of SV_IMG2: names, entry-point prefixes, parameter sections, dialog
// templates and parameters of its five generators.
//
// Adding a generator's code: every row is already here, so a generator is one new file,
// generators2/<Name>.cpp, that
//   - implements its nine entry points as the functions Init ... DeInit of a namespace of
//     its own and exports them under the row's prefix in upper case with one line,
//     SV_GENERATOR_EXPORTS(RAIN_, sv::rain) (imagelib/GeneratorExports.h);
//   - keeps its per-channel parameter arrays in SettingsOf(kRain).values[0..2], in the order
//     of the row's params (e.g. values[0] is "direction", values[2] "sweep"), and calls
//     LoadGeneratorParams(kRain) from its Init, which also sets the initialised flag the
//     parameter dialog reads.
// The CMake glob picks the file up. A generator whose file is missing is still listed; the
// host then reports its missing entry points when it is bound.
#include "imagelib/GeneratorTable.h"
#include "generators2/Generators2.h"

namespace sv {

namespace {

GeneratorSettings rainSettings;
GeneratorSettings spiralsSettings;
GeneratorSettings roseSettings;
GeneratorSettings cubeSettings;
GeneratorSettings carpetSettings;

// One generator per row, in catalogue order.
// clang-format off
const GeneratorInfo kGenerators[] = {
    {"Rain", "Rain_", "Rain", "PARAMS3_CFG", 3,
     {{"Direction", "direction", "-100,100,5"},
      {"Object Size", "objectsize", "5,100,15"},
      {"Wind Speed", "sweep", "-100,100,0"}},
     &rainSettings},
    {"Laser Spirals", "Spiral_", "Laser Spirals", "PARAMS3_CFG", 3,
     {{"Sweep Rate", "sweep", "-400,400,120"},
      {"Object Size", "objectsize", "0,150,60"},
      {"Shrink/Expand Rate", "sizeinc", "-30,30,-1"}},
     &spiralsSettings},
    {"The Rose", "Rose_", "The Rose", "PARAMS3_CFG", 3,
     {{"Sweep Rate", "sweep", "-400,400,175"},
      {"Object Size", "objectsize", "0,150,60"},
      {"Function Modifier", "modify", "0,60,20"}},
     &roseSettings},
    {"Color Cube", "Cycle_", "Color Cube", "PARAMS1_CFG", 1,
     {{"Color Cycle Speed", "cyclespeed", "1,50,3"}},
     &cubeSettings},
    {"Spiral Carpet", "Carpet_", "Spiral Carpet", "PARAMS1_CFG", 1,
     {{"Color Cycle Speed", "cyclespeed", "1,50,3"}},
     &carpetSettings},
};
// clang-format on

}  // namespace

GeneratorTable LibraryGenerators() {
    return {kGenerators, static_cast<int16_t>(sizeof kGenerators / sizeof kGenerators[0])};
}

}  // namespace sv
