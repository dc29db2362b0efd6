// Cosines and sines of whole degrees, scaled by 10000 and truncated toward zero, for the
// generators that move objects on circles and spirals.
#pragma once

#include <array>
#include <cstdint>

namespace sv {

struct DegreeEntry {
    int16_t cosine;
    int16_t sine;
};

// Entry d (0..359) is (trunc(10000 cos(d × 3.1415926 / 180)), trunc(10000 sin(...))),
// computed in double precision: entry 30 is (8660, 4999), entry 90 is (0, 9999), entry 180
// is (−9999, 0), entry 270 is (0, −9999). Built once, on first use.
const std::array<DegreeEntry, 360>& DegreeTable();

// The table's cosine or sine at |angle| mod 360 (−32768 counts as 32768), so a negative
// angle gives the same value as its absolute value: DegSin(−30) == DegSin(30) == 4999.
int32_t DegCos(int16_t angle);
int32_t DegSin(int16_t angle);

}  // namespace sv
