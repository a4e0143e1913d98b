// The station's binding to the capture library: the library is loaded by file name on the first
// call and each export looked up by name on its own first call; a call that cannot be bound
// throws ScannerBindError, and the next call tries again. Also the one lock that keeps the
// tasks' calls into the library apart.
#pragma once

#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>

#include "surface.h"

class ScannerBindError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The file the binding loads through the system's usual library search.
extern const char kScannerLibraryFile[];

// Held by a task over its whole sequence of library calls, so that a capture task still
// finishing after its dialog was closed delays a new connect instead of racing it.
std::mutex& ScannerLock();

namespace scanner {

int64_t ConnectCaptureDriver(intptr_t reserved);
void DisconnectCaptureDriver(int64_t connection);
intptr_t CreateCaptureHandle(int64_t connection);
int32_t Capture(int64_t connection, intptr_t capture);
int32_t DestroyCaptureHandle(int64_t connection, intptr_t capture);
intptr_t CreateImageHandle(int64_t connection, uint8_t bits_per_pixel, uint16_t image_type);
int32_t GetImage(int64_t connection, intptr_t image);
int32_t DisplayImage(int64_t connection, vantrel::HDC dc, intptr_t image, int32_t x, int32_t y,
                     int32_t width, int32_t height);
int32_t SaveImage(int64_t connection, intptr_t image, uint16_t format, const char* path);
int32_t DestroyImageHandle(int64_t connection, intptr_t image);

// Tests only: bind another file from now on, and forget what was bound.
void RebindForTest(const std::string& file);

}  // namespace scanner
