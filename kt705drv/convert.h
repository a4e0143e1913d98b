// Raw-frame conversion: Bayer mosaic to grey, the crop of the calibrated window and the bicubic
// resampling of that window to the image size. Pure routines over caller buffers.
#pragma once

#include <cstdint>

namespace kt705drv {

int32_t BayerHorizontalMean(const uint8_t* raw, int32_t column, int32_t row);
int32_t BayerVerticalMean(const uint8_t* raw, int32_t column, int32_t row);
int32_t BayerCrossMean(const uint8_t* raw, int32_t column, int32_t row);
int32_t BayerDiagonalMean(const uint8_t* raw, int32_t column, int32_t row);
int32_t BayerToGrey(const uint8_t* raw, uint8_t* destination, int32_t width, int32_t height);

int32_t CropRect(int32_t source_width, int32_t source_height, const uint8_t* source,
                 uint8_t* destination, uint16_t x, uint16_t y, uint16_t w, uint16_t h);

// The grey conversion of the 640 x 480 mosaic cut to the window (x, y, w, h) in one pass: the
// same bytes as BayerToGrey followed by CropRect, without converting what the crop drops.
int32_t CropBayerToGrey(const uint8_t* raw, uint8_t* destination, uint16_t x, uint16_t y,
                        uint16_t w, uint16_t h);

double CubicTapM1(double t, double s);
double CubicTap0(double t, double s);
double CubicTapP1(double t, double s);
double CubicTapP2(double t, double s);

// Reads source bytes from one source row plus one byte before the source to two rows plus 16 bytes
// after its end: callers keep that margin inside their buffer.
void ResampleBicubic(const uint8_t* source, uint8_t* destination, int32_t sw, int32_t sh,
                     int32_t dw, int32_t dh);

}  // namespace kt705drv
