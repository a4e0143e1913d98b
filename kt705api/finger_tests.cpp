// Finger presence, stillness, position and contrast, on windows of the current frame. Integer
// arithmetic only, every quotient truncated toward zero, so every result is exact.
#include "finger_tests.h"

#include <array>
#include <cstdlib>

#include "capture_results.h"
#include "device_calls.h"

namespace kt705api {
namespace {

constexpr int kFingerPixels = kFingerWindow * kFingerWindow;
constexpr int kGridPixels = kGridWindow * kGridWindow;
constexpr int kContrastPixels = kContrastWindow * kContrastWindow;
// A tenth of a finger window: how many of its darkest or brightest pixels make its dark or
// bright mean.
constexpr int kTailPixels = 409;
// The stillness bar: a mean difference of 30 grey levels over the centre window.
constexpr int32_t kMovingSum = 122880;
// Fewer textured grid windows than this leave a part of the grid, or the whole, sparse.
constexpr int kSparseBelow = 6;
// Both sides of a contrast split need this many pixels to be weighed.
constexpr int32_t kSplitMinimum = 1280;

int32_t ReadWindow(uint8_t* destination, uint16_t width, uint16_t height, int x, int y, int size) {
    // A negative corner wraps to a large column or row, which the read refuses as outside.
    return ReadFrameWindow(width, height, destination, static_cast<uint16_t>(x),
                           static_cast<uint16_t>(y), static_cast<uint16_t>(size),
                           static_cast<uint16_t>(size));
}

}  // namespace

int32_t WindowHasRidges(const uint8_t* window, int16_t lo, int16_t hi) {
    std::array<uint16_t, 256> histogram{};
    for (int i = 0; i < kFingerPixels; ++i) ++histogram[window[i]];
    int32_t sum = 0;
    for (int v = 0; v < 256; ++v) sum += v * histogram[v];
    const int32_t mean = sum / kFingerPixels;

    // Whole bins are taken until the tail holds enough pixels.
    int32_t dark_count = 0, dark_sum = 0;
    for (int v = 0; v < 256 && dark_count < kTailPixels; ++v) {
        dark_count += histogram[v];
        dark_sum += v * histogram[v];
    }
    int32_t bright_count = 0, bright_sum = 0;
    for (int v = 255; v >= 0 && bright_count < kTailPixels; --v) {
        bright_count += histogram[v];
        bright_sum += v * histogram[v];
    }
    const int32_t dark_mean = dark_sum / dark_count;
    const int32_t bright_mean = bright_sum / bright_count;

    int32_t spread = bright_mean - dark_mean;
    if (spread < 0) spread = 0;
    if (spread > 255) spread = 255;
    spread = spread > 80 ? spread - 80 : 0;
    const int32_t margin = lo + spread / 10;

    int32_t far = 0;
    for (int v = 0; v < 256; ++v) {
        if (v < mean - margin) far += histogram[v];
        if (mean + margin <= 255 && v >= mean + margin) far += histogram[v];
    }
    return far * 100 / kFingerPixels > hi ? 1 : 0;
}

int32_t DetectFinger(uint8_t* work, uint16_t width, uint16_t height, int16_t lo, int16_t hi) {
    const int x0 = (width - kFingerWindow) / 2;
    const int y0 = (height - kFingerWindow) / 2;
    const int dx = width <= 208 ? 64 : 80;
    const int down = height <= 208 ? 64 : 80;
    const int up = height <= 208 ? 64 : 48;

    struct Window {
        int x, y, hi;
    };
    // The upper window lies partly outside the pressed area of most fingers, so it passes with
    // fewer far-off pixels.
    const std::array<Window, 5> windows{{{x0, y0, hi},
                                         {x0 + dx, y0, hi},
                                         {x0 - dx, y0, hi},
                                         {x0, y0 + down, hi},
                                         {x0, y0 - up, hi - 10}}};
    std::array<int32_t, 5> ridges{};
    for (size_t i = 0; i < windows.size(); ++i) {
        const int32_t read =
            ReadWindow(work, width, height, windows[i].x, windows[i].y, kFingerWindow);
        if (read != kSuccess) return read;
        ridges[i] = WindowHasRidges(work, lo, static_cast<int16_t>(windows[i].hi));
    }
    const bool middle = ridges[0] || ridges[1] || ridges[2];
    return ridges[3] && ridges[4] && middle ? 0 : -1;
}

int32_t DetectMotion(uint8_t* work, uint16_t width, uint16_t height) {
    const int x = (width - kFingerWindow) / 2;
    const int y = (height - kFingerWindow) / 2;
    uint8_t* before = work;
    uint8_t* after = work + kFingerPixels;
    int32_t result = ReadWindow(before, width, height, x, y, kFingerWindow);
    if (result != kSuccess) return result;
    result = GrabFrame(kGrabTimeout);
    if (result != kSuccess) return result;
    result = ReadWindow(after, width, height, x, y, kFingerWindow);
    if (result != kSuccess) return result;

    int32_t difference = 0;
    for (int i = 0; i < kFingerPixels; ++i) difference += std::abs(before[i] - after[i]);
    return difference >= kMovingSum ? -1 : 0;
}

int32_t WindowTextured(const uint8_t* window, int32_t threshold) {
    int16_t mean = 0;
    return RunMeanVariance(window, kGridPixels, &mean) > threshold ? 1 : 0;
}

int32_t PositionFlags(uint8_t* work, uint16_t width, uint16_t height, int32_t threshold) {
    constexpr int kGrid = 5;
    const int x0 = (width - kGrid * kGridWindow) / 2;
    const int y0 = (height - kGrid * kGridWindow) / 2;
    std::array<std::array<int32_t, kGrid>, kGrid> textured{};
    int total = 0;
    for (int r = 0; r < kGrid; ++r) {
        for (int c = 0; c < kGrid; ++c) {
            const int32_t read = ReadWindow(work, width, height, x0 + kGridWindow * c,
                                            y0 + kGridWindow * r, kGridWindow);
            if (read != kSuccess) return read;
            textured[r][c] = WindowTextured(work, threshold);
            total += textured[r][c];
        }
    }
    if (total < kSparseBelow) return kStatusTooLittleTexture;

    // The middle row and column belong to both halves.
    int upper = 0, lower = 0, left = 0, right = 0;
    for (int r = 0; r < kGrid; ++r) {
        for (int c = 0; c < kGrid; ++c) {
            if (r <= 2) upper += textured[r][c];
            if (r >= 2) lower += textured[r][c];
            if (c <= 2) left += textured[r][c];
            if (c >= 2) right += textured[r][c];
        }
    }
    int32_t code = 0;
    if (upper < kSparseBelow) code |= 0x100;
    if (lower < kSparseBelow) code |= 0x200;
    if (left < kSparseBelow) code |= 0x400;
    if (right < kSparseBelow) code |= 0x800;
    switch (code) {
        case 0:
        case 0x100:
        case 0x200:
        case 0x400:
        case 0x500:
        case 0x600:
        case 0x800:
        case 0x900:
        case 0xA00:
            return code;
        default:
            return kStatusNoPosition;
    }
}

int32_t RunMeanVariance(const uint8_t* pixels, int32_t count, int16_t* mean) {
    int32_t sum = 0;
    for (int32_t i = 0; i < count; ++i) sum += pixels[i];
    const int32_t m = sum / count;
    *mean = static_cast<int16_t>(m);
    int32_t squares = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t d = pixels[i] - m;
        squares += d * d;
    }
    return squares / count;
}

