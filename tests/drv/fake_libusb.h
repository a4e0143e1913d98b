// A stand-in for libusb-1.0 under the driver's libusb pipes, so that they run on a machine
// without the scanner: a bus of listed devices, and one queued read that completes at once or
// never comes back, not even when cancelled, until the test brings it back.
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

int DeviceListWalks();
int OpenedDevice();  // index on the bus of the device opened last, -1 none
int OpenHandles();
int Cancels();
int LiveTransfers();
// A read that had not come back completes now, as cancelled.
void BringBackPendingRead();

}  // namespace fake_usb
