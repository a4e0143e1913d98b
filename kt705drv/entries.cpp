// The exported entry points: open with the calibration record and sensor set-up, close, the grab,
// the copies out of the frame buffer, the firmware version and the low-speed mode.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "calibration.h"
#include "context.h"
#include "device_open.h"
#include "frame.h"
#include "kt705drv.h"
#include "transport.h"

namespace kt705drv {

bool RecordWindowFits(const CalibrationRecord& record) {
    // Checked before the 16-bit store, which would wrap a large span into a small window.
    const int32_t width = record.Word(CalibrationRecord::kSpanW) * kImageWidth / 256;
    const int32_t height = record.Word(CalibrationRecord::kSpanH) * kImageHeight / 256;
    return width <= kRawWidth && height <= kRawHeight;
}

void KeepRecordAndGeometry(const CalibrationRecord& record) {
    DriverContext& d = g_driver;
    d.SensorKind = record.bytes[CalibrationRecord::kSensorKind];
    d.SPAN_W = record.Word(CalibrationRecord::kSpanW);
    d.SPAN_H = record.Word(CalibrationRecord::kSpanH);
    d.CLIP_X = record.Word(CalibrationRecord::kClipX);
    d.CLIP_Y = record.Word(CalibrationRecord::kClipY);
    d.LevelLow = record.bytes[CalibrationRecord::kLevelLow];
    d.LevelHigh = record.bytes[CalibrationRecord::kLevelHigh];
    if (d.SensorKind == 3) d.CLIP_Y = static_cast<uint16_t>(d.CLIP_Y - 10);

    d.ImageWidth = kImageWidth;
    d.ImageHeight = kImageHeight;
    d._500DPI_H = static_cast<uint16_t>(d.SPAN_H * 324 / 256);
    d._500DPI_W = static_cast<uint16_t>(d.SPAN_W * 264 / 256);
    const int32_t oy = 34 * d._500DPI_H / 324;
    d.CLIP_START_Y = static_cast<uint16_t>(d.CLIP_Y > oy ? d.CLIP_Y - oy : 0);
    const int32_t ox = 4 * d._500DPI_W / 264;
    d.CLIP_START_X = static_cast<uint16_t>(d.CLIP_X > ox ? d.CLIP_X - ox : 0);
    if (d.CLIP_START_Y + d._500DPI_H > kRawHeight) {
        d.CLIP_START_Y = static_cast<uint16_t>(kRawHeight - d._500DPI_H);
    }
    if (d.CLIP_START_X + d._500DPI_W > kRawWidth) {
        d.CLIP_START_X = static_cast<uint16_t>(kRawWidth - d._500DPI_W);
    }
}

uint8_t FirmwareYear(const uint8_t* version) {
    // Like strtol on the text from index 6, which ends after the ninth byte.
    char digits[4] = {};
    std::memcpy(digits, version + 6, 3);
    return static_cast<uint8_t>(std::strtol(digits, nullptr, 10));
}

namespace {

void SetUpSensor(const CalibrationRecord& record) {
    switch (g_driver.SensorKind) {
        case 0: {
            // The register set holds registers 0x00, 0x01, 0x02, 0x10, 0x06, 0x05 in this order.
            const uint8_t* set = record.bytes + CalibrationRecord::kRegisterSet;
            UsbWriteRegister(0x00, set[0]);
            UsbWriteRegister(0x01, set[1]);
            UsbWriteRegister(0x02, set[2]);
            UsbWriteRegister(0x05, set[5]);
            UsbWriteRegister(0x06, set[4]);
            UsbWriteRegister(0x10, set[3]);
            UsbWriteRegister(0x17, 0x1C);
            UsbWriteRegister(0x18, 0xBC);
            break;
        }
        case 3:
            WriteSensorRegister(0x35, record.bytes[CalibrationRecord::kLevelLow]);
            WriteSensorRegister(
                0x09, static_cast<uint16_t>(2 * record.bytes[CalibrationRecord::kLevelHigh]));
            break;
        default:
            WriteSensorRegister(0x35, 0x0016);
            break;
    }
}

int32_t OpenSteps(int32_t& calibrated_before) {
    DriverContext& d = g_driver;
    if (UsbOpenDevice() != 1 && UsbOpenDevice() != 1) return -1;

    CalibrationRecord record = {};
    ReadEepromBytes(0, record.bytes, CalibrationRecord::kSize);
    if (std::memcmp(record.bytes + CalibrationRecord::kModelTag, "KT705", 5) != 0 ||
        !RecordWindowFits(record)) {
        UsbCloseDevice();
        return -2;
    }
    KeepRecordAndGeometry(record);
    SetUpSensor(record);

    d.FrameBuffer =
        static_cast<uint8_t*>(g_allocate_zeroed(static_cast<size_t>(d.ImageWidth) * d.ImageHeight));
    if (d.FrameBuffer == nullptr) {
        UsbCloseDevice();
        return -10;
    }

    // Without a reply the text stays empty, which reads as the oldest firmware: low speed.
    uint8_t version[10] = {};
    DRV_GetFWVer(version);
    if (FirmwareYear(version) <= 17) DRV_SetLowSpeed();

    if (d.CalibratedFlag == 0) {
        if (RunFirstOpenCalibration() != 0) return -1;
        calibrated_before = 1;  // the gain map is built: a later failure keeps it
    }

    UsbSetLeds(0, 0, 0);
    d.OpenFlag = 1;
    return 0;
}

// What an open that threw part-way had done is undone, as a failed open returns: a scanner left
// claimed or a frame buffer left allocated with OpenFlag 0 would never be closed, and a
// CalibratedFlag of 1 without a gain map would make every later open skip the calibration.
void UndoOpen(int32_t calibrated_before) noexcept {
    DriverContext& d = g_driver;
    std::free(d.FrameBuffer);
    d.FrameBuffer = nullptr;
    if (d.DeviceFile != nullptr) {
        try {
            UsbSetLeds(0, 0, 0);  // the calibration may have switched them on
        } catch (...) {
        }
        UsbCloseDevice();
    }
    d.OpenFlag = 0;
    d.CalibratedFlag = calibrated_before;
}

int32_t Open() {
    int32_t calibrated_before = g_driver.CalibratedFlag;
    try {
        return OpenSteps(calibrated_before);
    } catch (...) {
        UndoOpen(calibrated_before);
        throw;
    }
}

int32_t Grab() {
    DriverContext& d = g_driver;
    std::memset(d.WorkingBuffer, 255, static_cast<size_t>(d.ImageWidth) * d.ImageHeight);
    if (d.OpenFlag != 1) {
        if (d.FrameBuffer != nullptr) {
            std::memset(d.FrameBuffer, 255, static_cast<size_t>(d.ImageWidth) * d.ImageHeight);
        }
        return -1;
    }
    CropBuffer crop;
    if (!crop.ok()) return 0;
    if (ReadRawFrame(d.WorkingBuffer) != 1) return 0;
    ProcessRawFrame(crop.crop());
    return 1;
}

void Close() {
    DriverContext& d = g_driver;
    if (d.FrameBuffer != nullptr) {
        std::free(d.FrameBuffer);
        d.FrameBuffer = nullptr;
    }
    if (d.OpenFlag == 1) {
        UsbSetLeds(0, 0, 0);
        UsbCloseDevice();
        d.OpenFlag = 0;
    }
}

}  // namespace
}  // namespace kt705drv

