// The open's pieces that tests and the benchmark reach directly: the window geometry from the
// calibration record and the firmware year.
#pragma once

#include <cstdint>

#include "context.h"

namespace kt705drv {

// False when the record's crop window cannot lie inside the 640 x 480 raw frame.
bool RecordWindowFits(const CalibrationRecord& record);

// Keeps the record's values, clip lowered for SensorKind 3, and sets W, H and the crop window.
void KeepRecordAndGeometry(const CalibrationRecord& record);

// The number at index 6 of the 9-byte version text, modulo 256.
uint8_t FirmwareYear(const uint8_t* version);

}  // namespace kt705drv
