// The scanner protocol over the pipe interface: open and close, EEPROM and version reads, lights,
// register and sensor-register writes, and the frame read with its lights-on / start sequence.
#pragma once

#include <cstdint>

#include "pipes.h"

namespace kt705drv {

inline constexpr uint32_t kFirmwareVersionBytes = 9;
inline constexpr uint32_t kReplyTimeoutMs = 500;
inline constexpr uint32_t kLightsSettleMs = 35;

int32_t UsbOpenDevice();
void UsbCloseDevice();
int32_t UsbReadEeprom(ScannerPipes* usb, uint8_t command, uint16_t first, int32_t count,
                      uint8_t* destination);
int32_t ReadEepromBytes(uint16_t first, uint8_t* destination, int32_t count);
int32_t UsbGetFirmwareVersion(ScannerPipes* usb, uint8_t* destination);
int32_t RequestFirmwareVersion(uint8_t* destination);
int32_t UsbReadFrame(ScannerPipes* usb, uint8_t* destination);
int32_t ReadRawFrame(uint8_t* destination);
int32_t UsbSetLeds(int32_t a, int32_t b, int32_t c);
int32_t UsbWriteRegister(uint8_t reg, uint8_t value);
int32_t UsbSendCommand(uint8_t b0, uint8_t b1, uint8_t b2);

// The two-command write of a 16-bit sensor register: 5D r hi, then 5D 80 lo.
void WriteSensorRegister(uint8_t reg, uint16_t value);

}  // namespace kt705drv
