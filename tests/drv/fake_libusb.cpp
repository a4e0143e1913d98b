// The libusb-1.0 stand-in of fake_libusb.h: just the calls the driver's libusb pipes make.
#include "fake_libusb.h"

#include <libusb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

struct libusb_context {};
struct libusb_device {
    // Position in g_bus, not a pointer, so the getters read whatever bus is set at the time of the
    // call. A device kept across Reset would be looked up in the new bus.
    int index;
    int references;
};
struct libusb_device_handle {
    int index;
};

namespace fake_usb {
namespace {

libusb_context g_context;
std::vector<Device> g_bus;
std::vector<uint8_t> g_reply;
// With both flags at these defaults a read completes on the next event call. With g_read_returns
// false it stays pending, unless g_returns_on_release is set and the interface is released while
// it waits.
bool g_read_returns = true;
bool g_returns_on_release = false;
bool g_released = false;
int g_errors = 0;
long long g_waited_us = 0;
int g_walks = 0;
int g_opened = -1;
int g_handles = 0;
int g_cancels = 0;
int g_transfers = 0;
// The one transfer in flight, or null. It is not owned here: libusb_free_transfer frees it.
libusb_transfer* g_pending = nullptr;

void Complete(libusb_transfer* transfer, libusb_transfer_status status) {
    // Cleared before the callback runs, so the callback may submit again. Nothing touches the
    // transfer after the callback, which may therefore also free it.
    g_pending = nullptr;
    // The shorter of request and reply: a 9-byte reply to a 64-byte request moves 9 bytes, to a
    // 4-byte request 4. A cancelled transfer moves none.
    const int length = std::min<int>(transfer->length, static_cast<int>(g_reply.size()));
    if (status == LIBUSB_TRANSFER_COMPLETED) std::memcpy(transfer->buffer, g_reply.data(), length);
    transfer->actual_length = status == LIBUSB_TRANSFER_COMPLETED ? length : 0;
    transfer->status = status;
    transfer->callback(transfer);
}

}  // namespace

// Open handles and live transfers keep their counts across a reset, so whatever one test leaves
// open still shows in the next. A pending read is dropped without its callback.
void Reset(std::vector<Device> bus) {
    g_bus = std::move(bus);
    g_reply.assign(9, 0x5A);
    g_read_returns = true;
    g_returns_on_release = false;
    g_released = false;
    g_pending = nullptr;
    g_errors = 0;
    g_waited_us = 0;
    g_walks = 0;
    g_opened = -1;
    g_cancels = 0;
}
void SetReadReply(std::vector<uint8_t> reply) { g_reply = std::move(reply); }
void SetReadNeverReturns() { g_read_returns = false; }
void SetReadReturnsOnRelease() {
    g_read_returns = false;
    g_returns_on_release = true;
}
int Errors() { return g_errors; }
long long WaitedMicroseconds() { return g_waited_us; }
int DeviceListWalks() { return g_walks; }
int OpenedDevice() { return g_opened; }
int OpenHandles() { return g_handles; }
int Cancels() { return g_cancels; }
int LiveTransfers() { return g_transfers; }
// Ends a read that is still pending as cancelled, at a moment the test picks; does nothing when
// none is pending.
void BringBackPendingRead() {
    if (g_pending != nullptr) Complete(g_pending, LIBUSB_TRANSFER_CANCELLED);
}

}  // namespace fake_usb

using namespace fake_usb;

