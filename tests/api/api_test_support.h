// What the capture library's unit tests share: a fresh library and driver stand-in per test,
// and frames painted with the patterns the finger tests look for.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "capture_sequence.h"
#include "fake_driver.h"
#include "kt705api.h"

namespace api_test {

inline std::vector<int>& Sleeps() {
    static std::vector<int> sleeps;
    return sleeps;
}

inline void RecordSleep(int milliseconds) { Sleeps().push_back(milliseconds); }

// Fills the w x h rectangle at (x, y) of a frame `width` pixels wide with `pixel(x, y)`.
template <typename Pixel>
void Paint(std::vector<uint8_t>& frame, int width, int x, int y, int w, int h, Pixel pixel) {
    for (int r = y; r < y + h; ++r)
        for (int c = x; c < x + w; ++c) frame[size_t(r) * width + c] = pixel(c, r);
}

// Ridges: stripes of 0 and 255, four columns each.
inline uint8_t Ridges(int x, int /*y*/) { return (x / 4) % 2 ? 255 : 0; }
// The same stripes shifted by four columns: every pixel changes by 255.
inline uint8_t ShiftedRidges(int x, int /*y*/) { return (x / 4) % 2 ? 0 : 255; }

// A frame covered with ridges.
inline std::vector<uint8_t> FingerFrame(int width = 264, int height = 324,
                                        uint8_t (*pixel)(int, int) = Ridges) {
    std::vector<uint8_t> frame(size_t(width) * height);
    Paint(frame, width, 0, 0, width, height, pixel);
    return frame;
}

class ApiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fake_driver::Reset();
        kt705api::Context() = kt705api::CaptureContext{};
        kt705api::g_sleep = RecordSleep;
        Sleeps().clear();
    }

    // A connected library with an open stand-in and an empty call log.
    void Connect() {
        ASSERT_EQ(FP_ConnectCaptureDriver(0), 665);
        fake_driver::S().calls.clear();
    }

    std::vector<uint8_t>& frame() { return fake_driver::S().frame; }
    std::vector<std::string>& calls() { return fake_driver::S().calls; }
};

}  // namespace api_test
