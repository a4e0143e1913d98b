// The driver's process-wide state and the calibration record the scanner keeps in its EEPROM.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pipes.h"

namespace kt705drv {

inline constexpr int kRawWidth = 640;
inline constexpr int kRawHeight = 480;
inline constexpr int kRawFrameBytes = kRawWidth * kRawHeight;  // 307,200
inline constexpr int kImageWidth = 264;
inline constexpr int kImageHeight = 324;
inline constexpr size_t kWorkingBufferBytes = 1310720;
inline constexpr size_t kCalibrationImageBytes = 153600;
inline constexpr size_t kCropBufferBytes = 640000;

// The 48 bytes at EEPROM address 0; multi-byte values are big-endian.
struct CalibrationRecord {
    static constexpr int kSize = 48;
    static constexpr int kModelTag = 0;  // "KT705", 5 bytes, no terminator
    static constexpr int kSpanW = 8;
    static constexpr int kSpanH = 10;
    static constexpr int kClipX = 12;
    static constexpr int kClipY = 14;
    static constexpr int kRegisterSet = 16;  // six sensor setting bytes, 16..21
    static constexpr int kLevelLow = 16;
    static constexpr int kLevelHigh = 19;
    static constexpr int kSensorKind = 22;

    uint8_t bytes[kSize];

    uint16_t Word(int offset) const {
        return static_cast<uint16_t>(bytes[offset] << 8 | bytes[offset + 1]);
    }
};

// Marks the one waited request (version reply or frame) while it exists.
struct PipeRequest {
    bool open;
};

struct DriverContext {
    int32_t OpenFlag;
    int32_t CalibratedFlag;
    uint8_t* FrameBuffer;
    int32_t ImageWidth;
    int32_t ImageHeight;
    uint8_t SensorKind;
    uint8_t LevelLow;
    uint8_t LevelHigh;
    uint16_t SPAN_W;
    uint16_t SPAN_H;
    uint16_t CLIP_X;
    uint16_t CLIP_Y;
    uint16_t _500DPI_W;
    uint16_t _500DPI_H;
    uint16_t CLIP_START_X;
    uint16_t CLIP_START_Y;
    // The opened scanner, nullptr when none is open. Its device and the interface that carries
    // every transfer are one object behind the pipe interface.
    ScannerPipes* DeviceFile;
    PipeRequest PipeOverlapped;
    alignas(64) uint8_t WorkingBuffer[kWorkingBufferBytes];
    alignas(64) uint8_t ReferenceFrame[kCalibrationImageBytes];
    alignas(64) uint8_t GainMap[kCalibrationImageBytes];
};

// Zero when the library is loaded; nothing is released at exit.
extern DriverContext g_driver;

}  // namespace kt705drv
