// What the simulated scanner checks of the driver's requests and how its setting shows in its
// picture: frames started too early or in the dark, the levels of its registers, and replies
// that a closed connection leaves behind.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "context.h"
#include "sim_scanner.h"
#include "transport.h"

namespace kt705drv {
namespace {

using Bytes = std::vector<uint8_t>;

class ScannerChecks : public testing::Test {
  protected:
    void SetUp() override {
        std::memset(&g_driver, 0, sizeof g_driver);
        sim().Reset();
        ASSERT_EQ(UsbOpenDevice(), 1);
    }
    void TearDown() override { UsbCloseDevice(); }

    static sim::Scanner& sim() { return sim::Scanner::Get(); }

    // The mean of the 200 x 200 pixels in the middle of a raw frame.
    static double CentreMean(const uint8_t* raw) {
        double sum = 0;
        for (int r = 140; r < 340; ++r) {
            for (int c = 220; c < 420; ++c) sum += raw[r * kRawWidth + c];
        }
        return sum / 40000;
    }
    // A frame read the driver's way, with the lights on long enough.
    double LitFrameMean() {
        EXPECT_EQ(ReadRawFrame(frame_), 1);
        return CentreMean(frame_);
    }

    uint8_t frame_[kRawFrameBytes];
};

TEST_F(ScannerChecks, FrameStartedTooEarlyOrWithoutLightComesOutDark) {
    const double lit = LitFrameMean();
    EXPECT_GT(lit, 120);
    EXPECT_EQ(sim().DarkFrames(), 0);

    const struct {
        const char* name;
        std::vector<Bytes> before_start;
    } cases[] = {
        {"lights just switched on", {{0x00, 0x07, 0x07}}},
        {"lights switched off again", {{0x00, 0x07, 0x07}, {0x00, 0x07, 0x00}}},
        {"lights never on", {}},
    };
    ScannerPipes* pipes = g_driver.DeviceFile;
    // The frame of the commands, and whether they all went out within the settle time: a test
    // thread held up that long on a loaded machine would have started it in time after all.
    auto frame_after = [&](const std::vector<Bytes>& before_start) {
        UsbSetLeds(0, 0, 0);
        const auto sent = std::chrono::steady_clock::now();
        EXPECT_TRUE(pipes->QueueRead(kFramePipe, frame_, kRawFrameBytes));
        for (const Bytes& command : before_start) {
            EXPECT_TRUE(pipes->WritePipe(kCommandPipe, command.data(), 3));
        }
        const uint8_t start[2] = {0x00, 0x0A};
        EXPECT_TRUE(pipes->WritePipe(kCommandPipe, start, 2));
        const bool quick = std::chrono::steady_clock::now() - sent < sim::kLightsSettle;
        EXPECT_EQ(pipes->WaitQueued(500), WaitResult::kCompleted);
        pipes->EndRequest();
        return quick;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int dark = 0;
        for (int attempt = 0; attempt < 10; ++attempt) {
            dark = sim().DarkFrames();
            if (frame_after(c.before_start)) break;
        }
        EXPECT_LT(CentreMean(frame_), lit / 8);
        EXPECT_EQ(sim().DarkFrames(), dark + 1);
    }
}

TEST_F(ScannerChecks, SensorSettingScalesThePicture) {
    // The default record: LevelLow 0x40, LevelHigh 100.
    const struct {
        const char* name;
        uint8_t kind;
        std::vector<Bytes> commands;
        double low, high;  // the picture's brightness relative to the record's setting
    } cases[] = {
        {"grey, level 120", 0, {{0x21, 0x10, 120}}, 1.18, 1.22},
        {"grey, level 80", 0, {{0x21, 0x10, 80}}, 0.78, 0.82},
        {"grey, another register", 0, {{0x21, 0x06, 80}}, 0.99, 1.01},
        {"colour, high part 110", 3, {{0x5D, 0x09, 0x00}, {0x5D, 0x80, 220}}, 1.08, 1.12},
        {"colour, low part 0x80 more", 3, {{0x5D, 0x35, 0x00}, {0x5D, 0x80, 0xC0}}, 1.0, 1.01},
        {"colour, low speed alone", 3, {{0x60, 0x04, 0x00}}, 1.5, 6.0},  // saturates
        {"colour, low speed with its level",
         3,
         {{0x60, 0x04, 0x00}, {0x5D, 0x09, 0x00}, {0x5D, 0x80, 32}},
         0.95,
         0.99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UsbCloseDevice();
        sim().Reset();
        sim().SetSensorKind(c.kind);
        ASSERT_EQ(UsbOpenDevice(), 1);
        const double at_record = LitFrameMean();
        for (const Bytes& command : c.commands) UsbSendCommand(command[0], command[1], command[2]);
        const double ratio = LitFrameMean() / at_record;
        EXPECT_GE(ratio, c.low);
        EXPECT_LE(ratio, c.high);
    }
}

TEST_F(ScannerChecks, RepliesLeftUnreadGoWithTheConnection) {
    UsbSendCommand(0x51, 0x1C, 0x05);  // its one-byte reply is never read
    UsbCloseDevice();
    ASSERT_EQ(UsbOpenDevice(), 1);
    char version[10] = {};
    EXPECT_EQ(RequestFirmwareVersion(reinterpret_cast<uint8_t*>(version)), 1);
    EXPECT_EQ(std::string(version), "FW1.00 20");
}

}  // namespace
}  // namespace kt705drv
