// Block thresholding of frames into black and white, packing, and the two-colour BMP.
#include "one_bit.h"

#include <cstring>
#include <new>
#include <vector>

#include "bmp_output.h"
#include "capture_results.h"
#include "capture_sequence.h"
#include "device_calls.h"

namespace kt705api {
namespace {

constexpr int kBlock = 16;
// Five rows of blocks to a strip. The strip height must stay a multiple of the block size, or the
// rows left over would never be thresholded.
constexpr int kBlockRows = kStripRows / kBlock;
// Variances are in squared grey levels: 200 is a standard deviation of about 14, and 300 about 17.
constexpr int32_t kFullFrameVariance = 200;
constexpr int32_t kHalfFrameVariance = 300;
// A block of little variation is thresholded all the same when this many of its neighbours vary.
constexpr int kVaryingNeighbours = 3;

}  // namespace

// All in integers, with the mean rounded down and the deviations taken from that rounded mean. The
// squares reach at most 256 x 65,025 = 16,646,400, well within 32 bits. A block half 0 and half
// 255 has mean 127 and variance 16,256, which fits the 16-bit field.
int32_t BlockMeanVariance(const uint8_t* block, BlockStatistics* out, int32_t stride) {
    int32_t sum = 0;
    for (int r = 0; r < kBlock; ++r)
        for (int c = 0; c < kBlock; ++c) sum += block[r * stride + c];
    const uint8_t mean = static_cast<uint8_t>(sum / (kBlock * kBlock));
    int32_t squares = 0;
    for (int r = 0; r < kBlock; ++r) {
        for (int c = 0; c < kBlock; ++c) {
            const int32_t d = mean - block[r * stride + c];
            squares += d * d;
        }
    }
    out->mean = mean;
    out->variance = static_cast<uint16_t>(squares / (kBlock * kBlock));
    return 0;
}

int32_t BinarizeStrip(const uint8_t* source, uint8_t* destination, int32_t width,
                      int32_t variance_threshold) {
    // White is the default for whatever the loops below skip: blocks of little variation and the
    // columns past the last whole block. A width of 650 has 40 blocks, so its last 10 columns stay
    // 255.
    std::memset(destination, 255, size_t(width) * kStripRows);
    const int blocks = width / kBlock;
    // The statistics of the whole strip are gathered first, because the decision for a block looks
    // at the blocks to its right and below it.
    std::vector<BlockStatistics> table(size_t(kBlockRows) * blocks);
    auto at = [&](int r, int c) -> BlockStatistics& { return table[size_t(r) * blocks + c]; };
    for (int r = 0; r < kBlockRows; ++r)
        for (int c = 0; c < blocks; ++c)
            BlockMeanVariance(source + size_t(r) * kBlock * width + c * kBlock, &at(r, c), width);

    // A neighbour outside the strip counts as not varying, and strips do not see each other. A
    // flat corner block, with two neighbours, therefore can't reach three, and a flat block on an
    // edge needs all of its three.
    auto varies = [&](int r, int c) {
        return r >= 0 && r < kBlockRows && c >= 0 && c < blocks &&
               at(r, c).variance > variance_threshold;
    };
    for (int r = 0; r < kBlockRows; ++r) {
        for (int c = 0; c < blocks; ++c) {
            const int neighbours =
                varies(r, c - 1) + varies(r, c + 1) + varies(r - 1, c) + varies(r + 1, c);
            if (!varies(r, c) && neighbours < kVaryingNeighbours) continue;
            // Only pixels strictly above the mean turn white. A block of nothing but 100 that is
            // let in by its neighbours has mean 100 and becomes wholly black.
            const uint8_t mean = at(r, c).mean;
            for (int y = 0; y < kBlock; ++y) {
                const size_t row = size_t(r * kBlock + y) * width + c * kBlock;
                for (int x = 0; x < kBlock; ++x)
                    destination[row + x] = source[row + x] > mean ? 255 : 0;
            }
        }
    }
    return 0;
}

int32_t ReadImageOneBit(ImageRecord* record) {
    if (CheckImageHeader(record) != kSuccess) return kInvalidImage;
    const int32_t w = record->width();
    const int32_t h = record->height();
    const int32_t strips = StripCount(h);
    const size_t strip_bytes = size_t(w) * kStripRows;
    const FrameSize size = SizeOf(*record);
    if (size == FrameSize::kOther) return kInvalidImage;

    std::vector<uint8_t> buffer;
    try {
        // A full frame is read strip by strip through one strip's buffer. The half frame arrives
        // in a single call, so it needs room for all strips at once.
        buffer.assign(size == FrameSize::kFull ? strip_bytes : strip_bytes * strips, 0);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    const CaptureContext& context = Context();
    if (size == FrameSize::kFull) {
        for (int32_t i = 0; i < strips; ++i) {
            // The last strip reads only the rows left; the buffer's other rows still hold the
            // strip before and their results go to the spare rows.
            const int32_t rows = (i + 1) * kStripRows > h ? h % kStripRows : kStripRows;
            // With 200 rows there are three strips: the first two read 80 rows, and for the third
            // 240 > 200, so it reads 200 % 80 = 40. With 240 rows the third is not past the end
            // and reads 80.
            const int32_t read =
                ReadFrameWindow(context.width, context.height, buffer.data(), 0,
                                static_cast<uint16_t>(i * kStripRows), static_cast<uint16_t>(w),
                                static_cast<uint16_t>(rows));
            if (read != kSuccess) return read;
            BinarizeStrip(buffer.data(), record->pixels.data() + i * strip_bytes, w,
                          kFullFrameVariance);
        }
    } else {
        const int32_t read = ReadHalfFrame(buffer.data());
        if (read != kSuccess) return read;
        for (int32_t i = 0; i < strips; ++i) {
            BinarizeStrip(buffer.data() + i * strip_bytes, record->pixels.data() + i * strip_bytes,
                          w, kHalfFrameVariance);
        }
    }
    record->header[kOffsetImagePresent] = kImageFetched;
    SealImageHeader(record);
    return kSuccess;
}

int32_t PackStripOneBit(const uint8_t* source, uint8_t* destination, int32_t width) {
    const int32_t row_bytes = PackedRowBytes(width);
    // The loop only sets bits, so the bytes must start at 0. Pixel 10 of a row, if black, sets
    // 0x80 >> 2 = 0x20 in byte 1.
    std::memset(destination, 0, size_t(row_bytes) * kStripRows);
    for (int r = 0; r < kStripRows; ++r) {
        const uint8_t* in = source + size_t(r) * width;
        uint8_t* out = destination + size_t(r) * row_bytes;
        for (int32_t x = 0; x < width; ++x)
            if (in[x] == 0) out[x / 8] |= uint8_t(0x80u >> (x % 8));
    }
    return 0;
}

// The destination must hold whole strips, not just the picture's height, since each call packs 80
// rows.
int32_t PackImageOneBit(const ImageRecord* record, uint8_t* destination) {
    if (SizeOf(*record) == FrameSize::kOther) return kInvalidImage;
    const int32_t w = record->width();
    const int32_t strips = StripCount(record->height());
    for (int32_t i = 0; i < strips; ++i) {
        PackStripOneBit(record->pixels.data() + size_t(i) * w * kStripRows,
                        destination + size_t(i) * PackedRowBytes(w) * kStripRows, w);
    }
    return 0;
}

int32_t WriteBmp1(const uint8_t* bits, const char* path, int32_t width, int32_t height) {
    OutputFile file(path);
    if (!file.is_open()) return kBmpNotWritten;
    const int32_t row_bytes = PackedRowBytes(width);
    // A width of 100 packs into 13 bytes and takes 3 bytes of padding.
    const int32_t padding = (4 - row_bytes % 4) % 4;
    WriteBmpHeaders(file, width, height, 1, 2, uint32_t(row_bytes + padding) * height);
    // Index 0 is black and index 1 white, the reverse of the packed bits, where 1 stands for
    // black. That is why each row is inverted before it is written.
    const uint8_t colours[8] = {0, 0, 0, 0, 255, 255, 255, 0};
    file.Bytes(colours, sizeof colours);
    // Bits past the width in a row's last byte stay 0, as readers expect of unused bits.
    const uint8_t last_mask = width % 8 == 0 ? 0xFF : uint8_t(0xFF00u >> (width % 8));
    std::vector<uint8_t> row(size_t(row_bytes) + padding, 0);
    for (int32_t r = 0; r < height && file.ok(); ++r) {
        const uint8_t* in = bits + size_t(r) * row_bytes;
        for (int32_t i = 0; i < row_bytes; ++i) row[i] = uint8_t(~in[i]);
        // The inversion has just turned the unused zero bits into ones, so the mask must come
        // after it. For a width of 100, 0xFF00 >> 4 leaves 0xF0 and keeps the four pixels in use.
        // The padding bytes behind are never overwritten and stay 0.
        if (row_bytes > 0) row[row_bytes - 1] &= last_mask;
        file.Bytes(row.data(), row.size());
    }
    return file.Close() ? kSuccess : kBmpNotWritten;
}

int32_t SaveImageOneBit(const ImageRecord* record, const char* path) {
    if (SizeOf(*record) == FrameSize::kOther) return kInvalidImage;
    std::vector<uint8_t> packed;
    try {
        // Sized in whole strips to match what PackImageOneBit writes; WriteBmp1 then takes only
        // the first `height` rows.
        packed.assign(
            size_t(StripCount(record->height())) * kStripRows * PackedRowBytes(record->width()), 0);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    const int32_t result = PackImageOneBit(record, packed.data());
    if (result != kSuccess) return result;
    return WriteBmp1(packed.data(), path, record->width(), record->height());
}

}  // namespace kt705api
