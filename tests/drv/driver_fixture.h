// A driver in its just-loaded state on a freshly reset simulated scanner, for the tests that run
// the driver's entry points and inner routines in-process.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "context.h"
#include "frame.h"
#include "kt705drv.h"
#include "sim_scanner.h"
#include "transport.h"

namespace kt705drv {

using Bytes = std::vector<uint8_t>;

// The scanner's record as the driver keeps it.
inline CalibrationRecord RecordOf(const sim::Record& bytes) {
    CalibrationRecord record;
    std::copy(bytes.begin(), bytes.end(), record.bytes);
    return record;
}

class DriverTest : public testing::Test {
  protected:
    void SetUp() override {
        _01_drv_13();
        std::memset(&g_driver, 0, sizeof g_driver);
        sim().Reset();
    }
    void TearDown() override {
        _01_drv_13();
        UsbCloseDevice();  // also a device opened without the open, as the transport tests do
        g_allocate_zeroed = saved_allocator_;
        // The scanner's own check of every frame the test had the driver take.
        EXPECT_EQ(sim().DarkFrames(), 0) << "frames started with the lights off or too early";
    }

    static sim::Scanner& sim() { return sim::Scanner::Get(); }

    // The commands the scanner received since the last call.
    std::vector<Bytes> NewCommands() {
        const std::vector<Bytes> all = sim().Commands();
        std::vector<Bytes> fresh(all.begin() + static_cast<long>(seen_), all.end());
        seen_ = all.size();
        return fresh;
    }
    void ForgetCommands() { seen_ = sim().Commands().size(); }

    // Opens on the scanner as it is set up, expecting success.
    void Open() {
        ASSERT_EQ(_01_drv_12(nullptr), 0);
        ForgetCommands();
    }

    // A raw frame of one value everywhere, from every frame the scanner sends.
    void UniformFrames(uint8_t value) {
        sim().SetFrameSource(
            [value](int, uint8_t* raw) { std::memset(raw, value, sim::kRawFrameBytes); });
    }

    std::vector<uint8_t> FrameBuffer() const {
        return {g_driver.FrameBuffer, g_driver.FrameBuffer + kImageWidth * kImageHeight};
    }

  private:
    void* (*const saved_allocator_)(size_t) = g_allocate_zeroed;
    size_t seen_ = 0;
};

}  // namespace kt705drv
