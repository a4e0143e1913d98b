// AVX2 forms of the Bayer conversion, the two passes of the bicubic resampling and the stretch.
// Every double operation is the same IEEE operation, in the same order, as in the plain loops; the
// integer steps are exact rewrites (see the comments).
#include "avx2_kernels.h"

#include <immintrin.h>

namespace kt705drv::avx2 {

namespace {

// Widens 16 pixels to 16-bit lanes, so that sums of four neighbours, at most 1020, cannot
// overflow. Needs 16 readable bytes at any alignment.
__m256i Load16(const uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// (a + b + 1) >> 1 and (a + b + c + d + 2) >> 2: the rounded means of two and four neighbours,
// exact because a single-precision quotient by 2 or 4 of such small sums is exact.
__m256i Mean2(__m256i sum) {
    return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(1)), 1);
}
__m256i Mean4(__m256i sum) {
    return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(2)), 2);
}

}  // namespace

// Converts whole blocks of 16 columns and returns the first column not done, which the caller must
// finish. From 2 to 639 it handles 39 blocks and returns 626. `first` must be even to suit the
// lane mask. The neighbours are read too, so there must be a row above and below, a column before
// `first` and one after the last block. out[0] belongs to column `first`.
int32_t InnerBayerBlocks(const uint8_t* raw, int32_t row, int32_t first, int32_t last,
                         uint8_t* out) {
    const uint8_t* up = raw + (row - 1) * 640;
    const uint8_t* mid = raw + row * 640;
    const uint8_t* down = raw + (row + 1) * 640;
    const bool odd_row = row % 2 != 0;
    // Lanes alternate even and odd columns when a block starts at an even column.
    const __m256i even_lane = _mm256_set1_epi32(0x0000FFFF);
    // The pairs must match the interleaving below: red meets the low half, 299, and green the high
    // half, 587. In the other pair blue meets 114 and a constant one meets 500, which adds the
    // rounding term without an extra addition.
    const __m256i weights_rg = _mm256_set1_epi32(587 << 16 | 299);
    const __m256i weights_b1 = _mm256_set1_epi32(500 << 16 | 114);
    const __m256i ones = _mm256_set1_epi16(1);
    int32_t c = first;
    for (; c + 16 <= last; c += 16) {
        const __m256i p = Load16(mid + c);
        const __m256i left = Load16(mid + c - 1);
        const __m256i right = Load16(mid + c + 1);
        const __m256i above = Load16(up + c);
        const __m256i below = Load16(down + c);
        const __m256i corners =
            _mm256_add_epi16(_mm256_add_epi16(Load16(up + c - 1), Load16(up + c + 1)),
                             _mm256_add_epi16(Load16(down + c - 1), Load16(down + c + 1)));
        const __m256i across = _mm256_add_epi16(left, right);
        const __m256i along = _mm256_add_epi16(above, below);
        const __m256i cross = Mean4(_mm256_add_epi16(along, across));
        const __m256i diagonal = Mean4(corners);
        __m256i red, green, blue;
        // The blend takes its second operand in even columns. Even rows have green in even columns
        // and red in odd ones; odd rows have blue, then green. A missing colour comes from its
        // neighbours, except that blue at a green pixel is the pixel's own value, so odd rows need
        // no blend for blue.
        if (!odd_row) {
            red = _mm256_blendv_epi8(p, Mean2(across), even_lane);
            green = _mm256_blendv_epi8(cross, p, even_lane);
            blue = _mm256_blendv_epi8(diagonal, p, even_lane);
        } else {
            red = _mm256_blendv_epi8(Mean2(along), diagonal, even_lane);
            green = _mm256_blendv_epi8(p, cross, even_lane);
            blue = p;
        }
        // 299 R + 587 G + 114 B + 500 in 32 bits from two pairwise products.
        const __m256i low =
            _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(red, green), weights_rg),
                             _mm256_madd_epi16(_mm256_unpacklo_epi16(blue, ones), weights_b1));
        // Unpacking splits each 128-bit half separately, and so does the pack below, so the pixels
        // return to their order without a permutation.
        const __m256i high =
            _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(red, green), weights_rg),
                             _mm256_madd_epi16(_mm256_unpackhi_epi16(blue, ones), weights_b1));
        // x / 1000 = ((x >> 3) * 33555) >> 22 for every x up to 255,500 (checked exhaustively).
        const __m256i eighths =
            _mm256_packus_epi32(_mm256_srli_epi32(low, 3), _mm256_srli_epi32(high, 3));
        // The high half of the product is a shift by 16, and 6 more make 22. For three colours of
        // 100 the sum is 100,500: its eighth is 12,562, the high half 6,431, and the shift gives
        // 100. The largest eighth, 31,937, fits 16 bits.
        const __m256i grey =
            _mm256_srli_epi16(_mm256_mulhi_epu16(eighths, _mm256_set1_epi16(33555)), 6);
        // This pack leaves pixels 0 to 7 twice in the lower half and 8 to 15 twice in the upper.
        // The permutation brings one copy of each together in the low 16 bytes.
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(grey, grey), 0xD8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (c - first)),
                         _mm256_castsi256_si128(bytes));
    }
    return c;
}

