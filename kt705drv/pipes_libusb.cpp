// The pipe interface on libusb-1.0: the scanner found by vendor and product id, bulk transfers on
// its pipes, and the one queued read as an asynchronous transfer waited with a time-out.
#include <libusb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "pipes.h"

#ifndef KT705DRV_USB_VENDOR_ID
#define KT705DRV_USB_VENDOR_ID 0xFFFF
#endif
#ifndef KT705DRV_USB_PRODUCT_ID
#define KT705DRV_USB_PRODUCT_ID 0x0705
#endif

namespace kt705drv {
namespace {

// The identity under which the scanner presents itself, and the interface that carries its pipes.
struct InterfaceClass {
    uint16_t vendor_id;
    uint16_t product_id;
    uint8_t interface_number;
};
constexpr InterfaceClass ScannerInterfaceClass{KT705DRV_USB_VENDOR_ID, KT705DRV_USB_PRODUCT_ID, 0};

// Synchronous transfers get a time-out of their own so that an unplugged scanner, or one that
// never answers an EEPROM read, cannot hang the caller.
constexpr unsigned kSyncTransferTimeoutMs = 1000;
// How long an aborted read may take to come back from the host controller.
constexpr auto kCancelGrace = std::chrono::seconds(2);
constexpr int kPathCapacity = 1024;

libusb_context* Library() {
    // Made once and kept for the life of the process, like the rest of the driver's state.
    static libusb_context* context = [] {
        libusb_context* made = nullptr;
        return libusb_init(&made) == 0 ? made : nullptr;
    }();
    return context;
}

// The device's place on the bus ("bus-port.port..."): the path of the first present scanner.
bool DevicePath(libusb_device* device, char* buffer, int capacity) {
    uint8_t ports[8];
    const int depth = libusb_get_port_numbers(device, ports, sizeof ports);
    if (depth < 0) return false;
    int used = std::snprintf(buffer, capacity, "%u", libusb_get_bus_number(device));
    for (int i = 0; i < depth && used >= 0 && used < capacity; ++i) {
        used += std::snprintf(buffer + used, capacity - used, i == 0 ? "-%u" : ".%u", ports[i]);
    }
    return used >= 0 && used < capacity;
}

bool IsScanner(libusb_device* device, const InterfaceClass& cls) {
    libusb_device_descriptor descriptor;
    return libusb_get_device_descriptor(device, &descriptor) == 0 &&
           descriptor.idVendor == cls.vendor_id && descriptor.idProduct == cls.product_id;
}

// Non-zero when a scanner of the class is present; its path is stored in the buffer and the
// device, referenced, in *device (the caller unreferences it), so that one walk of the bus both
// finds and opens it.
int FindDevicePath(const InterfaceClass& cls, char* buffer, int capacity, libusb_device** device) {
    libusb_context* context = Library();
    if (context == nullptr) return 0;
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(context, &list);
    int found = 0;
    for (ssize_t i = 0; i < count; ++i) {
        if (!IsScanner(list[i], cls)) continue;
        // Only the first present scanner is ever used; a path that does not fit is not found.
        if (DevicePath(list[i], buffer, capacity)) {
            *device = libusb_ref_device(list[i]);
            found = 1;
        }
        break;
    }
    if (list != nullptr) libusb_free_device_list(list, 1);
    return found;
}

// The opened scanner that discovery found, or nullptr.
libusb_device_handle* OpenDeviceFile() {
    char path[kPathCapacity];
    libusb_device* device = nullptr;
    if (FindDevicePath(ScannerInterfaceClass, path, kPathCapacity, &device) == 0) return nullptr;
    libusb_device_handle* handle = nullptr;
    if (libusb_open(device, &handle) != 0) handle = nullptr;
    libusb_unref_device(device);
    return handle;
}

// A read that the host did not give back when cancelled, and the handles that wait for theirs.
// Closing a handle with a transfer in flight makes libusb drop the transfer from its list (it logs
// an error) and leave its memory to nobody; so such a handle is kept, its interface released,
// until every read on it has come back, and let go of at the next open or close. No one waits for
// them: they come back during event handling that runs anyway.
struct AbandonedRead {
    libusb_device_handle* handle;
    bool back = false;
};

struct Abandoned {
    std::vector<std::unique_ptr<AbandonedRead>> reads;
    std::vector<libusb_device_handle*> handles;

