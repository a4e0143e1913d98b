// The only way the finger tests and image calls reach the scanner: readiness, frame grabs and
// copies of windows or half-size images out of the driver's frame.
#pragma once

#include <cstdint>

namespace kt705api {

// -10 when the driver reports no open device, else the driver's answer (102).
int32_t CheckDeviceReady();
int32_t IdleSensor();
// 0 when a new frame is in the driver's buffer, -1 when the grab failed.
int32_t GrabFrame(uint16_t timeout);
// Copies the w x h window at (x, y) of the width x height frame into `destination`, w bytes a
// row: 0, -10 (device not ready), -1011 (outside the frame), -1012 (copy refused).
int32_t ReadFrameWindow(int32_t width, int32_t height, uint8_t* destination, uint16_t x, uint16_t y,
                        uint16_t w, uint16_t h);
// Every second pixel of every second row: 0, -10 or -1.
int32_t ReadHalfFrame(uint8_t* destination);
int32_t OpenDevice();
void CloseDevice();

}  // namespace kt705api
