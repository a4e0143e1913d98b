// A stand-in for libusb-1.0 under the driver's libusb pipes, so that they run on a machine
// without the scanner: a bus of listed devices, and one queued read that completes at once or
// never comes back, not even when cancelled, until the interface is released or the test brings
// it back. Closing a handle with its read in flight does what libusb does: it logs an error and
// drops the transfer, whose memory then belongs to nobody.
#pragma once

#include <cstdint>
#include <vector>

namespace fake_usb {

struct Device {
    uint16_t vendor_id;
    uint16_t product_id;
    uint8_t bus;
    std::vector<uint8_t> ports;
};

// Empties the bus and clears the counts; a queued read completes with `reply`.
void Reset(std::vector<Device> bus);
void SetReadReply(std::vector<uint8_t> reply);
void SetReadNeverReturns();
// Cancelling does not bring the read back, but releasing the interface does (the kernel kills
// what is still in flight on it); it completes, as cancelled, at the next event handling.
void SetReadReturnsOnRelease();

int DeviceListWalks();
int OpenedDevice();  // index on the bus of the device opened last, -1 none
int OpenHandles();
int Cancels();
int LiveTransfers();
// Errors libusb would have logged: handles closed with a transfer in flight.
int Errors();
// Time the caller asked the event handling to wait, in total.
long long WaitedMicroseconds();
// A read that had not come back completes now, as cancelled.
void BringBackPendingRead();

}  // namespace fake_usb
