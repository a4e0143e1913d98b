// Raw-frame conversion and resampling. The arithmetic keeps the order of operations that defines
// the results (built with -ffp-contract=off): faster forms below compute exactly the same values.
#include "convert.h"

#include <array>
#include <cmath>
#include <cstring>

#include "allocation.h"
#include "avx2_kernels.h"
#include "context.h"

namespace kt705drv {

// Decided here, in code built for every processor: the vector file itself may run only on AVX2.
bool avx2::g_enabled = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

namespace {

// The rounded mean of count neighbours: single-precision quotient plus one half, truncated.
int32_t RoundedMean(int32_t sum, int32_t count) {
    const float quotient = static_cast<float>(sum) / static_cast<float>(count);
    return static_cast<int32_t>(quotient + 0.5f);
}

struct Mosaic {
    const uint8_t* raw;
    int32_t width;
    int32_t height;

    // Adds the pixel at (column, row) when it lies inside the frame.
    void Add(int32_t column, int32_t row, int32_t& sum, int32_t& count) const {
        if (column < 0 || row < 0 || column >= width || row >= height) return;
        sum += raw[row * width + column];
        ++count;
    }
    int32_t Horizontal(int32_t c, int32_t r) const {
        int32_t sum = 0, count = 0;
        Add(c - 1, r, sum, count);
        Add(c + 1, r, sum, count);
        return RoundedMean(sum, count);
    }
    int32_t Vertical(int32_t c, int32_t r) const {
        int32_t sum = 0, count = 0;
        Add(c, r - 1, sum, count);
        Add(c, r + 1, sum, count);
        return RoundedMean(sum, count);
    }
    int32_t Cross(int32_t c, int32_t r) const {
        int32_t sum = 0, count = 0;
        Add(c, r - 1, sum, count);
        Add(c - 1, r, sum, count);
        Add(c, r + 1, sum, count);
        Add(c + 1, r, sum, count);
        return RoundedMean(sum, count);
    }
    int32_t Diagonal(int32_t c, int32_t r) const {
        int32_t sum = 0, count = 0;
        Add(c - 1, r - 1, sum, count);
        Add(c + 1, r - 1, sum, count);
        Add(c - 1, r + 1, sum, count);
        Add(c + 1, r + 1, sum, count);
        return RoundedMean(sum, count);
    }
    uint8_t Grey(int32_t c, int32_t r) const {
        const int32_t p = raw[r * width + c];
        int32_t red, green, blue;
        if (r % 2 == 0 && c % 2 == 0) {
            red = Horizontal(c, r), green = p, blue = p;
        } else if (c % 2 == 0) {
            red = Diagonal(c, r), green = Cross(c, r), blue = p;
        } else if (r % 2 == 0) {
            red = p, green = Cross(c, r), blue = Diagonal(c, r);
        } else {
            red = Vertical(c, r), green = p, blue = p;
        }
        return static_cast<uint8_t>((299 * red + 587 * green + 114 * blue + 500) / 1000);
    }
};

constexpr Mosaic RawMosaic(const uint8_t* raw) { return {raw, kRawWidth, kRawHeight}; }

// Columns first .. last - 1 of a mosaic row away from the frame's edges, where the neighbour
// counts are 2 and 4 and the rounded means are exact integer quotients.
void InnerBayerColumns(const uint8_t* raw, int32_t row, int32_t first, int32_t last, uint8_t* out) {
    const uint8_t* up = raw + (row - 1) * kRawWidth;
    const uint8_t* mid = raw + row * kRawWidth;
    const uint8_t* down = raw + (row + 1) * kRawWidth;
    const bool odd_row = row % 2 != 0;
    for (int32_t c = first; c < last; ++c) {
        const int32_t p = mid[c];
        const int32_t horizontal = (mid[c - 1] + mid[c + 1] + 1) >> 1;
        const int32_t vertical = (up[c] + down[c] + 1) >> 1;
        const int32_t cross = (up[c] + mid[c - 1] + down[c] + mid[c + 1] + 2) >> 2;
        const int32_t diagonal = (up[c - 1] + up[c + 1] + down[c - 1] + down[c + 1] + 2) >> 2;
        int32_t value;
        if (c % 2 == 0) {
            value = odd_row ? 299 * diagonal + 587 * cross + 114 * p : 299 * horizontal + 701 * p;
        } else {
            value = odd_row ? 299 * vertical + 701 * p : 299 * p + 587 * cross + 114 * diagonal;
        }
        out[c - first] = static_cast<uint8_t>((value + 500) / 1000);
    }
}

void InnerBayerRow(const uint8_t* raw, int32_t row, int32_t first, int32_t last, uint8_t* out) {
    int32_t c = first;
    if (avx2::Available()) {
        if (c < last && c % 2 != 0) InnerBayerColumns(raw, row, c, c + 1, out), ++c;
        c = avx2::InnerBayerBlocks(raw, row, c, last, out + (c - first));
    }
    InnerBayerColumns(raw, row, c, last, out + (c - first));
}

}  // namespace

int32_t BayerHorizontalMean(const uint8_t* raw, int32_t column, int32_t row) {
    return RawMosaic(raw).Horizontal(column, row);
}
int32_t BayerVerticalMean(const uint8_t* raw, int32_t column, int32_t row) {
    return RawMosaic(raw).Vertical(column, row);
}
int32_t BayerCrossMean(const uint8_t* raw, int32_t column, int32_t row) {
    return RawMosaic(raw).Cross(column, row);
}
int32_t BayerDiagonalMean(const uint8_t* raw, int32_t column, int32_t row) {
    return RawMosaic(raw).Diagonal(column, row);
}

int32_t BayerToGrey(const uint8_t* raw, uint8_t* destination, int32_t width, int32_t height) {
    const Mosaic mosaic{raw, width, height};
    for (int32_t r = 0; r < height; ++r) {
        for (int32_t c = 0; c < width; ++c) destination[r * width + c] = mosaic.Grey(c, r);
    }
    return 1;
}

int32_t CropRect(int32_t source_width, int32_t source_height, const uint8_t* source,
                 uint8_t* destination, uint16_t x, uint16_t y, uint16_t w, uint16_t h) {
    std::memset(destination, 128, static_cast<size_t>(w) * h);
    if (x + w > source_width) return -1;
    for (int32_t r = 0; r < h && y + r < source_height; ++r) {
        std::memcpy(destination + r * w, source + (y + r) * source_width + x, w);
    }
    return 0;
}

int32_t CropBayerToGrey(const uint8_t* raw, uint8_t* destination, uint16_t x, uint16_t y,
                        uint16_t w, uint16_t h) {
    std::memset(destination, 128, static_cast<size_t>(w) * h);
    if (x + w > kRawWidth) return -1;
    const Mosaic mosaic = RawMosaic(raw);
    for (int32_t r = 0; r < h && y + r < kRawHeight; ++r) {
        const int32_t row = y + r;
        uint8_t* out = destination + r * w;
        if (row == 0 || row == kRawHeight - 1) {
            for (int32_t c = 0; c < w; ++c) out[c] = mosaic.Grey(x + c, row);
            continue;
        }
        const int32_t first = x == 0 ? 1 : x;
        const int32_t last = x + w == kRawWidth ? kRawWidth - 1 : x + w;
        if (x == 0 && w > 0) out[0] = mosaic.Grey(0, row);
        if (first < last) InnerBayerRow(raw, row, first, last, out + (first - x));
        if (last < x + w) out[last - x] = mosaic.Grey(last, row);
    }
    return 0;
}

double CubicTapM1(double t, double s) { return (s * (-t)) * (1 - t) * (1 - t); }
double CubicTap0(double t, double s) { return s * ((1 - t) + t * (1 - t) * (1 - t)); }
double CubicTapP1(double t, double s) { return s * (t + t * t * (1 - t)); }
double CubicTapP2(double t, double s) { return s * ((-t) * t * (1 - t)); }

namespace {

// The four taps of one fraction with the sample-independent parts evaluated once: each tap is
// then s times a weight, except the first, whose sample is multiplied in before its factors.
struct Taps {
    double neg_t, one_minus_t, w0, w1, w2;