using kt705drv::g_driver;

// One caller at a time: the entries share DriverContext and the scanner's one queued read, so a
// call that comes while another runs (a careless caller's second thread) waits for it. The open
// calls the version and low-speed entries itself, hence a lock its own thread may take again.
// Nothing below throws on purpose; the guard keeps a failure of the memory or thread library
// (in the transport) inside the library.
namespace {
std::recursive_mutex& EntryLock() {
    static std::recursive_mutex lock;
    return lock;
}

template <typename Body>
int32_t Guarded(int32_t failure, Body body) noexcept {
    try {
        const std::lock_guard<std::recursive_mutex> one_caller(EntryLock());
        return body();
    } catch (...) {
        return failure;
    }
}
}  // namespace

extern "C" {

// The entries without state take no lock.
int32_t _01_drv_1(void) { return 1; }
int32_t _01_drv_2(void) { return 1; }
int32_t _01_drv_3(void) { return 1; }

int32_t _01_drv_4(int32_t) { return Guarded(0, kt705drv::Grab); }

int32_t _01_drv_6(uint8_t* destination, uint16_t x, uint16_t y, uint16_t w, uint16_t h) {
    return Guarded(0, [=] {
        const uint8_t* frame = g_driver.FrameBuffer;
        if (destination == nullptr || frame == nullptr || x + w > g_driver.ImageWidth ||
            y + h > g_driver.ImageHeight) {
            return 0;
        }
        for (int32_t r = 0; r < h; ++r) {
            std::memcpy(destination + r * w, frame + (y + r) * g_driver.ImageWidth + x, w);
        }
        return 1;
    });
}

int32_t _01_drv_7(uint8_t* destination) {
    return Guarded(0, [=] {
        const uint8_t* frame = g_driver.FrameBuffer;
        if (destination == nullptr || frame == nullptr) return 0;
        const int32_t w = g_driver.ImageWidth;
        const int32_t half_w = w / 2;
        for (int32_t i = 0; i < g_driver.ImageHeight / 2; ++i) {
            for (int32_t j = 0; j < half_w; ++j) {
                destination[i * half_w + j] = frame[2 * i * w + 2 * j];
            }
        }
        return 1;
    });
}

int32_t _01_drv_11(void) {
    return Guarded(-1, [] { return g_driver.FrameBuffer != nullptr ? 102 : -1; });
}

int32_t _01_drv_12(void*) { return Guarded(-1, kt705drv::Open); }

void _01_drv_13(void) {
    Guarded(0, [] {
        kt705drv::Close();
        return 0;
    });
}

int32_t DRV_Open_Stream(void) { return 1; }
int32_t DRV_Close_Stream(void) { return 1; }

int32_t DRV_GetImageDimension(int32_t* width, int32_t* height) {
    return Guarded(-1, [=] {
        // A missing destination is the caller's fault and is reported; the other still gets
        // its value.
        if (width != nullptr) *width = g_driver.ImageWidth;
        if (height != nullptr) *height = g_driver.ImageHeight;
        return width != nullptr && height != nullptr ? 0 : -1;
    });
}

int32_t DRV_SetLowSpeed(void) {
    return Guarded(0, [] {
        kt705drv::UsbSendCommand(0x60, 0x04, 0x00);
        g_driver.LevelHigh = static_cast<uint8_t>(g_driver.LevelHigh / 6);
        kt705drv::WriteSensorRegister(0x09, static_cast<uint16_t>(2 * g_driver.LevelHigh));
        return 0;
    });
}

int32_t DRV_GetFWVer(uint8_t* destination) {
    if (destination == nullptr) return 0;  // not sent: the reply would have nowhere to go
    return Guarded(0, [destination] { return kt705drv::RequestFirmwareVersion(destination); });
}

}  // extern "C"
