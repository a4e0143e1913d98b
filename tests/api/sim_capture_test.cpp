// The capture library on the driver over the simulated scanner: connects, the capture step's
// result sequences for an empty sensor and a finger that is held still, moves, is lifted or is
// unplugged, and the images that come out of it.
#include <gtest/gtest.h>

#include <chrono>

#include "capture_sequence.h"
#include "finger_tests.h"
#include "gdi.h"
#include "image_files.h"
#include "image_record.h"
#include "kt705api.h"
#include "kt705drv.h"
#include "sim_scanner.h"

using namespace kt705api;
using namespace api_test;

namespace {

constexpr int32_t kIdle = -24448;  // 0xA080

class SimCapture : public ::testing::Test {
  protected:
    void SetUp() override {
        _01_drv_13();
        sim::Scanner::Get().Reset();
        Context() = CaptureContext{};
    }
    void TearDown() override {
        if (handle != 0) FP_DestroyCaptureHandle(665, handle);
        FP_DisconnectCaptureDriver(665);
    }
    // Connects on the empty sensor (the first open of a process calibrates on it), then puts
    // `scene` on the sensor and creates a capture handle.
    void Start(sim::Scene scene) {
        ASSERT_EQ(FP_ConnectCaptureDriver(0), 665);
        scene.finger_from += sim::Scanner::Get().FramesSent();
        if (scene.finger_until >= 0) scene.finger_until += sim::Scanner::Get().FramesSent();
        sim::Scanner::Get().SetScene(scene);
        handle = FP_CreateCaptureHandle(665);
        ASSERT_NE(handle, 0);
    }
    static sim::Scene Finger() {
        sim::Scene scene;
        scene.finger = true;
        return scene;
    }
    int32_t Step() { return FP_Capture(665, handle); }
    uint16_t State() { return CaptureRecords().Find(handle)->state; }

    intptr_t handle = 0;
};

TEST_F(SimCapture, EmptySensorIsIdleAndEachStepSleeps) {
    Start(sim::Scene{});
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Step(), kIdle) << i;
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100)) << i;
        EXPECT_EQ(Context().call_counter, 0);
        EXPECT_EQ(Context().thresholds.lo, 24);
    }
}

TEST_F(SimCapture, FingerHeldStillIsReadyOnTheThirdStep) {
    Start(Finger());
    const int frames = sim::Scanner::Get().FramesSent();
    const int32_t first = Step();
    const int32_t second = Step();
    EXPECT_LT(first, 0);
    EXPECT_NE(first, kIdle);
    EXPECT_LT(second, 0);
    EXPECT_EQ(State(), 3);
    EXPECT_EQ(Step(), 0);
    EXPECT_EQ(State(), 0);
    // One grab in each of the first two steps, none in the third.
    EXPECT_EQ(sim::Scanner::Get().FramesSent() - frames, 2);
    EXPECT_EQ(Context().call_counter, 0);

    // The image the caller fetches now is the driver's frame, shown upright in the BMP.
    const intptr_t image = FP_CreateImageHandle(665, 8, 10);
    ASSERT_NE(image, 0);
    ASSERT_EQ(FP_GetImage(665, image), 0);
    std::vector<uint8_t> driver_frame(264 * 324);
    ASSERT_EQ(_01_drv_6(driver_frame.data(), 0, 0, 264, 324), 1);
    const std::string folder = OutputFolder("SimFingerHeldStill");
    const std::string path = folder + "/finger.bmp";
    ASSERT_EQ(FP_SaveImage(665, image, 13, path.c_str()), 0);
    EXPECT_EQ(FileBytes(path).size(), 86614u);
    EXPECT_EQ(PictureSize(path), "264 324");
    EXPECT_EQ(PictureGrey(path), driver_frame);
    ASSERT_EQ(FP_SaveImage(665, image, 12, (folder + "/finger.raw").c_str()), 0);
    EXPECT_EQ(FileBytes(folder + "/finger.raw"), driver_frame);

    vantrel::DrawingSurface surface;
    surface.Resize(264, 324);
    EXPECT_EQ(FP_DisplayImage(665, &surface, image, 0, 0, 264, 324), 0);
    for (int i : {0, 264 * 100 + 50, 264 * 324 - 1})
        EXPECT_EQ(surface.pixels[i] & 0xFF, driver_frame[i]) << i;
    FP_DestroyImageHandle(665, image);
}

