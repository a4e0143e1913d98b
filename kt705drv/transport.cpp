// The scanner protocol over the pipe interface. Each command is one transfer of exactly its bytes;
// the two waited reads leave nothing queued on any way out.
#include "transport.h"

#include <chrono>
#include <thread>

#include "context.h"

namespace kt705drv {
namespace {

bool Send(ScannerPipes* usb, const uint8_t* bytes, uint32_t length) {
    return usb != nullptr && usb->WritePipe(kCommandPipe, bytes, length);
}

bool Queue(ScannerPipes* usb, uint8_t pipe, uint8_t* destination, uint32_t length) {
    if (usb == nullptr) return false;
    g_driver.PipeOverlapped = {true};
    return usb->QueueRead(pipe, destination, length);
}

void Abort(ScannerPipes* usb, uint8_t pipe) {
    if (usb != nullptr) usb->AbortPipe(pipe);
}

void CloseRequest(ScannerPipes* usb) {
    if (usb != nullptr && g_driver.PipeOverlapped.open) usb->EndRequest();
    g_driver.PipeOverlapped = {false};
}

// The sensor needs the lights on for this long before a frame starts; a timer that wakes a little
// early (as some round to their ticks) is slept on until the whole time has passed.
void SleepAtLeast(std::chrono::milliseconds duration) {
    const auto until = std::chrono::steady_clock::now() + duration;
    for (auto now = std::chrono::steady_clock::now(); now < until;
         now = std::chrono::steady_clock::now()) {
        std::this_thread::sleep_for(until - now);
    }
}

// The lights command: 0 sent, -2 write failed, -3 no device.
int32_t Lights(ScannerPipes* usb, uint8_t level) {
    if (g_driver.DeviceFile == nullptr) return -3;
    const uint8_t command[3] = {0x00, 0x07, level};
    return Send(usb, command, 3) ? 0 : -2;
}

}  // namespace

int32_t UsbOpenDevice() {
    ScannerPipes* scanner = OpenFirstPresentScanner();
    if (scanner == nullptr) return 0;
    g_driver.DeviceFile = scanner;
    return 1;
}

void UsbCloseDevice() {
    ScannerPipes* scanner = g_driver.DeviceFile;
    g_driver.DeviceFile = nullptr;
    // Closing the scanner also ends a request still open on it.
    g_driver.PipeOverlapped = {false};
    if (scanner != nullptr) CloseScanner(scanner);
}

int32_t UsbReadEeprom(ScannerPipes* usb, uint8_t command, uint16_t first, int32_t count,
                      uint8_t* destination) {
    for (int32_t i = 0; i < count; ++i) {
        const uint16_t address = static_cast<uint16_t>(0x1C00 + first + i);
        const uint8_t bytes[3] = {command, static_cast<uint8_t>(address >> 8),
                                  static_cast<uint8_t>(address & 0xFF)};
        if (!Send(usb, bytes, 3)) break;
        uint8_t reply = 0;
        if (!usb->ReadPipe(kReplyPipe, &reply, 1)) break;
        destination[i] = reply;
    }
    return 0;
}

int32_t ReadEepromBytes(uint16_t first, uint8_t* destination, int32_t count) {
    UsbReadEeprom(g_driver.DeviceFile, 0x51, first, count, destination);
    return 0;
}

int32_t UsbGetFirmwareVersion(ScannerPipes* usb, uint8_t* destination) {
    const uint8_t request[2] = {0x00, 0x06};
    if (!Send(usb, request, 2)) return 0;
    Queue(usb, kReplyPipe, destination, kFirmwareVersionBytes);
    // A read that ends in an error brings no version, so it counts as no reply.
    const WaitResult waited = usb->WaitQueued(kReplyTimeoutMs);
    if (waited != WaitResult::kCompleted) {
        Abort(usb, kReplyPipe);
        CloseRequest(usb);
        return -1;
    }
    CloseRequest(usb);
    return 1;
}

int32_t RequestFirmwareVersion(uint8_t* destination) {
    return UsbGetFirmwareVersion(g_driver.DeviceFile, destination);
}

int32_t UsbReadFrame(ScannerPipes* usb, uint8_t* destination) {
    // The read is queued first so that no byte of the frame can arrive before it.
    Queue(usb, kFramePipe, destination, kRawFrameBytes);
    const int32_t lights_on = Lights(usb, 0x07);
    SleepAtLeast(std::chrono::milliseconds(kLightsSettleMs));
    if (lights_on != 0) {
        Abort(usb, kFramePipe);
        CloseRequest(usb);
        return lights_on;
    }
    const uint8_t start[2] = {0x00, 0x0A};
    Send(usb, start, 2);
    const int32_t lights_off = Lights(usb, 0x00);
    if (lights_off != 0) {
        Abort(usb, kFramePipe);
        CloseRequest(usb);
        return lights_off;
    }
    int32_t result = 1;
    // A read that ends in an error (the scanner pulled out meanwhile) brings no frame: the grab
    // must not process the stale buffer, so it counts like a time-out.
    if (usb->WaitQueued(kReplyTimeoutMs) != WaitResult::kCompleted) {
        Abort(usb, kFramePipe);
        result = 0;
    }
    CloseRequest(usb);
    return result;
}

int32_t ReadRawFrame(uint8_t* destination) {
    return UsbReadFrame(g_driver.DeviceFile, destination);
}

int32_t UsbSetLeds(int32_t a, int32_t b, int32_t c) {
    return Lights(g_driver.DeviceFile, static_cast<uint8_t>(4 * a + 2 * b + c));
}

int32_t UsbWriteRegister(uint8_t reg, uint8_t value) {
    const uint8_t command[3] = {0x21, reg, value};
    Send(g_driver.DeviceFile, command, 3);
    return 0;
}

int32_t UsbSendCommand(uint8_t b0, uint8_t b1, uint8_t b2) {
    const uint8_t command[3] = {b0, b1, b2};
    Send(g_driver.DeviceFile, command, 3);
    return 0;
}

void WriteSensorRegister(uint8_t reg, uint16_t value) {
    UsbSendCommand(0x5D, reg, static_cast<uint8_t>(value >> 8));
    UsbSendCommand(0x5D, 0x80, static_cast<uint8_t>(value & 0xFF));
}

}  // namespace kt705drv
