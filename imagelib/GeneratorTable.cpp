#include "imagelib/GeneratorTable.h"

namespace sv {

const GeneratorInfo* FindGenerator(int16_t number) {
    const GeneratorTable table = LibraryGenerators();
    if (number < 1 || number > table.count) {
        return nullptr;
    }
    return &table.entries[number - 1];
}

GeneratorSettings& SettingsOf(int16_t number) {
    return *FindGenerator(number)->settings;
}

ParamDescriptor DescribeParam(const GeneratorInfo& generator, int index) {
    const ParamInfo& param = generator.params[index];
    ParamDescriptor descriptor;
    descriptor.section = generator.section;
    descriptor.label = param.label;
    descriptor.key = param.key;
    descriptor.rangeText = param.rangeText;
    const ParamRange range = ParseParamRange(param.rangeText);
    descriptor.minimum = range.minimum;
    descriptor.maximum = range.maximum;
    return descriptor;
}

void LoadGeneratorParams(int16_t number) {
    const GeneratorInfo& generator = *FindGenerator(number);
    generator.settings->initialised = 1;
    for (int p = 0; p < generator.paramCount; ++p) {
        LoadChannelParams(DescribeParam(generator, p), generator.settings->values[p]);
    }
}

}  // namespace sv
