// The gain map's 7 x 7 median as the driver first computed it, sorting the 49 values of every
// neighbourhood with a recursive quicksort: the reference that the driver's sliding histogram
// must match value for value, and the baseline of its benchmark.
#pragma once

#include <cstdint>
#include <vector>

namespace sorted_median {

inline void SwapInts(int32_t* values, int32_t i, int32_t j) {
    const int32_t held = values[i];
    values[i] = values[j];
    values[j] = held;
}

// Moves the middle element to the front as the pivot.
inline void QuickSortInts(int32_t* values, int32_t left, int32_t right) {
    if (left >= right) return;
    SwapInts(values, left, (left + right) / 2);
    int32_t last = left;
    for (int32_t i = left + 1; i <= right; ++i) {
        if (values[i] < values[left]) SwapInts(values, ++last, i);
    }
    SwapInts(values, left, last);
    QuickSortInts(values, left, last - 1);
    QuickSortInts(values, last + 1, right);
}

inline int32_t MedianOfInts(int32_t* values, int32_t n) {
    QuickSortInts(values, 0, n - 1);
    return values[n / 2];
}

// Rows 3 .. h - 4 and columns 3 .. w - 4 from the unfiltered map; the rest keeps its values.
inline void MedianFilter7x7(uint8_t* map, int32_t w, int32_t h) {
    const std::vector<uint8_t> unfiltered(map, map + static_cast<size_t>(w) * h);
    int32_t neighbourhood[49];
    for (int32_t r = 3; r <= h - 4; ++r) {
        for (int32_t c = 3; c <= w - 4; ++c) {
            int32_t k = 0;
            for (int32_t dr = -3; dr <= 3; ++dr) {
                for (int32_t dc = -3; dc <= 3; ++dc)
                    neighbourhood[k++] = unfiltered[(r + dr) * w + c + dc];
            }
            map[r * w + c] = static_cast<uint8_t>(MedianOfInts(neighbourhood, 49));
        }
    }
}

}  // namespace sorted_median
