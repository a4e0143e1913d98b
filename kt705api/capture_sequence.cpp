// Connect, disconnect, capture handles and the capture step: the process-wide state machine
// that turns frame grabs into "image ready" or a status word saying why not.
#include "capture_sequence.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "capture_results.h"
#include "device_calls.h"
#include "finger_tests.h"
#include "kt705api.h"
#include "kt705drv.h"

namespace kt705api {
namespace {

constexpr int kIdleSleepMilliseconds = 100;
// Both bars are grey-level variances: ContrastClass splits its window only above the first, and a
// grid window counts as textured only above the second.
constexpr int32_t kContrastThreshold = 400;
constexpr int32_t kPositionThreshold = 800;

void SleepMilliseconds(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Status words are 16-bit; a read error that took a word's place keeps its value this way too.
int16_t StatusWord(int32_t status) { return static_cast<int16_t>(status); }

// ImageStatus reads its windows from the driver's current frame into the work buffer, overwriting
// what an earlier test left there. The word kept in last_status steers the thresholds of the next
// step.
int16_t Status(CaptureRecord& record) {
    CaptureContext& context = Context();
    const int16_t status = StatusWord(
        ImageStatus(record.work.data(), static_cast<uint16_t>(context.width),
                    static_cast<uint16_t>(context.height), kContrastThreshold, kPositionThreshold));
    context.last_status = status;
    return status;
}

int32_t IdlePath(CaptureRecord& record) {
    record.state = kWaitingForFinger;
    const int16_t status = Status(record);
    // The pause runs under the ExportLock that FP_Capture holds, so other exports wait it out too.
    // Any status but idle returns at once.
    if (static_cast<uint16_t>(status) == kStatusIdle) g_sleep(kIdleSleepMilliseconds);
    return status;
}

// The thresholds fall while the steps keep seeing something on the sensor that never gets
// ready, so a dry or faint finger is still taken in the end.
FingerThresholds ThresholdStep(CaptureContext& context) {
    // This looks at the status of an earlier step, as the current one has not tested anything yet.
    // The cast drops the sign, which would otherwise make a word with bit 15 set compare as a
    // negative number.
    if (static_cast<uint16_t>(context.last_status) == kStatusIdle) {
        context.call_counter = 0;
        context.thresholds = kThresholdsFirst;
    } else {
        ++context.call_counter;
        // Counted from 0, the first seven steps keep 24/56, the eighth changes to 22/50 and the
        // sixteenth to 20/44. From the initial -1 each change comes one step later.
        if (context.call_counter >= 16) {
            context.thresholds = kThresholdsThird;
        } else if (context.call_counter >= 8) {
            context.thresholds = kThresholdsSecond;
        }
    }
    return context.thresholds;
}

// One call moves the record by at most one state, so an image is ready after three calls at the
// earliest: finger found, finger still, then success. The state belongs to the handle, but the
// thresholds, counter and last status are shared by all handles.
int32_t CaptureStep(CaptureRecord& record) {
    CaptureContext& context = Context();
    const FingerThresholds thresholds = ThresholdStep(context);
    uint8_t* work = record.work.data();
    const auto width = static_cast<uint16_t>(context.width);
    const auto height = static_cast<uint16_t>(context.height);

    switch (record.state) {
        case kWaitingForFinger: {
            if (CheckDeviceReady() < 0) return kFailure;
            const int32_t grab = GrabFrame(kGrabTimeout);
            // A failed grab leaves both the state and last_status alone, so the next call simply
            // tries again.
            if (grab != kSuccess) return grab;
            // Zero means a finger. The error codes of a refused window read are not zero, so they
            // count as no finger here.
            if (DetectFinger(work, width, height, thresholds.lo, thresholds.hi) == 0) {
                record.state = kFingerFound;
                return Status(record);
            }
            return IdlePath(record);
        }
        case kFingerFound:
            // DetectMotion grabs a second frame itself and compares its centre with the first
            // one's. Movement and a failed grab or read alike send the record back to waiting.
            record.state =
                DetectMotion(work, width, height) == 0 ? kFingerStill : kWaitingForFinger;
            return Status(record);
        case kFingerStill:
            // Set before the test, so the sequence starts over whether or not the finger passes.
            // No frame is grabbed in this state: the test runs on the frame already in the
            // driver's buffer, normally the one DetectMotion took, and success leaves that frame
            // there for fetching.
            record.state = kWaitingForFinger;
            if (DetectFinger(work, width, height, thresholds.lo, thresholds.hi) == 0) {
                IdleSensor();
                context.call_counter = 0;
                context.thresholds = kThresholdsFirst;
                return kSuccess;
            }
            return Status(record);
        default:
            // An unknown state value falls back to waiting, without a grab.
            return IdlePath(record);
    }
}

void CloseStreamOfHandles(CaptureContext& context) {
    context.stream_open = 0;
    context.stream_opened_by_handle = 0;
    DRV_Close_Stream();
}

}  // namespace

SleepFunction g_sleep = SleepMilliseconds;

// The lock, the context and the registry are function-local statics, built on first use, so they
// do not depend on the order in which source files are initialised.
std::mutex& ExportLock() {
    static std::mutex lock;
    return lock;
}

CaptureContext& Context() {
    static CaptureContext context;
    return context;
}

HandleRegistry<CaptureRecord>& CaptureRecords() {
    static HandleRegistry<CaptureRecord> records;
    return records;
}

}  // namespace kt705api

using namespace kt705api;

int64_t FP_ConnectCaptureDriver(intptr_t /*reserved*/) {
    const OneCaller one_caller(ExportLock());
    CaptureContext& context = Context();
    // Connecting again without a disconnect closes the old device first.
    if (context.connection != 0) CloseDevice();
    context.connection = kConnectionValue;
    if (OpenDevice() != 0) {
        // The failed open may have left part of the device open.
        CloseDevice();
        context.connection = 0;
        return 0;
    }
    // These dimensions size the work buffers of handles made later and place every window of the
    // finger tests, so connecting has to come first.
    DRV_GetImageDimension(&context.width, &context.height);
    return kConnectionValue;
}

void FP_DisconnectCaptureDriver(int64_t /*connection*/) {
    const OneCaller one_caller(ExportLock());
    CaptureContext& context = Context();
    if (context.connection == 0) return;
    CloseDevice();
    context.connection = 0;
}

intptr_t FP_CreateCaptureHandle(int64_t /*connection*/) {
    const OneCaller one_caller(ExportLock());
    CaptureContext& context = Context();
    std::unique_ptr<CaptureRecord> record;
    try {
        record = std::make_unique<CaptureRecord>();
        // The finger tests need room for their largest window whatever the frame size.
        const size_t frame = context.width > 0 && context.height > 0
                                 ? size_t(context.width) * size_t(context.height)
                                 : 0;
        // A 264 x 324 frame asks for 85536 bytes. Without positive dimensions the frame counts as
        // 0 and the minimum alone decides.
        record->work.assign(std::max(frame, size_t(kWorkBufferMinimum)), 0);
    } catch (const std::bad_alloc&) {
        // Nothing but the record has been touched yet, so there is no stream to close.
        return 0;
    }

    if (context.stream_open != 1) {
        context.stream_open = 1;
        context.stream_opened_by_handle = 1;
        // A refused stream only takes the two flags back; whether the handle is given out depends
        // on the trial grab below.
        if (DRV_Open_Stream() == 0) {
            context.stream_open = 0;
            context.stream_opened_by_handle = 0;
        }
    }
    if (GrabFrame(kGrabTimeout) == kSuccess) {
        const intptr_t handle = CaptureRecords().Add(std::move(record));
        if (handle != 0) return handle;
    }
    if (context.stream_opened_by_handle) CloseStreamOfHandles(context);
    return 0;
}

int32_t FP_Capture(int64_t /*connection*/, intptr_t capture) {
    const OneCaller one_caller(ExportLock());
    CaptureRecord* record = CaptureRecords().Find(capture);
    if (record == nullptr) return kFailure;
    return CaptureStep(*record);
}

int32_t FP_DestroyCaptureHandle(int64_t /*connection*/, intptr_t capture) {
    const OneCaller one_caller(ExportLock());
    // An unknown or already destroyed handle fails here, before the stream is touched.
    if (!CaptureRecords().Remove(capture)) return kFailure;
    CloseStreamOfHandles(Context());
    return kSuccess;
}
