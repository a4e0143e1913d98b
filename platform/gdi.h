// Stretching a device-independent 8-bit bitmap onto this system's device context, the drawing
// surface of a view: the two drawing calls the capture library needs, and the bitmap
// description they read.
#pragma once

#include <cstdint>

#include "surface.h"

namespace vantrel {

// Stretch modes; every mode picks the nearest source pixel, which is what COLORONCOLOR asks.
inline constexpr int COLORONCOLOR = 3;
// The colour table holds colours, not palette indexes.
inline constexpr uint32_t DIB_RGB_COLORS = 0;
// The source replaces the destination.
inline constexpr uint32_t SRCCOPY = 0x00CC0020;
// No compression: rows of pixels, each padded to a multiple of 4 bytes.
inline constexpr uint32_t kUncompressed = 0;

// The info header of a bitmap, laid out as in a BMP file.
struct BitmapInfoHeader {
    uint32_t size = sizeof(BitmapInfoHeader);
    int32_t width = 0;
    // Positive: rows stored from the bottom of the picture up; negative: from the top down.
    int32_t height = 0;
    uint16_t planes = 1;
    uint16_t bit_count = 8;
    uint32_t compression = kUncompressed;
    uint32_t image_size = 0;
    int32_t x_pixels_per_metre = 0;
    int32_t y_pixels_per_metre = 0;
    uint32_t colours_used = 0;
    uint32_t colours_important = 0;
};
static_assert(sizeof(BitmapInfoHeader) == 40);

// One colour table entry, in the byte order of a BMP file.
struct ColourEntry {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
    uint8_t reserved = 0;
};

struct BitmapInfo {
    BitmapInfoHeader header;
    ColourEntry colours[256];
};
static_assert(sizeof(BitmapInfo) == 1064);

// Sets the surface's stretch mode; returns the previous one, or 0 when the device context names
// no live surface (null, made up, or its surface destroyed).
VANTREL_GDI_API int SetStretchBltMode(HDC dc, int mode);

// Draws the source rectangle (columns x_src.., rows y_src.. counted from the top of the
// picture) of an uncompressed 8-bit bitmap stretched onto the destination rectangle, nearest
// pixel, clipped to the surface. Returns the number of source rows drawn, 0 when nothing was
// (a device context that names no live surface, an extent that is not positive, a bitmap that is
// not 8-bit uncompressed, a usage or operation other than DIB_RGB_COLORS and SRCCOPY).
VANTREL_GDI_API int StretchDIBits(HDC dc, int x_dest, int y_dest, int dest_width, int dest_height,
                                  int x_src, int y_src, int src_width, int src_height,
                                  const void* bits, const BitmapInfo* info, uint32_t usage,
                                  uint32_t operation);

}  // namespace vantrel
