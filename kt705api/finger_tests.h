// The image tests of a capture step: finger present, finger still, and the status word that
// tells where the finger lies and how its grey levels spread. Each test copies small windows of
// the driver's current frame into the caller's work buffer; none looks at the whole frame.
#pragma once

#include <cstdint>

namespace kt705api {

// The status word: bit 15 always set, then a position code, 0x2000 (too little texture) or
// 0xC000 (no position fits), and one contrast class.
inline constexpr uint16_t kStatusMark = 0x8000;
inline constexpr uint16_t kStatusNoPosition = 0xC000;
inline constexpr uint16_t kStatusTooLittleTexture = 0x2000;
inline constexpr uint16_t kContrastBright = 0x20;
inline constexpr uint16_t kContrastDark = 0x40;
inline constexpr uint16_t kContrastBalanced = 0x80;
// What an empty sensor gives.
inline constexpr uint16_t kStatusIdle = 0xA080;

// Window sizes, and the room the work buffer must offer at least.
inline constexpr int kFingerWindow = 64;
inline constexpr int kGridWindow = 40;
inline constexpr int kContrastWindow = 160;
inline constexpr int kWorkBufferMinimum = kContrastWindow * kContrastWindow;

// The grab's time-out that every caller passes.
inline constexpr uint16_t kGrabTimeout = 500;

// 0 finger present, -1 absent, or a window read's error.
int32_t DetectFinger(uint8_t* work, uint16_t width, uint16_t height, int16_t lo, int16_t hi);
// 1 when the 64 x 64 window has many pixels far from its mean on both sides, else 0.
int32_t WindowHasRidges(const uint8_t* window, int16_t lo, int16_t hi);
// Grabs one more frame: 0 when the centre changed little, -1 when it moved, or an error.
int32_t DetectMotion(uint8_t* work, uint16_t width, uint16_t height);
// The status word (as a 32-bit value; read errors are ORed in unchanged).
int32_t ImageStatus(uint8_t* work, uint16_t width, uint16_t height, int32_t contrast_threshold,
                    int32_t position_threshold);
// Position code, 0x2000, 0xC000, or a read error.
int32_t PositionFlags(uint8_t* work, uint16_t width, uint16_t height, int32_t threshold);
// 1 when the 40 x 40 window's variance exceeds `threshold`.
int32_t WindowTextured(const uint8_t* window, int32_t threshold);
// 0x20, 0x40, 0x80, or a read error.
int32_t ContrastClass(uint8_t* work, uint16_t width, uint16_t height, int32_t threshold);
// Variance of `count` pixels; their mean goes to `mean`.
int32_t RunMeanVariance(const uint8_t* pixels, int32_t count, int16_t* mean);

struct SplitSums {
    int32_t above_sum = 0;
    int32_t above_count = 0;
    int32_t other_sum = 0;
    int32_t other_count = 0;
};
// Splits a 160 x 160 window into the pixels above their 16 x 16 block's mean and the others.
int32_t SplitByBlockMean(const uint8_t* window, SplitSums* sums);

}  // namespace kt705api