    explicit Taps(double t)
        : neg_t(-t),
          one_minus_t(1 - t),
          w0((1 - t) + t * (1 - t) * (1 - t)),
          w1(t + t * t * (1 - t)),
          w2((-t) * t * (1 - t)) {}

    double Sum(double sm1, double s0, double s1, double s2) const {
        const double m1 = (sm1 * neg_t) * one_minus_t * one_minus_t;
        return m1 + s0 * w0 + s1 * w1 + s2 * w2;
    }
};

uint8_t Clamped(double value) {
    if (value > 255) return 255;
    if (value < 0) return 0;
    return static_cast<uint8_t>(value);
}

}  // namespace

void ResampleBicubic(const uint8_t* source, uint8_t* destination, int32_t sw, int32_t sh,
                     int32_t dw, int32_t dh) {
    // At equal sizes every fraction is 0, the taps weigh 0, 1, 0, 0 and each sum is exactly its
    // middle sample (-0 + s + 0 - 0 = s): the resampling is a copy.
    if (sw == dw && sh == dh) {
        std::memcpy(destination, source, static_cast<size_t>(dw) * dh);
        return;
    }
    std::memset(destination, 0, static_cast<size_t>(dw) * dh);
    const double sx = static_cast<double>(sw) / dw;
    const double sy = static_cast<double>(sh) / dh;

    DriverVector<int32_t> x0(dw);
    DriverVector<Taps> column_taps;
    column_taps.reserve(dw);
    for (int32_t c = 0; c < dw; ++c) {
        const double position = c * sx;
        x0[c] = static_cast<int32_t>(position);
        column_taps.emplace_back(position - x0[c]);
    }
    auto nearest_row = [&](int32_t r) {
        const uint8_t* row = source + static_cast<int32_t>(r * sy) * sw;
        for (int32_t c = 0; c < dw; ++c) destination[r * dw + c] = row[x0[c]];
    };
    for (int32_t r : {0, 1, dh - 1}) {
        if (r >= 0 && r < dh) nearest_row(r);
    }

    // Tables of the vector passes: per group of four columns the bytes that hold their samples
    // (x0 - 1 .. x0 + 2 of four columns lie within 16 bytes while sx stays below 4) and the taps'
    // factors as arrays.
    const bool vector = avx2::Available() && sx < 4;
    const int32_t groups = vector ? dw / 4 : 0;
    DriverVector<int32_t> base(groups);
    DriverVector<std::array<uint8_t, 16>> mask(groups);
    DriverVector<double> factors(5 * static_cast<size_t>(dw));
    double* neg_t = factors.data();
    double* one_minus_t = neg_t + dw;
    double* w0 = one_minus_t + dw;
    double* w1 = w0 + dw;
    double* w2 = w1 + dw;
    for (int32_t c = 0; c < dw; ++c) {
        neg_t[c] = column_taps[c].neg_t;
        one_minus_t[c] = column_taps[c].one_minus_t;
        w0[c] = column_taps[c].w0;
        w1[c] = column_taps[c].w1;
        w2[c] = column_taps[c].w2;
    }
    for (int32_t g = 0; g < groups; ++g) {
        base[g] = x0[4 * g] - 1;
        for (int32_t k = 0; k < 4; ++k) {
            for (int32_t j = 0; j < 4; ++j) {
                mask[g][4 * k + j] = static_cast<uint8_t>(x0[4 * g + j] - 1 + k - base[g]);
            }
        }
    }
    const avx2::ColumnGroups column_groups{
        groups, base.data(), reinterpret_cast<const uint8_t(*)[16]>(mask.data()),
        neg_t,  one_minus_t, w0,
        w1,     w2};
    const int32_t vector_columns = 4 * groups;

    // The horizontal sum of a source row at an output column does not depend on the output row:
    // each needed source row is summed once and kept while the next output rows use it.
    DriverVector<double> rows(4 * static_cast<size_t>(dw));
    int32_t held[4] = {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN};
    auto horizontal = [&](int32_t y) -> const double* {
        const int32_t slot = y & 3;
        double* sums = rows.data() + slot * dw;
        if (held[slot] == y) return sums;
        held[slot] = y;
        const uint8_t* row = source + static_cast<ptrdiff_t>(y) * sw;
        if (vector) avx2::HorizontalSums(row, column_groups, sums);
        for (int32_t c = vector_columns; c < dw; ++c) {
            const uint8_t* s = row + x0[c];
            sums[c] = column_taps[c].Sum(s[-1], s[0], s[1], s[2]);
        }
        return sums;
    };
    for (int32_t r = 2; r <= dh - 2; ++r) {
        const double position = r * sy;
        const int32_t y0 = static_cast<int32_t>(position);
        const Taps taps(position - y0);
        const double* above = horizontal(y0 - 1);
        const double* at = horizontal(y0);
        const double* below = horizontal(y0 + 1);
        const double* below2 = horizontal(y0 + 2);
        uint8_t* out = destination + r * dw;
        if (vector) {
            avx2::VerticalRow(above, at, below, below2, groups, taps.neg_t, taps.one_minus_t,
                              taps.w0, taps.w1, taps.w2, out);
        }
        for (int32_t c = vector_columns; c < dw; ++c) {
            out[c] = Clamped(taps.Sum(above[c], at[c], below[c], below2[c]));
        }
    }
}

}  // namespace kt705drv