int32_t SplitByBlockMean(const uint8_t* window, SplitSums* sums) {
    constexpr int kBlock = 16;
    *sums = SplitSums{};
    for (int by = 0; by < kContrastWindow; by += kBlock) {
        for (int bx = 0; bx < kContrastWindow; bx += kBlock) {
            const uint8_t* block = window + by * kContrastWindow + bx;
            int32_t block_sum = 0;
            for (int r = 0; r < kBlock; ++r)
                for (int c = 0; c < kBlock; ++c) block_sum += block[r * kContrastWindow + c];
            const int32_t block_mean = block_sum / (kBlock * kBlock);
            // Counted without branches; the other side is what is left of the block.
            int32_t above_sum = 0, above_count = 0;
            for (int r = 0; r < kBlock; ++r) {
                for (int c = 0; c < kBlock; ++c) {
                    const int32_t p = block[r * kContrastWindow + c];
                    const int32_t above = p > block_mean;
                    above_count += above;
                    above_sum += above * p;
                }
            }
            sums->above_sum += above_sum;
            sums->above_count += above_count;
            sums->other_sum += block_sum - above_sum;
            sums->other_count += kBlock * kBlock - above_count;
        }
    }
    return 0;
}

int32_t ContrastClass(uint8_t* work, uint16_t width, uint16_t height, int32_t threshold) {
    const int32_t read = ReadWindow(work, width, height, (width - kContrastWindow) / 2,
                                    (height - kContrastWindow) / 2, kContrastWindow);
    if (read != kSuccess) return read;
    int16_t window_mean = 0;
    const int32_t v = RunMeanVariance(work, kContrastPixels, &window_mean);
    if (v == 0) return kContrastBalanced;

    SplitSums sums;
    int32_t m = 0, above_mean = 0, other_mean = 0;
    if (v > threshold) {
        SplitByBlockMean(work, &sums);
        if (sums.above_count >= kSplitMinimum && sums.other_count >= kSplitMinimum) {
            m = window_mean;
            above_mean = sums.above_sum / sums.above_count;
            other_mean = sums.other_sum / sums.other_count;
        }
    }
    // Each side's weighted squared distance from the window mean, as a share of the variance in
    // tenths of a percent.
    const int32_t above = sums.above_count * (above_mean - m) * (above_mean - m) / kContrastPixels;
    const int32_t other = sums.other_count * (other_mean - m) * (other_mean - m) / kContrastPixels;
    const int32_t score = (above - other) * 1000 / v;
    if (score > 120) return kContrastBright;
    if (score < -50) return kContrastDark;
    return kContrastBalanced;
}

int32_t ImageStatus(uint8_t* work, uint16_t width, uint16_t height, int32_t contrast_threshold,
                    int32_t position_threshold) {
    const int32_t position = PositionFlags(work, width, height, position_threshold);
    const int32_t contrast = ContrastClass(work, width, height, contrast_threshold);
    return position | contrast | kStatusMark;
}

}  // namespace kt705api