extern "C" {

int LIBUSB_CALL libusb_init(libusb_context** context) {
    *context = &g_context;
    return 0;
}

ssize_t LIBUSB_CALL libusb_get_device_list(libusb_context*, libusb_device*** list) {
    ++g_walks;
    *list = static_cast<libusb_device**>(std::calloc(g_bus.size() + 1, sizeof(libusb_device*)));
    // The list holds one reference to each device. The extra zeroed slot from calloc is the null
    // that libusb_free_device_list stops at.
    for (size_t i = 0; i < g_bus.size(); ++i) (*list)[i] = new libusb_device{int(i), 1};
    return static_cast<ssize_t>(g_bus.size());
}

libusb_device* LIBUSB_CALL libusb_ref_device(libusb_device* device) {
    ++device->references;
    return device;
}

void LIBUSB_CALL libusb_unref_device(libusb_device* device) {
    // A device the caller has referenced outlives the list: its count goes from 1 to 2, and
    // freeing the list with unref brings it back to 1.
    if (--device->references == 0) delete device;
}

void LIBUSB_CALL libusb_free_device_list(libusb_device** list, int unref) {
    for (libusb_device** device = list; unref && *device != nullptr; ++device) {
        libusb_unref_device(*device);
    }
    std::free(list);
}

int LIBUSB_CALL libusb_get_device_descriptor(libusb_device* device,
                                             libusb_device_descriptor* descriptor) {
    *descriptor = {};
    descriptor->idVendor = g_bus[device->index].vendor_id;
    descriptor->idProduct = g_bus[device->index].product_id;
    return 0;
}

uint8_t LIBUSB_CALL libusb_get_bus_number(libusb_device* device) {
    return g_bus[device->index].bus;
}

int LIBUSB_CALL libusb_get_port_numbers(libusb_device* device, uint8_t* ports, int capacity) {
    const std::vector<uint8_t>& own = g_bus[device->index].ports;
    // Too small an array is an error and nothing is written; the ports are never cut short.
    if (static_cast<int>(own.size()) > capacity) return LIBUSB_ERROR_OVERFLOW;
    std::copy(own.begin(), own.end(), ports);
    return static_cast<int>(own.size());
}

int LIBUSB_CALL libusb_open(libusb_device* device, libusb_device_handle** handle) {
    g_opened = device->index;
    ++g_handles;
    *handle = new libusb_device_handle{device->index};
    return 0;
}

void LIBUSB_CALL libusb_close(libusb_device_handle* handle) {
    // Closing under a pending read counts as an error. The read is then forgotten, so no later
    // event call runs its callback for a closed handle.
    if (g_pending != nullptr && g_pending->dev_handle == handle) {
        ++g_errors;
        g_pending = nullptr;
    }
    --g_handles;
    delete handle;
}

int LIBUSB_CALL libusb_set_auto_detach_kernel_driver(libusb_device_handle*, int) { return 0; }
int LIBUSB_CALL libusb_claim_interface(libusb_device_handle*, int) { return 0; }
int LIBUSB_CALL libusb_release_interface(libusb_device_handle* handle, int) {
    // Only a release during a pending read counts. The read itself comes back in the next event
    // call, not from here.
    if (g_pending != nullptr && g_pending->dev_handle == handle) g_released = true;
    return 0;
}

// Reports every byte as moved and leaves the data buffer untouched, whichever the direction.
int LIBUSB_CALL libusb_bulk_transfer(libusb_device_handle*, unsigned char, unsigned char*,
                                     int length, int* moved, unsigned int) {
    *moved = length;
    return 0;
}

libusb_transfer* LIBUSB_CALL libusb_alloc_transfer(int) {
    ++g_transfers;
    // Zeroed memory leaves the flags clear, so the buffer is freed along with the transfer only if
    // the caller sets LIBUSB_TRANSFER_FREE_BUFFER.
    return static_cast<libusb_transfer*>(std::calloc(1, sizeof(libusb_transfer)));
}

void LIBUSB_CALL libusb_free_transfer(libusb_transfer* transfer) {
    if (transfer == nullptr) return;
    --g_transfers;
    if (transfer->flags & LIBUSB_TRANSFER_FREE_BUFFER) std::free(transfer->buffer);
    std::free(transfer);
}

int LIBUSB_CALL libusb_submit_transfer(libusb_transfer* transfer) {
    g_pending = transfer;
    // A release made before this submit must not end the new read.
    g_released = false;
    return 0;
}

int LIBUSB_CALL libusb_cancel_transfer(libusb_transfer*) {
    // Just counted: the transfer stays pending, as a cancel request alone does not bring the read
    // back here.
    ++g_cancels;
    return 0;
}

int LIBUSB_CALL libusb_handle_events_timeout_completed(libusb_context*, timeval* wait,
                                                       int* completed) {
    // At most one completion per call, made without waiting; the callback runs on the calling
    // thread, inside this call.
    if (g_pending != nullptr && g_read_returns) {
        Complete(g_pending, LIBUSB_TRANSFER_COMPLETED);
        return 0;
    }
    if (g_pending != nullptr && g_returns_on_release && g_released) {
        Complete(g_pending, LIBUSB_TRANSFER_CANCELLED);
        return 0;
    }
    // Nothing comes: the whole wait passes.
    g_waited_us += static_cast<long long>(wait->tv_sec) * 1000000 + wait->tv_usec;
    std::this_thread::sleep_for(std::chrono::seconds(wait->tv_sec) +
                                std::chrono::microseconds(wait->tv_usec));
    (void)completed;
    return 0;
}

}  // extern "C"