// Each group yields four output columns. One 16-byte load must cover all their source pixels, and
// the mask sorts these into four runs of four bytes, one run per tap. The row therefore needs 16
// readable bytes from every base, and `sums` room for 4 x groups values.
void HorizontalSums(const uint8_t* row, const ColumnGroups& columns, double* sums) {
    for (int32_t g = 0; g < columns.groups; ++g) {
        const __m128i bytes =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + columns.base[g]));
        const __m128i taps = _mm_shuffle_epi8(
            bytes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns.mask[g])));
        const __m256d sm1 = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(taps));
        const __m256d s0 = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(taps, 4)));
        const __m256d s1 = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(taps, 8)));
        const __m256d s2 = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(taps, 12)));
        const int32_t c = 4 * g;
        const __m256d one_minus_t = _mm256_loadu_pd(columns.one_minus_t + c);
        // The first tap is multiplied by its three factors one after another. Folding them into
        // one weight beforehand could round differently and change the last bit.
        const __m256d m1 = _mm256_mul_pd(
            _mm256_mul_pd(_mm256_mul_pd(sm1, _mm256_loadu_pd(columns.neg_t + c)), one_minus_t),
            one_minus_t);
        // Products and sums stay separate and in this order. A fused multiply-add would round once
        // instead of twice and could differ from the plain loops.
        __m256d sum = _mm256_add_pd(m1, _mm256_mul_pd(s0, _mm256_loadu_pd(columns.w0 + c)));
        sum = _mm256_add_pd(sum, _mm256_mul_pd(s1, _mm256_loadu_pd(columns.w1 + c)));
        sum = _mm256_add_pd(sum, _mm256_mul_pd(s2, _mm256_loadu_pd(columns.w2 + c)));
        _mm256_storeu_pd(sums + c, sum);
    }
}

// Blends four rows of doubles into one row of pixels. One set of weights serves the whole row, and
// the factors are applied in the same order as in HorizontalSums.
void VerticalRow(const double* above, const double* at, const double* below, const double* below2,
                 int32_t groups, double neg_t, double one_minus_t, double w0, double w1, double w2,
                 uint8_t* out) {
    const __m256d vneg_t = _mm256_set1_pd(neg_t);
    const __m256d vone_minus_t = _mm256_set1_pd(one_minus_t);
    const __m256d vw0 = _mm256_set1_pd(w0);
    const __m256d vw1 = _mm256_set1_pd(w1);
    const __m256d vw2 = _mm256_set1_pd(w2);
    const __m256d zero = _mm256_setzero_pd();
    const __m256d top = _mm256_set1_pd(255.0);
    for (int32_t g = 0; g < groups; ++g) {
        const int32_t c = 4 * g;
        const __m256d m1 = _mm256_mul_pd(
            _mm256_mul_pd(_mm256_mul_pd(_mm256_loadu_pd(above + c), vneg_t), vone_minus_t),
            vone_minus_t);
        __m256d sum = _mm256_add_pd(m1, _mm256_mul_pd(_mm256_loadu_pd(at + c), vw0));
        sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_loadu_pd(below + c), vw1));
        sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_loadu_pd(below2 + c), vw2));
        // Clamping to 0 .. 255 before truncating gives 255 above 255, 0 below 0, else trunc.
        const __m128i whole = _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(sum, zero), top));
        const __m128i bytes = _mm_packus_epi16(_mm_packus_epi32(whole, whole), whole);
        const int32_t four = _mm_cvtsi128_si32(bytes);
        // Copies exactly four bytes, so nothing past 4 x groups is written and `out` needs no
        // alignment.
        __builtin_memcpy(out + c, &four, 4);
    }
}

// Handles only whole runs of 16 and leaves the last n % 16 pixels untouched for the caller: of 100
// pixels, 96 are done. Each run is loaded completely before it is stored, so `in` and `out` may be
// the same row.
void StretchRow(const uint8_t* in, int32_t n, double gain, double offset, uint8_t* out) {
    const __m256d vgain = _mm256_set1_pd(gain);
    const __m256d voffset = _mm256_set1_pd(offset);
    const __m256d zero = _mm256_setzero_pd();
    const __m256d top = _mm256_set1_pd(255.0);
    // Four pixels from the low four bytes: p x gain + offset, clamped, truncated to int32.
    auto line = [&](__m128i four) {
        const __m256d p = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(four));
        const __m256d v = _mm256_add_pd(_mm256_mul_pd(p, vgain), voffset);
        // With gain 1.5 and offset -20, 101 gives 131.5 and becomes 131, 200 gives 280 and becomes
        // 255, and 10 gives -5 and becomes 0. Clamping first also keeps the conversion within the
        // range of int32.
        return _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(v, zero), top));
    };
    for (int32_t i = 0; i + 16 <= n; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i low = _mm_packus_epi32(line(bytes), line(_mm_srli_si128(bytes, 4)));
        const __m128i high =
            _mm_packus_epi32(line(_mm_srli_si128(bytes, 8)), line(_mm_srli_si128(bytes, 12)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
    }
}

}  // namespace kt705drv::avx2
