// The result codes that every part of the capture library shares.
#pragma once

#include <cstdint>

namespace kt705api {

enum CaptureResult : int32_t {
    kSuccess = 0,
    kFailure = -1,
    kNoMemory = -3,
    kBmpNotWritten = -4,
    kDeviceNotReady = -10,
    kInvalidImage = -23,
    kWindowOutside = -1011,
    kWindowRefused = -1012,
};

// What a successful connect hands out; no call reads it back.
inline constexpr int64_t kConnectionValue = 665;

}  // namespace kt705api
