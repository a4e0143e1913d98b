// The first-open calibration: reference pictures of the empty sensor, the object test and the
// gain map that flattens the sensor's brightness.
#pragma once

#include <cstdint>

namespace kt705drv {

// 1 with the picture in the ReferenceFrame; 0 when its crop buffer or kept frame was missing.
int32_t CaptureReferenceFrame(int32_t w, int32_t h);
int32_t DetectObjectOnSensor(const uint8_t* reference, int32_t w, int32_t h, int32_t a, int32_t b);
int32_t ReferenceWindowHasRidges(const uint8_t* window, int32_t a, int32_t b);
void BuildGainMap(const uint8_t* reference, uint8_t* gain_map, int32_t w, int32_t h);
// Each pixel at least 3 rows and columns inside the map becomes the median of its 7 x 7
// neighbourhood in the unfiltered map; the outer 3 rows and columns keep their values.
void MedianFilter7x7(uint8_t* map, int32_t w, int32_t h);

// Steps of the open that run while CalibratedFlag is 0: 0 done; -1 the open fails (object on the
// sensor, or no reference picture), everything closed again and the flag back at 0.
int32_t RunFirstOpenCalibration();

}  // namespace kt705drv
