// The device-call layer over the driver's entry points. The driver of this system ignores some
// of these calls; they are made in full all the same so any driver with the same entry points
// works.
#include "device_calls.h"

#include "capture_results.h"
#include "kt705drv.h"

namespace kt705api {

int32_t CheckDeviceReady() {
    const int32_t answer = _01_drv_11();
    // Only the low 16 bits carry the answer; bit 15 marks a device that is not ready.
    if (static_cast<int16_t>(answer) < 0) return kDeviceNotReady;
    return answer;
}

int32_t IdleSensor() { return _01_drv_1(); }

int32_t GrabFrame(uint16_t timeout) {
    _01_drv_1();
    _01_drv_2();
    if (_01_drv_4(timeout) <= 0) return kFailure;
    while (_01_drv_3() == 0) {
    }
    _01_drv_1();
    return kSuccess;
}

int32_t ReadFrameWindow(int32_t width, int32_t height, uint8_t* destination, uint16_t x, uint16_t y,
                        uint16_t w, uint16_t h) {
    if (CheckDeviceReady() < 0) return kDeviceNotReady;
    if (int32_t{x} + w > width || int32_t{y} + h > height) return kWindowOutside;
    if (_01_drv_6(destination, x, y, w, h) == 0) return kWindowRefused;
    return kSuccess;
}

int32_t ReadHalfFrame(uint8_t* destination) {
    if (CheckDeviceReady() < 0) return kDeviceNotReady;
    return _01_drv_7(destination) != 0 ? kSuccess : kFailure;
}

int32_t OpenDevice() { return _01_drv_12(nullptr); }

void CloseDevice() { _01_drv_13(); }

}  // namespace kt705api
