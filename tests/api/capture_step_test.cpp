// The device-call layer, connect, capture handles and the capture step, against the driver
// stand-in: exact driver calls, the result sequences and the process-wide thresholds.
#include <algorithm>

#include "api_test_support.h"
#include "capture_results.h"
#include "device_calls.h"
#include "finger_tests.h"
#include "kt705drv.h"

using namespace kt705api;
using namespace api_test;

namespace {

using Calls = std::vector<std::string>;

TEST_F(ApiTest, GrabFrameCallsTheDriverInOrder) {
    struct Case {
        const char* name;
        bool open;
        int32_t grab_answer;
        // How many polls answer "not done" before one succeeds: 2 gives three drv3 calls in a row.
        int poll_zeros;
        int32_t expected;
        Calls calls;
    };
    const std::vector<Case> cases = {
        {"frame", true, 1, 0, 0, {"drv1", "drv2", "drv4 500", "drv3", "drv1"}},
        {"polled until done",
         true,
         1,
         2,
         0,
         {"drv1", "drv2", "drv4 500", "drv3", "drv3", "drv3", "drv1"}},
        {"device closed", false, 1, 0, -1, {"drv1", "drv2", "drv4 500"}},
        {"no frame", true, 0, 0, -1, {"drv1", "drv2", "drv4 500"}},
    };
    for (const auto& c : cases) {
        // The reset also empties the call log, so each row is compared with its own calls only.
        fake_driver::Reset();
        fake_driver::S().open = c.open;
        fake_driver::S().grab_answer = c.grab_answer;
        fake_driver::S().poll_zeros = c.poll_zeros;
        EXPECT_EQ(GrabFrame(500), c.expected) << c.name;
        EXPECT_EQ(calls(), c.calls) << c.name;
    }
}

// A window is refused by arithmetic before the driver is asked to copy: x 200 plus width 64 is 264
// and passes, 201 plus 64 is 265 and gives -1011 with no drv6 in the log. Readiness comes earlier
// still, so a closed device gives -10 after drv11 alone.
TEST_F(ApiTest, ReadFrameWindowChecksReadinessThenBoundsThenAsks) {
    struct Case {
        const char* name;
        bool open, refuse;
        uint16_t x, y, w, h;
        int32_t expected;
        Calls calls;
    };
    const std::vector<Case> cases = {
        {"ends at the right edge", true, false, 200, 0, 64, 64, 0, {"drv11", "drv6 200,0,64,64"}},
        {"one past the right edge", true, false, 201, 0, 64, 64, -1011, {"drv11"}},
        {"ends at the bottom", true, false, 0, 260, 264, 64, 0, {"drv11", "drv6 0,260,264,64"}},
        {"one past the bottom", true, false, 0, 261, 264, 64, -1011, {"drv11"}},
        {"device closed", false, false, 0, 0, 64, 64, -10, {"drv11"}},
        {"copy refused", true, true, 0, 0, 64, 64, -1012, {"drv11", "drv6 0,0,64,64"}},
    };
    std::vector<uint8_t> destination(264 * 324);
    for (const auto& c : cases) {
        fake_driver::Reset();
        fake_driver::S().open = c.open;
        fake_driver::S().refuse_copies = c.refuse;
        EXPECT_EQ(ReadFrameWindow(264, 324, destination.data(), c.x, c.y, c.w, c.h), c.expected)
            << c.name;
        EXPECT_EQ(calls(), c.calls) << c.name;
    }
}

TEST_F(ApiTest, WindowArrivesRowAfterRow) {
    fake_driver::S().open = true;
    // Values rise by 7 per column and 13 per row, modulo 256, so swapped axes or a wrong starting
    // point would show.
    Paint(frame(), 264, 0, 0, 264, 324, [](int x, int y) { return uint8_t(x * 7 + y * 13); });
    // The window is packed: its rows follow each other every 3 bytes, not every 264 as in the
    // frame.
    std::vector<uint8_t> window(3 * 2);
    ASSERT_EQ(ReadFrameWindow(264, 324, window.data(), 10, 20, 3, 2), 0);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(window[r * 3 + c], uint8_t((10 + c) * 7 + (20 + r) * 13));
}

TEST_F(ApiTest, ReadinessAndHalfFrame) {
    EXPECT_EQ(CheckDeviceReady(), -10);
    // Half the frame's width by half its height. The fill of 7 makes the 0 found at the end proof
    // that the copy wrote to the buffer.
    std::vector<uint8_t> half(132 * 162, 7);
    EXPECT_EQ(ReadHalfFrame(half.data()), -10);
    EXPECT_EQ(fake_driver::CallsStartingWith("drv7").size(), 0u);
    fake_driver::S().open = true;
    EXPECT_EQ(CheckDeviceReady(), 102);
    fake_driver::S().refuse_copies = true;
    EXPECT_EQ(ReadHalfFrame(half.data()), -1);
    fake_driver::S().refuse_copies = false;
    EXPECT_EQ(ReadHalfFrame(half.data()), 0);
    EXPECT_EQ(half[0], 0);
}

TEST_F(ApiTest, ConnectOpensAndReadsTheFrameSize) {
    EXPECT_EQ(FP_ConnectCaptureDriver(0), 665);
    EXPECT_EQ(calls(), (Calls{"drv12", "dimension"}));
    EXPECT_EQ(Context().width, 264);
    EXPECT_EQ(Context().height, 324);

    // A second connect closes first, and gives the same value.
    calls().clear();
    EXPECT_EQ(FP_ConnectCaptureDriver(0), 665);
    EXPECT_EQ(calls(), (Calls{"drv13", "drv12", "dimension"}));

    calls().clear();
    FP_DisconnectCaptureDriver(665);
    EXPECT_EQ(calls(), (Calls{"drv13"}));
    EXPECT_EQ(Context().connection, 0);
    // Not connected: nothing happens, and the frame size stays.
    calls().clear();
    FP_DisconnectCaptureDriver(0);
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(Context().width, 264);
}

TEST_F(ApiTest, FailedConnectClosesAgainAndKeepsTheFrameSize) {
    for (int32_t driver_result : {-1, -2, -10}) {
        // Starts each row afresh, so a width and height of 0 mean the size was not read, with
        // nothing left over from the row before.
        SetUp();
        fake_driver::S().open_result = driver_result;
        EXPECT_EQ(FP_ConnectCaptureDriver(0), 0) << driver_result;
        EXPECT_EQ(calls(), (Calls{"drv12", "drv13"}));
        EXPECT_EQ(Context().connection, 0);
        EXPECT_EQ(Context().width, 0);
        EXPECT_EQ(Context().height, 0);
        // The creation then fails on its test grab.
        EXPECT_EQ(FP_CreateCaptureHandle(0), 0);
    }
    // A failed reconnect leaves the size of the last good one.
    SetUp();
    Connect();
    fake_driver::S().open_result = -1;
    EXPECT_EQ(FP_ConnectCaptureDriver(665), 0);
    EXPECT_EQ(Context().width, 264);
    // drv13 closes the old connection, drv12 fails and drv13 closes again. The size is not asked
    // for, which is why 264 survives.
    EXPECT_EQ(calls(), (Calls{"drv13", "drv12", "drv13"}));
}

TEST_F(ApiTest, CaptureHandlesOpenTheStreamOnceAndCloseItOnDestroy) {
    Connect();
    const intptr_t first = FP_CreateCaptureHandle(665);
    ASSERT_NE(first, 0);
    // After opening the stream, creation makes one test grab, with the same calls as
    // GrabFrame(500).
    EXPECT_EQ(calls(), (Calls{"open_stream", "drv1", "drv2", "drv4 500", "drv3", "drv1"}));
    EXPECT_EQ(Context().stream_open, 1);
    EXPECT_EQ(Context().stream_opened_by_handle, 1);
    ASSERT_NE(CaptureRecords().Find(first), nullptr);
    EXPECT_EQ(CaptureRecords().Find(first)->state, 0);
    EXPECT_EQ(CaptureRecords().Find(first)->work.size(), 264u * 324u);

    calls().clear();
    const intptr_t second = FP_CreateCaptureHandle(665);
    ASSERT_NE(second, 0);
    EXPECT_NE(second, first);
    // stream_open is already 1, so the second creation does not open the stream again.
    EXPECT_EQ(fake_driver::CallsStartingWith("open_stream").size(), 0u);

    calls().clear();
    EXPECT_EQ(FP_DestroyCaptureHandle(665, first), 0);
    EXPECT_EQ(calls(), (Calls{"close_stream"}));
    EXPECT_EQ(Context().stream_open, 0);
    // Destroyed, never made, or 0: -1 and no driver call.
    calls().clear();
    for (intptr_t handle : {first, intptr_t{0}, intptr_t{12345678}, second + 1000}) {
        EXPECT_EQ(FP_DestroyCaptureHandle(665, handle), -1) << handle;
        EXPECT_EQ(FP_Capture(665, handle), -1) << handle;
    }
    EXPECT_TRUE(calls().empty());
    // The second handle outlives the closing of the stream and can still be destroyed normally.
    EXPECT_EQ(FP_DestroyCaptureHandle(665, second), 0);
}

TEST_F(ApiTest, StreamThatWouldNotOpenIsLeftClosed) {
    Connect();
    fake_driver::S().open_stream_answer = 0;
    const intptr_t handle = FP_CreateCaptureHandle(665);
    // A stream that will not open does not fail the creation by itself; the test grab decides, and
    // it succeeds here.
    EXPECT_NE(handle, 0);
    EXPECT_EQ(Context().stream_open, 0);
    EXPECT_EQ(Context().stream_opened_by_handle, 0);
    FP_DestroyCaptureHandle(665, handle);
}

TEST_F(ApiTest, FailedTestGrabReleasesEverythingAndClosesTheStreamItOpened) {
    Connect();
    fake_driver::S().grab_answer = 0;
    EXPECT_EQ(FP_CreateCaptureHandle(665), 0);
    // The grab gives up after drv4, and close_stream then undoes the open made by this same call.
    EXPECT_EQ(calls(), (Calls{"open_stream", "drv1", "drv2", "drv4 500", "close_stream"}));
    EXPECT_EQ(Context().stream_open, 0);
}

// Steps the capture handle `count` times and returns the results.
std::vector<int32_t> Steps(intptr_t handle, int count) {
    std::vector<int32_t> results;
    for (int i = 0; i < count; ++i) results.push_back(FP_Capture(665, handle));
    return results;
}

class CaptureStep : public ApiTest {
  protected:
    void SetUp() override {
        ApiTest::SetUp();
        Connect();
        handle = FP_CreateCaptureHandle(665);
        ASSERT_NE(handle, 0);
        // Drops the calls of connect and creation, so that Grabs() counts only the grabs made by
        // the test's own steps.
        calls().clear();
    }
    void TearDown() override { FP_DestroyCaptureHandle(665, handle); }
    // Dereferences the lookup unchecked, so the handle must still be alive.
    CaptureRecord& record() { return *CaptureRecords().Find(handle); }
    size_t Grabs() { return fake_driver::CallsStartingWith("drv4").size(); }