    bool StillOut(libusb_device_handle* handle) const {
        return std::any_of(reads.begin(), reads.end(), [handle](const auto& read) {
            return read->handle == handle && !read->back;
        });
    }

    // Takes in what has come back meanwhile, without waiting, and closes the handles that no
    // longer have a read out.
    void Collect() {
        if (reads.empty()) return;
        timeval no_wait{};
        libusb_handle_events_timeout_completed(Library(), &no_wait, nullptr);
        std::erase_if(reads, [](const auto& read) { return read->back; });
        std::erase_if(handles, [this](libusb_device_handle* handle) {
            if (StillOut(handle)) return false;
            libusb_close(handle);
            return true;
        });
    }
};

// The driver's calls come one at a time, so this is never used by two threads at once.
Abandoned& AbandonedReads() {
    static Abandoned abandoned;
    return abandoned;
}

class LibusbPipes final : public ScannerPipes {
  public:
    explicit LibusbPipes(libusb_device_handle* handle) : handle_(handle) {}
    ~LibusbPipes() override {
        EndRequest();
        std::free(buffer_);
        // Releasing the interface also takes back from the host what is still in flight on it.
        libusb_release_interface(handle_, ScannerInterfaceClass.interface_number);
        Abandoned& abandoned = AbandonedReads();
        abandoned.Collect();
        if (abandoned.StillOut(handle_)) {
            try {
                abandoned.handles.push_back(handle_);
                return;
            } catch (const std::bad_alloc&) {
                // No room to keep it: closed all the same, as before there was a list.
            }
        }
        libusb_close(handle_);
    }

    bool WritePipe(uint8_t pipe, const uint8_t* data, uint32_t length) override {
        return Bulk(pipe, const_cast<uint8_t*>(data), length);
    }
    bool ReadPipe(uint8_t pipe, uint8_t* data, uint32_t length) override {
        return Bulk(pipe, data, length);
    }

    bool QueueRead(uint8_t pipe, uint8_t* data, uint32_t length) override {
        if (transfer_ != nullptr) return false;
        // The transfer reads into a buffer of its own and the bytes are copied out when it
        // completes: should it ever be abandoned, a late completion writes only into memory it
        // owns, never into the caller's (the version reply's lives on the open's stack).
        if (capacity_ < length) {
            auto* grown = static_cast<uint8_t*>(std::malloc(length));
            if (grown == nullptr) return false;
            std::free(buffer_);
            buffer_ = grown;
            capacity_ = length;
        }
        transfer_ = libusb_alloc_transfer(0);
        if (transfer_ == nullptr) return false;
        done_ = 0;
        cancelled_ = false;
        destination_ = data;
        libusb_fill_bulk_transfer(transfer_, handle_, pipe, buffer_, static_cast<int>(length),
                                  &LibusbPipes::Finished, this, 0);
        if (libusb_submit_transfer(transfer_) != 0) {
            libusb_free_transfer(transfer_);
            transfer_ = nullptr;
            return false;
        }
        return true;
    }

    WaitResult WaitQueued(uint32_t timeout_ms) override {
        if (transfer_ == nullptr) return WaitResult::kFailed;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        if (!HandleEventsUntil(deadline)) return WaitResult::kTimedOut;
        return transfer_->status == LIBUSB_TRANSFER_COMPLETED ? WaitResult::kCompleted
                                                              : WaitResult::kFailed;
    }

    void AbortPipe(uint8_t pipe) override {
        // A read already cancelled is not waited for again: one grace period is enough to tell
        // that the host will not give it back soon.
        if (transfer_ == nullptr || done_ != 0 || cancelled_ || transfer_->endpoint != pipe) return;
        cancelled_ = true;
        libusb_cancel_transfer(transfer_);
        HandleEventsUntil(std::chrono::steady_clock::now() + kCancelGrace);
    }

