#include "imagelib/DegreeTable.h"

#include <cmath>
#include <cstdlib>

namespace sv {

namespace {

std::array<DegreeEntry, 360> BuildDegreeTable() {
    // The constant is part of the table's definition: entry 90's cosine is a tiny positive
    // number and entry 180's sine likewise, so both truncate to 0 rather than ±1.
    constexpr double kPi = 3.1415926;
    std::array<DegreeEntry, 360> table{};
    for (int d = 0; d < 360; ++d) {
        const double radians = d * kPi / 180.0;
        table[d] = {static_cast<int16_t>(std::trunc(10000.0 * std::cos(radians))),
                    static_cast<int16_t>(std::trunc(10000.0 * std::sin(radians)))};
    }
    return table;
}

int DegreeIndex(int16_t angle) {
    return std::abs(static_cast<int32_t>(angle)) % 360;
}

}  // namespace

const std::array<DegreeEntry, 360>& DegreeTable() {
    static const std::array<DegreeEntry, 360> table = BuildDegreeTable();
    return table;
}

int32_t DegCos(int16_t angle) {
    return DegreeTable()[DegreeIndex(angle)].cosine;
}
int32_t DegSin(int16_t angle) {
    return DegreeTable()[DegreeIndex(angle)].sine;
}

}  // namespace sv
