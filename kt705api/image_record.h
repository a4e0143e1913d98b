// The sealed record behind an image handle: a 20-byte header whose checksum guards it, and the
// pixel buffer it owns.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "handle_registry.h"

namespace kt705api {

// Header byte offsets; multi-byte fields are little-endian.
inline constexpr int kHeaderSize = 20;
inline constexpr int kOffsetPixelCount = 4;
inline constexpr int kOffsetWidth = 8;
inline constexpr int kOffsetHeight = 10;
inline constexpr int kOffsetBitsPerPixel = 12;
inline constexpr int kOffsetDeviceStatus = 14;
inline constexpr int kOffsetImagePresent = 15;
inline constexpr int kOffsetChecksum = 17;

inline constexpr uint8_t kImageCreated = 0xFF;
inline constexpr uint8_t kImageFetched = 1;

// The strip height of the one-bit routines; pixel buffers hold whole strips.
inline constexpr int kStripRows = 80;

struct ImageRecord {
    std::array<uint8_t, kHeaderSize> header{};
    // One byte per pixel, `width` bytes a row, whole strips; after a fetch the bottom row of
    // the picture comes first.
    std::vector<uint8_t> pixels;

    uint32_t pixel_count() const;
    uint16_t width() const;
    uint16_t height() const;
    uint8_t bits_per_pixel() const { return header[kOffsetBitsPerPixel]; }
    void set_pixel_count(uint32_t value);
    void set_width(uint16_t value);
    void set_height(uint16_t value);
};

int32_t SealImageHeader(ImageRecord* record);
// 0 when the header is intact, else -23.
int32_t CheckImageHeader(const ImageRecord* record);
// 0, -4 (file not written) or -23 (bit depth without a grey BMP).
int32_t SaveImageAsBmp(const ImageRecord* record, const char* path);
// The 8-bit grey BMP of `height` rows of `width` bytes, rows in buffer order: 0 or -4.
int32_t WriteBmp8(const uint8_t* pixels, const char* path, int32_t width, int32_t height);

HandleRegistry<ImageRecord>& ImageRecords();

// Whole strips that hold `height` rows.
inline int32_t StripCount(int32_t height) { return (height + kStripRows - 1) / kStripRows; }

// A record's size against the frame size of the connection: the full or the half frame.
enum class FrameSize { kFull, kHalf, kOther };
FrameSize SizeOf(const ImageRecord& record);

}  // namespace kt705api
