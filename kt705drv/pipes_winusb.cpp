// The pipe interface on WinUSB: SetupAPI finds the first present device of the scanner's
// device-interface class, WinUSB carries the transfers on its pipes, and the one queued read is
// an overlapped read waited on with a time-out.
#include <windows.h>
// After windows.h, which these two need.
#include <setupapi.h>
#include <winusb.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "pipes.h"

#ifndef KT705DRV_INTERFACE_CLASS
#define KT705DRV_INTERFACE_CLASS "6f3c0705-2b1e-4d8a-9c47-5e0a1d705705"
#endif

namespace kt705drv {
namespace {

// A throw cannot be evaluated at compile time: a malformed interface class does not compile.
constexpr const char* kMalformedClass =
    "the interface class is not a GUID of the form 8-4-4-4-12 hexadecimal digits";

constexpr unsigned HexDigit(char c) {
    if (c >= '0' && c <= '9') return unsigned(c - '0');
    if (c >= 'a' && c <= 'f') return unsigned(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return unsigned(c - 'A' + 10);
    throw kMalformedClass;
}

// The GUID written as text ("xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx").
consteval GUID ParseGuid(const char* text) {
    if (std::char_traits<char>::length(text) != 36) throw kMalformedClass;
    for (int dash : {8, 13, 18, 23})
        if (text[dash] != '-') throw kMalformedClass;
    auto hex = [&](int from, int digits) {
        unsigned long value = 0;
        for (int i = from; i < from + digits; ++i) value = value << 4 | HexDigit(text[i]);
        return value;
    };
    GUID guid{};
    guid.Data1 = hex(0, 8);
    guid.Data2 = static_cast<unsigned short>(hex(9, 4));
    guid.Data3 = static_cast<unsigned short>(hex(14, 4));
    constexpr int kTail[8] = {19, 21, 24, 26, 28, 30, 32, 34};
    for (int i = 0; i < 8; ++i) guid.Data4[i] = static_cast<unsigned char>(hex(kTail[i], 2));
    return guid;
}

// The class under which the scanner's WinUSB installation registers its device interface.
constexpr GUID ScannerInterfaceClass = ParseGuid(KT705DRV_INTERFACE_CLASS);

constexpr int kPathCapacity = 1024;
// Synchronous transfers on the command and reply pipes get a time-out of their own, so that an
// unplugged scanner, or one that never answers an EEPROM read, cannot hang the caller. The
// waited reads end earlier by their own waits.
constexpr ULONG kSyncTransferTimeoutMs = 1000;
// How long an aborted read may take to come back.
constexpr DWORD kCancelGraceMs = 2000;

// Non-zero when a device of the class is present and its path was stored in the buffer.
int FindDevicePath(const GUID& cls, char* buffer, int capacity) {
    HDEVINFO set =
        SetupDiGetClassDevsA(&cls, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) return 0;
    int found = 0;
    SP_DEVICE_INTERFACE_DATA item{};
    item.cbSize = sizeof item;
    // Only the first present device of the class is ever used.
    if (SetupDiEnumDeviceInterfaces(set, nullptr, &cls, 0, &item)) {
        DWORD required = 0;
        SetupDiGetDeviceInterfaceDetailA(set, &item, nullptr, 0, &required, nullptr);
        auto* detail = static_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(
            required >= sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A) ? LocalAlloc(LMEM_FIXED, required)
                                                                  : nullptr);
        if (detail != nullptr) {
            detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
            if (SetupDiGetDeviceInterfaceDetailA(set, &item, detail, required, nullptr, nullptr)) {
                // A path that does not fit together with its terminating zero is not found.
                const size_t length = strnlen(detail->DevicePath, capacity);
                if (length < size_t(capacity)) {
                    std::memcpy(buffer, detail->DevicePath, length + 1);
                    found = 1;
                }
            }
            LocalFree(detail);
        }
    }
    SetupDiDestroyDeviceInfoList(set);
    return found;
}

// The device file of the first present scanner, or INVALID_HANDLE_VALUE.
HANDLE OpenDeviceFile() {
    char path[kPathCapacity];
    if (FindDevicePath(ScannerInterfaceClass, path, kPathCapacity) == 0) {
        return INVALID_HANDLE_VALUE;
    }
    return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED,
                       nullptr);
}

// One queued read: its overlapped record with its event, and a buffer of its own that the bytes
// are copied out of when it completes. Should the read ever not come back after an abort, the
// record is abandoned rather than freed under the system, and a late completion writes only
// into memory it owns, never into the caller's (the version reply's lives on the open's stack).
struct QueuedRead {
    OVERLAPPED overlapped{};
    std::vector<uint8_t> buffer;
    uint8_t pipe = 0;
    uint8_t* destination = nullptr;
    bool finished = false;
};

class WinUsbPipes final : public ScannerPipes {
  public:
    WinUsbPipes(HANDLE file, WINUSB_INTERFACE_HANDLE usb) : file_(file), usb_(usb) {}
    ~WinUsbPipes() override {
        EndRequest();
        WinUsb_Free(usb_);
        CloseHandle(file_);
    }

