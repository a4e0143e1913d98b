// The process-wide state of the capture library and the record behind a capture handle.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "handle_registry.h"

namespace kt705api {

struct FingerThresholds {
    int16_t lo;
    int16_t hi;
};
inline constexpr FingerThresholds kThresholdsFirst{24, 56};
inline constexpr FingerThresholds kThresholdsSecond{22, 50};
inline constexpr FingerThresholds kThresholdsThird{20, 44};

struct CaptureContext {
    int64_t connection = 0;
    // The frame size the driver gave at the last successful connect.
    int32_t width = 0;
    int32_t height = 0;
    int32_t stream_open = 0;
    int32_t stream_opened_by_handle = 0;
    int16_t last_status = 0;
    // Steps since the sensor was last seen idle or an image was last made ready.
    int32_t call_counter = -1;
    FingerThresholds thresholds = kThresholdsFirst;
};

// The capture step's states.
enum CaptureState : uint16_t {
    kWaitingForFinger = 0,
    kFingerFound = 1,
    kFingerStill = 3,
};

struct CaptureRecord {
    uint16_t state = kWaitingForFinger;
    std::vector<uint8_t> work;
};

CaptureContext& Context();

// Held by every export for its whole call: the exports share the context, the registries and the
// driver, so a call that comes while another runs (a careless caller's second thread) waits for
// it. No export calls another, so the lock is never taken twice by one thread.
std::mutex& ExportLock();
using OneCaller = std::lock_guard<std::mutex>;
HandleRegistry<CaptureRecord>& CaptureRecords();

// The idle step's pause; a seam so tests can see it without waiting.
using SleepFunction = void (*)(int milliseconds);
extern SleepFunction g_sleep;

}  // namespace kt705api
