// The pipe interface under the transport routines: one opened scanner with its command, reply and
// frame pipes. The real build implements it on libusb; the test build on the simulated scanner.
#pragma once

#include <cstdint>

namespace kt705drv {

inline constexpr uint8_t kCommandPipe = 0x01;
inline constexpr uint8_t kReplyPipe = 0x81;
inline constexpr uint8_t kFramePipe = 0x82;

enum class WaitResult { kCompleted, kTimedOut, kFailed };

// At most one queued read exists at a time; it lives from QueueRead until EndRequest.
class ScannerPipes {
  public:
    virtual ~ScannerPipes() = default;
    // One synchronous transfer of exactly length bytes; false when it failed.
    virtual bool WritePipe(uint8_t pipe, const uint8_t* data, uint32_t length) = 0;
    virtual bool ReadPipe(uint8_t pipe, uint8_t* data, uint32_t length) = 0;
    // Starts a read that completes later, into data (which must outlive the request).
    virtual bool QueueRead(uint8_t pipe, uint8_t* data, uint32_t length) = 0;
    // Waits for the queued read; kFailed also when none is queued or it ended in an error.
    virtual WaitResult WaitQueued(uint32_t timeout_ms) = 0;
    // Cancels whatever is pending on the pipe and returns once it is no longer in flight.
    virtual void AbortPipe(uint8_t pipe) = 0;
    // Releases the request record; a read still in flight is cancelled first.
    virtual void EndRequest() = 0;
};

// The first present scanner, opened and ready for transfers; nullptr (nothing left open) when no
// scanner is present or it could not be opened.
ScannerPipes* OpenFirstPresentScanner();
void CloseScanner(ScannerPipes* scanner);

}  // namespace kt705drv