    bool WritePipe(uint8_t pipe, const uint8_t* data, uint32_t length) override {
        ULONG moved = 0;
        return WinUsb_WritePipe(usb_, pipe, const_cast<PUCHAR>(data), length, &moved, nullptr) &&
               moved == length;
    }
    bool ReadPipe(uint8_t pipe, uint8_t* data, uint32_t length) override {
        ULONG moved = 0;
        return WinUsb_ReadPipe(usb_, pipe, data, length, &moved, nullptr) && moved > 0;
    }

    bool QueueRead(uint8_t pipe, uint8_t* data, uint32_t length) override {
        if (read_ != nullptr) return false;
        auto* read = new (std::nothrow) QueuedRead;
        if (read == nullptr) return false;
        read->pipe = pipe;
        read->destination = data;
        read->overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        bool queued = false;
        try {
            read->buffer.resize(length);
            queued = read->overlapped.hEvent != nullptr &&
                     (WinUsb_ReadPipe(usb_, pipe, read->buffer.data(), length, nullptr,
                                      &read->overlapped) ||
                      GetLastError() == ERROR_IO_PENDING);
        } catch (const std::bad_alloc&) {
        }
        if (!queued) {
            if (read->overlapped.hEvent != nullptr) CloseHandle(read->overlapped.hEvent);
            delete read;
            return false;
        }
        read_ = read;
        return true;
    }

    WaitResult WaitQueued(uint32_t timeout_ms) override {
        if (read_ == nullptr || read_->finished) return WaitResult::kFailed;
        switch (WaitForSingleObject(read_->overlapped.hEvent, timeout_ms)) {
            case WAIT_OBJECT_0:
                return Finish() ? WaitResult::kCompleted : WaitResult::kFailed;
            case WAIT_TIMEOUT:
                return WaitResult::kTimedOut;
            default:
                return WaitResult::kFailed;
        }
    }

    void AbortPipe(uint8_t pipe) override {
        WinUsb_AbortPipe(usb_, pipe);
        if (read_ == nullptr || read_->finished || read_->pipe != pipe) return;
        if (WaitForSingleObject(read_->overlapped.hEvent, kCancelGraceMs) == WAIT_OBJECT_0) {
            Finish();
        }
    }

    void EndRequest() override {
        if (read_ == nullptr) return;
        if (!read_->finished) AbortPipe(read_->pipe);
        if (read_->finished) {
            CloseHandle(read_->overlapped.hEvent);
            delete read_;
        }
        read_ = nullptr;
    }

  private:
    // Takes the completed read's result; whatever arrived, also of a cancelled or failed read,
    // reaches the destination as if read in place. True when the read succeeded.
    bool Finish() {
        DWORD moved = 0;
        const bool ok = WinUsb_GetOverlappedResult(usb_, &read_->overlapped, &moved, FALSE);
        if (moved > read_->buffer.size()) moved = DWORD(read_->buffer.size());
        if (moved > 0) std::memcpy(read_->destination, read_->buffer.data(), moved);
        read_->finished = true;
        return ok;
    }

    HANDLE file_;
    WINUSB_INTERFACE_HANDLE usb_;
    QueuedRead* read_ = nullptr;
};

}  // namespace

ScannerPipes* OpenFirstPresentScanner() {
    HANDLE file = OpenDeviceFile();
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    WINUSB_INTERFACE_HANDLE usb = nullptr;
    if (!WinUsb_Initialize(file, &usb)) {
        CloseHandle(file);
        return nullptr;
    }
    ULONG timeout = kSyncTransferTimeoutMs;
    for (uint8_t pipe : {kCommandPipe, kReplyPipe}) {
        WinUsb_SetPipePolicy(usb, pipe, PIPE_TRANSFER_TIMEOUT, sizeof timeout, &timeout);
    }
    ScannerPipes* scanner = new (std::nothrow) WinUsbPipes(file, usb);
    if (scanner == nullptr) {
        WinUsb_Free(usb);
        CloseHandle(file);
    }
    return scanner;
}

void CloseScanner(ScannerPipes* scanner) { delete scanner; }

}  // namespace kt705drv