    intptr_t handle = 0;
};

// A status is a 16-bit word sign-extended to 32 bits: 0xA080 is 41088, less 65536 gives -24448;
// 0x8080 is 32896 and gives -32640.
constexpr int32_t kIdle = -24448;            // 0xA080
constexpr int32_t kBalancedFinger = -32640;  // 0x8080

// A uniform frame shows no ridges, so each step grabs, sleeps 100 and stays in state 0. The
// counter remains 0 instead of climbing to 2, because an idle result restarts it on the following
// step.
TEST_F(CaptureStep, EmptySensorIsIdleWithASleepEveryStep) {
    frame().assign(264 * 324, 200);
    EXPECT_EQ(Steps(handle, 3), (std::vector<int32_t>{kIdle, kIdle, kIdle}));
    EXPECT_EQ(Sleeps(), (std::vector<int>{100, 100, 100}));
    EXPECT_EQ(Grabs(), 3u);
    EXPECT_EQ(record().state, 0);
    EXPECT_EQ(Context().last_status, int16_t(0xA080));
    EXPECT_EQ(Context().call_counter, 0);
    EXPECT_EQ(Context().thresholds.lo, 24);
    EXPECT_EQ(Context().thresholds.hi, 56);
}

// The first grab finds the finger and moves the record from state 0 to 1; the second shows an
// unchanged centre and moves it to 3; the third step confirms the image, returns 0 and goes back
// to state 0.
TEST_F(CaptureStep, FingerHeldStillIsReadyOnTheThirdStep) {
    frame() = FingerFrame();
    const size_t grabs_before = Grabs();
    EXPECT_EQ(FP_Capture(665, handle), kBalancedFinger);
    EXPECT_EQ(record().state, 1);
    EXPECT_EQ(Grabs() - grabs_before, 1u);
    EXPECT_EQ(FP_Capture(665, handle), kBalancedFinger);
    EXPECT_EQ(record().state, 3);
    EXPECT_EQ(Grabs() - grabs_before, 2u);
    calls().clear();
    EXPECT_EQ(FP_Capture(665, handle), 0);
    EXPECT_EQ(record().state, 0);
    // No grab in the confirming step; the sensor is idled after it.
    EXPECT_EQ(Grabs(), 0u);
    EXPECT_EQ(calls().back(), "drv1");
    EXPECT_TRUE(Sleeps().empty());
    // The three steps alone would have counted 0, 1, 2; the ready image restarts the count at
    // once.
    EXPECT_EQ(Context().call_counter, 0);
    // The step returned 0, yet the stored status is still the finger's word, so last_status is not
    // simply a copy of the return value.
    EXPECT_EQ(Context().last_status, int16_t(0x8080));
}

TEST_F(CaptureStep, MovingFingerIsNeverReady) {
    // Every grab shifts the ridges, so each stillness test sees the whole centre change.
    for (int i = 0; i < 10; ++i)
        fake_driver::S().next_frames.push_back(
            FingerFrame(264, 324, i % 2 ? ShiftedRidges : Ridges));
    // Six is even: each pair of steps goes from state 0 to 1 and back, so the record ends at 0.
    const auto results = Steps(handle, 6);
    EXPECT_EQ(results, std::vector<int32_t>(6, kBalancedFinger));
    // Found, moved, found, moved...
    EXPECT_EQ(record().state, 0);
    EXPECT_TRUE(Sleeps().empty());
}

TEST_F(CaptureStep, FingerLiftedWhileTheCentreStaysGivesTheStatusWithoutSleep) {
    // Found on the first grab with its ridges at the sides; the next grab shows only the
    // uniform centre that was there before.
    std::vector<uint8_t> found(264 * 324, 128);
    // The three ridge areas leave columns 100 to 163 of rows 130 to 193 at 128: the first starts
    // at column 180, the second at row 210, and the third ends at row 129.
    Paint(found, 264, 180, 130, 64, 64, Ridges);
    Paint(found, 264, 100, 210, 64, 64, Ridges);
    Paint(found, 264, 100, 82, 64, 48, Ridges);
    fake_driver::S().next_frames = {found, std::vector<uint8_t>(264 * 324, 128)};
    // Checks only that the upper half is all ones, which means a negative status word, without
    // fixing the exact one.
    ASSERT_EQ(FP_Capture(665, handle) & 0xFFFF0000, 0xFFFF0000);
    EXPECT_EQ(record().state, 1);
    // The centre is 128 in both frames, so it counts as still although the ridges around it are
    // gone.
    FP_Capture(665, handle);
    EXPECT_EQ(record().state, 3);
    Sleeps().clear();
    // The confirming step makes no grab, so it judges the uniform second frame and returns the
    // idle word where a finger still present would give 0.
    EXPECT_EQ(FP_Capture(665, handle), kIdle);
    EXPECT_EQ(record().state, 0);
    EXPECT_TRUE(Sleeps().empty());
    // The idle word resets the thresholds on the next step.
    FP_Capture(665, handle);
    EXPECT_EQ(Context().call_counter, 0);
}

TEST_F(CaptureStep, ThresholdsFallWhileTheSensorNeverGoesIdle) {
    for (int i = 0; i < 40; ++i)
        fake_driver::S().next_frames.push_back(
            FingerFrame(264, 324, i % 2 ? ShiftedRidges : Ridges));
    // The first step after loading counts from -1 to 0: the 9th step reaches 8, the 17th 16.
    for (int step = 1; step <= 20; ++step) {
        FP_Capture(665, handle);
        EXPECT_EQ(Context().call_counter, step - 1) << step;
        // With the counter at step minus 1, the pair is 24/56 up to counter 7, 22/50 from 8 and
        // 20/44 from 16.
        const int16_t expected_lo = step >= 17 ? 20 : step >= 9 ? 22 : 24;
        const int16_t expected_hi = step >= 17 ? 44 : step >= 9 ? 50 : 56;
        EXPECT_EQ(Context().thresholds.lo, expected_lo) << step;
        EXPECT_EQ(Context().thresholds.hi, expected_hi) << step;
    }
    // An idle step, then the next one starts over.
    fake_driver::S().next_frames = {std::vector<uint8_t>(264 * 324, 200)};
    // Forces the searching state, so the uniform frame is judged as an empty sensor whatever state
    // the twenty steps left.
    record().state = 0;
    EXPECT_EQ(FP_Capture(665, handle), kIdle);
    // The lowered pair outlives the idle result: the reset waits for the next step, which finds
    // the idle word in last_status.
    EXPECT_EQ(Context().thresholds.lo, 20);
    FP_Capture(665, handle);
    EXPECT_EQ(Context().call_counter, 0);
    EXPECT_EQ(Context().thresholds.lo, 24);
    EXPECT_EQ(Context().thresholds.hi, 56);
}

TEST_F(CaptureStep, ReadyImageResetsTheThresholds) {
    // A count well past 16 with lowered thresholds stands for a long run without an idle step.
    Context().call_counter = 30;
    Context().thresholds = kThresholdsThird;
    frame() = FingerFrame();
    // Unlike an idle word, the ready image resets the counter and thresholds within its own step,
    // so no fourth call is needed before the checks.
    EXPECT_EQ(Steps(handle, 3), (std::vector<int32_t>{kBalancedFinger, kBalancedFinger, 0}));
    EXPECT_EQ(Context().call_counter, 0);
    EXPECT_EQ(Context().thresholds.lo, 24);
    EXPECT_EQ(Context().thresholds.hi, 56);
}

TEST_F(CaptureStep, HandleZeroChangesNothing) {
    Context().call_counter = 5;
    EXPECT_EQ(FP_Capture(665, 0), -1);
    // Still 5, because the handle is rejected before the step is counted.
    EXPECT_EQ(Context().call_counter, 5);
    EXPECT_TRUE(calls().empty());
}

TEST_F(CaptureStep, DeviceGoneInStateZeroGivesMinusOne) {
    record().state = 0;
    // A marker that must survive: this failure is returned without being stored as a status.
    Context().last_status = 0x1234;
    // Closes the device at the driver instead of through FP_DisconnectCaptureDriver, so the
    // library learns of it only during the next step.
    _01_drv_13();
    EXPECT_EQ(FP_Capture(665, handle), -1);
    EXPECT_EQ(Context().last_status, 0x1234);
    EXPECT_EQ(Grabs(), 0u);
    EXPECT_EQ(record().state, 0);
}

TEST_F(CaptureStep, GrabFailureInStateZeroIsPassedOn) {
    fake_driver::S().grab_answer = 0;
    EXPECT_EQ(FP_Capture(665, handle), -1);
    EXPECT_EQ(record().state, 0);
    // A failed grab while searching stores no status, so this is still the 0 the fresh Context
    // began with.
    EXPECT_EQ(Context().last_status, 0);
}

TEST_F(CaptureStep, UnpluggedAfterTheFingerWasFound) {
    frame() = FingerFrame();
    EXPECT_EQ(FP_Capture(665, handle), kBalancedFinger);
    // The device goes away at the next grab.
    fake_driver::S().unplug_at_grab = 1;
    // -10 is the answer of CheckDeviceReady for a closed device, while a failed GrabFrame gives
    // -1. Once a finger has been found, the error is also stored in last_status.
    EXPECT_EQ(FP_Capture(665, handle), -10);
    EXPECT_EQ(record().state, 0);
    EXPECT_EQ(Context().last_status, -10);
    // The record is back in state 0, where the same closed device gives -1.
    EXPECT_EQ(FP_Capture(665, handle), -1);
}

TEST_F(CaptureStep, UnpluggedWhileTheStillFingerIsConfirmed) {
    frame() = FingerFrame();
    Steps(handle, 2);
    ASSERT_EQ(record().state, 3);
    // The record waits in state 3, so the loss first shows when the confirming step reads its
    // window.
    _01_drv_13();
    calls().clear();
    // No readiness test and no grab first: the window read fails and its error is the result.
    EXPECT_EQ(FP_Capture(665, handle), -10);
    EXPECT_EQ(record().state, 0);
    EXPECT_EQ(Context().last_status, -10);
    EXPECT_EQ(Grabs(), 0u);
    EXPECT_TRUE(Sleeps().empty());
    // Nothing idles the sensor either.
    EXPECT_EQ(std::count(calls().begin(), calls().end(), "drv1"), 0);
}

TEST_F(CaptureStep, UnknownStateTakesTheIdlePath) {
    frame().assign(264 * 324, 200);
    // A value outside the 0, 1 and 3 seen in the other tests; the step must bring the record back
    // to 0 so that the next one can search again.
    record().state = 2;
    EXPECT_EQ(FP_Capture(665, handle), kIdle);
    EXPECT_EQ(record().state, 0);
    EXPECT_EQ(Grabs(), 0u);
    EXPECT_EQ(Sleeps(), (std::vector<int>{100}));
}

}  // namespace
