// Vector forms of the driver's inner loops for processors with AVX2. They compute the same values
// as the plain loops of convert.cpp and frame.cpp, operation for operation.
#pragma once

#include <cstdint>

namespace kt705drv::avx2 {

// Whether the vector forms run: set from the processor at load; tests turn them off to check the
// plain loops.
extern bool g_enabled;
inline bool Available() { return g_enabled; }

// Grey values of the mosaic row `row` in blocks of 16 columns from the even column `first` on, as
// far as they fit before `last`, into out[0 ..]; all columns at least one pixel away from every
// frame edge. Returns the first column not converted.
int32_t InnerBayerBlocks(const uint8_t* raw, int32_t row, int32_t first, int32_t last,
                         uint8_t* out);

// Per output column c: the bytes at row + base[g] .. + 15 gathered by mask[g] (for the group g
// of columns 4g .. 4g + 3) into the samples x0 - 1 .. x0 + 2, and the tap factors of its fraction.
struct ColumnGroups {
    int32_t groups;             // whole groups of four columns
    const int32_t* base;        // per group
    const uint8_t (*mask)[16];  // per group: tap k of column j at byte 4k + j
    const double* neg_t;        // per column
    const double* one_minus_t;
    const double* w0;
    const double* w1;
    const double* w2;
};
void HorizontalSums(const uint8_t* row, const ColumnGroups& columns, double* sums);

// One output row from four rows of horizontal sums and the row's tap factors, for columns
// 0 .. 4 * groups - 1.
void VerticalRow(const double* above, const double* at, const double* below, const double* below2,
                 int32_t groups, double neg_t, double one_minus_t, double w0, double w1, double w2,
                 uint8_t* out);

// The stretch v = trunc(p x gain + offset), clamped to 0 .. 255, of n pixels (n a multiple of 16).
void StretchRow(const uint8_t* in, int32_t n, double gain, double offset, uint8_t* out);

}  // namespace kt705drv::avx2
