// Black-and-white images: each 16 x 16 block of the frame thresholded at its own mean where it
// or most of its neighbours shows enough variation, and the two-colour BMP of the result.
#pragma once

#include <cstdint>

#include "image_record.h"

namespace kt705api {

struct BlockStatistics {
    uint8_t mean = 0;
    uint16_t variance = 0;
};

// Fetches the frame into a one-bit record (one byte per pixel, 0 or 255): 0, -23, -3 or a
// read's error.
int32_t ReadImageOneBit(ImageRecord* record);
// Thresholds one strip of 80 rows of `width` pixels into `destination`; 0.
int32_t BinarizeStrip(const uint8_t* source, uint8_t* destination, int32_t width,
                      int32_t variance_threshold);
// Mean and variance of the 16 x 16 block whose first pixel is `block`, rows `stride` apart; 0.
int32_t BlockMeanVariance(const uint8_t* block, BlockStatistics* out, int32_t stride);
// Bytes of packed bits a row: 8 pixels a byte, the last byte partly used when the width is not a
// multiple of 8.
inline int32_t PackedRowBytes(int32_t width) { return (width + 7) / 8; }
// Packs every strip of the record, strips PackedRowBytes x 80 bytes apart: 0 or -23.
int32_t PackImageOneBit(const ImageRecord* record, uint8_t* destination);
// Packs 80 rows; a bit is 1 for a pixel of 0, the row's first pixel in bit 7 of its first byte.
int32_t PackStripOneBit(const uint8_t* source, uint8_t* destination, int32_t width);
// The two-colour BMP of packed rows in buffer order: 0 or -4.
int32_t WriteBmp1(const uint8_t* bits, const char* path, int32_t width, int32_t height);
// The one-bit BMP path of a save: 0, -3, -4 or -23.
int32_t SaveImageOneBit(const ImageRecord* record, const char* path);

}  // namespace kt705api
