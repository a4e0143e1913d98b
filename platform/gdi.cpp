// The two drawing calls over the drawing surface. Kept free of any toolkit: the capture
// library draws with them from its own thread.
#include "gdi.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <mutex>

namespace vantrel {

// Draws 8-bit pictures into a surface's 32-bit pixel buffer, after resolving the device context to
// its surface. StretchDIBits first checks the bitmap and turns its colour table into pixels, then
// takes the surface's mutex, clips, and copies the nearest source pixel for each destination
// pixel. The stretch mode is stored and handed back under the same mutex, but the drawing does not
// consult it. The change callback runs last, once the mutex is free.
int SetStretchBltMode(HDC context, int mode) {
    const ResolvedSurface dc(context);
    if (!dc) return 0;
    std::lock_guard<std::mutex> guard(dc->mutex);
    const int previous = dc->stretch_mode;
    dc->stretch_mode = mode;
    return previous;
}

int StretchDIBits(HDC context, int x_dest, int y_dest, int dest_width, int dest_height, int x_src,
                  int y_src, int src_width, int src_height, const void* bits,
                  const BitmapInfo* info, uint32_t usage, uint32_t operation) {
    if (bits == nullptr || info == nullptr) return 0;
    if (usage != DIB_RGB_COLORS || operation != SRCCOPY) return 0;
    const BitmapInfoHeader& header = info->header;
    if (header.bit_count != 8 || header.compression != kUncompressed) return 0;
    if (dest_width <= 0 || dest_height <= 0 || src_width <= 0 || src_height <= 0) return 0;
    const int64_t picture_width = header.width;
    const int64_t picture_height = std::abs(int64_t{header.height});
    const bool bottom_up = header.height > 0;
    if (picture_width <= 0 || picture_height == 0) return 0;
    // The source rectangle must lie inside the picture: nothing outside it is read.
    if (x_src < 0 || y_src < 0 || x_src + int64_t{src_width} > picture_width ||
        y_src + int64_t{src_height} > picture_height) {
        return 0;
    }
    const int64_t stride = (picture_width + 3) / 4 * 4;
    const auto* rows = static_cast<const uint8_t*>(bits);

    std::array<uint32_t, 256> colours;
    for (size_t i = 0; i < colours.size(); ++i) {
        const ColourEntry& c = info->colours[i];
        colours[i] = 0xFF000000u | uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | c.blue;
    }

    const ResolvedSurface dc(context);
    if (!dc) return 0;
    bool drawn = false;
    {
        std::lock_guard<std::mutex> guard(dc->mutex);
        if (dc->width < 0 || dc->height < 0 ||
            dc->pixels.size() < size_t(dc->width) * size_t(dc->height)) {
            return 0;
        }
        const int64_t left = std::max<int64_t>(x_dest, 0);
        const int64_t top = std::max<int64_t>(y_dest, 0);
        const int64_t right = std::min<int64_t>(int64_t{x_dest} + dest_width, dc->width);
        const int64_t bottom = std::min<int64_t>(int64_t{y_dest} + dest_height, dc->height);
        drawn = left < right && top < bottom;
        // The source column of each destination column, stepped without a division per pixel:
        // the source pixel whose centre lies nearest the destination pixel's centre,
        // x_src + ((2 d + 1) src_width) / (2 dest_width) for destination offset d.
        const int64_t denominator = 2 * int64_t{dest_width};
        const int64_t step = 2 * int64_t{src_width};
        const int64_t numerator = (2 * (left - x_dest) + 1) * int64_t{src_width};
        const int64_t first_column = numerator / denominator;
        const int64_t first_remainder = numerator % denominator;
        const int64_t whole = step / denominator;
        const int64_t part = step % denominator;
        // Every product in 64 bits: a destination extent near the 32-bit limit doubled in 32
        // bits would wrap and send the row outside the picture. Within the drawn part the offset
        // from the destination's corner is below its extent, so nothing here exceeds 2^63.
        const int64_t row_denominator = 2 * int64_t{dest_height};
        for (int64_t y = top; y < bottom; ++y) {
            const int64_t sy = y_src + ((2 * (y - y_dest) + 1) * src_height) / row_denominator;
            const int64_t stored_row = bottom_up ? picture_height - 1 - sy : sy;
            const uint8_t* row = rows + stored_row * stride + x_src;
            uint32_t* out = dc->pixels.data() + y * dc->width;
            int64_t column = first_column;
            int64_t remainder = first_remainder;
            for (int64_t x = left; x < right; ++x) {
                out[x] = colours[row[column]];
                column += whole;
                remainder += part;
                if (remainder >= denominator) {
                    remainder -= denominator;
                    ++column;
                }
            }
        }
    }
    if (drawn && dc->changed) dc->changed();
    return src_height;
}

}  // namespace vantrel
