// The table of a plug-in's generators: what the catalogue exports answer, which parameters
// each generator has, and where its live parameter values are kept.
//
// Each plug-in defines its table in generatorsN/GeneratorTable.cpp (LibraryGenerators()).
// A generator's own file implements its nine entry points and reaches its row by number:
// SettingsOf(number) holds its per-channel parameter arrays (in the row's parameter order)
// and its initialised flag, and its Init calls LoadGeneratorParams(number).
#pragma once

#include <cstdint>

#include "imagelib/ChannelParams.h"

namespace sv {

inline constexpr int kMaxParams = 3;

// A parameter as the table lists it; line step 1 and page step 10 for all.
struct ParamInfo {
    const char* label = nullptr;
    const char* key = nullptr;
    const char* rangeText = nullptr;  // "min,max,default"
};

// The live state the parameter dialog shares with a generator.
struct GeneratorSettings {
    // Set by the generator's Init; nothing clears it while the library stays loaded. Until
    // then the parameter dialog reads image.ini, afterwards it starts from `values`.
    int16_t initialised = 0;
    // The running per-channel values of each parameter, in the order of the row's params.
    ChannelValues values[kMaxParams] = {};
};

struct GeneratorInfo {
    const char* displayName;
    const char* prefix;          // entry-point prefix, e.g. "Grid_"
    const char* section;         // image.ini section of its parameters
    const char* dialogTemplate;  // "PARAMS1_CFG", "PARAMS2_CFG" or "PARAMS3_CFG"
    int16_t paramCount;          // 1..3, the template's number of radio buttons
    ParamInfo params[kMaxParams];
    GeneratorSettings* settings;
};

struct GeneratorTable {
    const GeneratorInfo* entries;
    int16_t count;
};

// The plug-in's generators, numbered from 1. Defined by each plug-in.
GeneratorTable LibraryGenerators();

// Generator `number` (1-based), or nullptr outside 1..count.
const GeneratorInfo* FindGenerator(int16_t number);
// The live settings of generator `number`; `number` must be in the table.
GeneratorSettings& SettingsOf(int16_t number);

// The descriptor of parameter `index` of `generator`, line step 1, page step 10, its range
// from its range text and no values.
ParamDescriptor DescribeParam(const GeneratorInfo& generator, int index);

// The generator's Init step: set its initialised flag and load every parameter's 16 values
// from image.ini (LoadChannelParams) into SettingsOf(number).values.
void LoadGeneratorParams(int16_t number);

}  // namespace sv