TEST_F(SimCapture, MovingFingerIsNeverReadyAndLowersTheThresholds) {
    sim::Scene scene = Finger();
    scene.step_x = 6;
    scene.step_y = 4;
    Start(scene);
    for (int step = 1; step <= 18; ++step) {
        const int32_t result = Step();
        EXPECT_NE(result, 0) << step;
        EXPECT_NE(result, kIdle) << step;
        EXPECT_EQ(Context().call_counter, step - 1) << step;
        const int16_t expected_hi = step >= 17 ? 44 : step >= 9 ? 50 : 56;
        EXPECT_EQ(Context().thresholds.hi, expected_hi) << step;
    }
    // The finger goes: idle, and the step after it starts the thresholds over.
    sim::Scanner::Get().LiftFinger();
    int32_t result = 0;
    for (int i = 0; i < 3 && result != kIdle; ++i) result = Step();
    EXPECT_EQ(result, kIdle);
    Step();
    EXPECT_EQ(Context().call_counter, 0);
    EXPECT_EQ(Context().thresholds.hi, 56);
}

TEST_F(SimCapture, FingerLiftedWhileFoundGivesTheIdleWordWithoutSleep) {
    Start(Finger());
    EXPECT_NE(Step(), kIdle);
    EXPECT_EQ(State(), 1);
    sim::Scanner::Get().LiftFinger();
    // The stillness grab sees the empty sensor: moved, back to waiting, no sleep on this step.
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Step(), kIdle);
    const auto lifted = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(State(), 0);
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(Step(), kIdle);
    const auto idle = std::chrono::steady_clock::now() - start;
    EXPECT_GE(idle, std::chrono::milliseconds(100));
    // Only the waiting step sleeps; both made one grab.
    EXPECT_LT(lifted, idle);
}

TEST_F(SimCapture, UnpluggedMidCaptureNeverReportsAnImage) {
    Start(Finger());
    EXPECT_NE(Step(), kIdle);
    sim::Scanner::Get().SetPresent(false);
    std::vector<int32_t> results;
    for (int i = 0; i < 4; ++i) results.push_back(Step());
    for (int32_t r : results) EXPECT_NE(r, 0);
    // Waiting for a finger, the grab fails.
    EXPECT_EQ(results.back(), -1);
    EXPECT_EQ(State(), 0);
}

TEST_F(SimCapture, ConnectTwiceReopens) {
    EXPECT_EQ(FP_ConnectCaptureDriver(0), 665);
    EXPECT_EQ(FP_ConnectCaptureDriver(665), 665);
    EXPECT_EQ(sim::Scanner::Get().Opens(), 2);
    EXPECT_EQ(Context().width, 264);
    EXPECT_EQ(Context().height, 324);
}

TEST_F(SimCapture, ConnectWithoutScannerFails) {
    sim::Scanner::Get().SetPresent(false);
    EXPECT_EQ(FP_ConnectCaptureDriver(0), 0);
    EXPECT_EQ(Context().width, 0);
    EXPECT_EQ(Context().height, 0);
    EXPECT_EQ(FP_CreateCaptureHandle(0), 0);
    EXPECT_EQ(FP_CreateImageHandle(0, 8, 10), 0);
    EXPECT_EQ(FP_Capture(0, 0), -1);
}

TEST_F(SimCapture, HalfFrameComesFromTheDriversHalfCopy) {
    Start(Finger());
    const intptr_t image = FP_CreateImageHandle(665, 8, 11);
    ASSERT_NE(image, 0);
    ASSERT_EQ(FP_GetImage(665, image), 0);
    std::vector<uint8_t> half(132 * 162);
    ASSERT_EQ(_01_drv_7(half.data()), 1);
    const ImageRecord& r = *ImageRecords().Find(image);
    for (int row = 0; row < 162; ++row)
        ASSERT_TRUE(std::equal(half.begin() + row * 132, half.begin() + (row + 1) * 132,
                               r.pixels.begin() + (161 - row) * 132))
            << row;
    FP_DestroyImageHandle(665, image);
}

}  // namespace