    void EndRequest() override {
        if (transfer_ == nullptr) return;
        AbortPipe(transfer_->endpoint);
        if (done_ != 0) {
            libusb_free_transfer(transfer_);
        } else {
            Abandon();
        }
        transfer_ = nullptr;
    }

  private:
    // The host never gave the read back: it must not be freed under the host. It takes its
    // buffer along, and when it does come back it frees both and tells the handle's keeper.
    void Abandon() {
        AbandonedRead* read = nullptr;
        try {
            auto& reads = AbandonedReads().reads;
            read =
                reads.emplace_back(std::make_unique<AbandonedRead>(AbandonedRead{handle_})).get();
        } catch (const std::bad_alloc&) {
            // Unrecorded, it still frees itself; only its handle may then close too early.
        }
        transfer_->user_data = read;
        transfer_->callback = &LibusbPipes::CameBackAbandoned;
        transfer_->flags |= LIBUSB_TRANSFER_FREE_BUFFER;
        buffer_ = nullptr;
        capacity_ = 0;
    }

    static void LIBUSB_CALL CameBackAbandoned(libusb_transfer* transfer) {
        auto* read = static_cast<AbandonedRead*>(transfer->user_data);
        if (read != nullptr) read->back = true;
        libusb_free_transfer(transfer);
    }

    static void LIBUSB_CALL Finished(libusb_transfer* transfer) {
        auto* pipes = static_cast<LibusbPipes*>(transfer->user_data);
        // Whatever arrived, also of a cancelled or failed read, as if read in place.
        if (transfer->actual_length > 0) {
            std::memcpy(pipes->destination_, transfer->buffer,
                        static_cast<size_t>(transfer->actual_length));
        }
        pipes->done_ = 1;
    }

    bool Bulk(uint8_t pipe, uint8_t* data, uint32_t length) {
        int moved = 0;
        const int result = libusb_bulk_transfer(handle_, pipe, data, static_cast<int>(length),
                                                &moved, kSyncTransferTimeoutMs);
        return result == 0 && (pipe & LIBUSB_ENDPOINT_IN ? moved > 0 : moved == int(length));
    }

    // True once the queued transfer finished; false when the deadline passed first.
    bool HandleEventsUntil(std::chrono::steady_clock::time_point deadline) {
        while (done_ == 0) {
            const auto left = deadline - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero()) return false;
            const auto us = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
            timeval wait{};
            wait.tv_sec = static_cast<decltype(wait.tv_sec)>(us / 1000000);
            wait.tv_usec = static_cast<decltype(wait.tv_usec)>(us % 1000000);
            const int result = libusb_handle_events_timeout_completed(Library(), &wait, &done_);
            if (result != 0 && result != LIBUSB_ERROR_INTERRUPTED &&
                result != LIBUSB_ERROR_TIMEOUT) {
                return done_ != 0;
            }
        }
        return true;
    }

    libusb_device_handle* handle_;
    libusb_transfer* transfer_ = nullptr;
    int done_ = 0;
    bool cancelled_ = false;
    // Where the queued read's bytes go once it completes.
    uint8_t* destination_ = nullptr;
    // The queued read's own buffer, kept for the next one unless a transfer took it along.
    uint8_t* buffer_ = nullptr;
    uint32_t capacity_ = 0;
};

}  // namespace

ScannerPipes* OpenFirstPresentScanner() {
    AbandonedReads().Collect();
    libusb_device_handle* handle = OpenDeviceFile();
    if (handle == nullptr) return nullptr;
    libusb_set_auto_detach_kernel_driver(handle, 1);
    if (libusb_claim_interface(handle, ScannerInterfaceClass.interface_number) != 0) {
        libusb_close(handle);
        return nullptr;
    }
    ScannerPipes* scanner = new (std::nothrow) LibusbPipes(handle);
    if (scanner == nullptr) {
        libusb_release_interface(handle, ScannerInterfaceClass.interface_number);
        libusb_close(handle);
    }
    return scanner;
}

void CloseScanner(ScannerPipes* scanner) { delete scanner; }

}  // namespace kt705drv
