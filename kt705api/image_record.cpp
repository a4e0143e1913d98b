// Image handles: creation, fetching the driver's frame, drawing onto a device context, the raw
// and grey BMP files, and destruction. Every call checks the record's sealed header first.
#include "image_record.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "bmp_output.h"
#include "capture_results.h"
#include "capture_sequence.h"
#include "device_calls.h"
#include "gdi.h"
#include "kt705api.h"
#include "one_bit.h"

namespace kt705api {
namespace {

constexpr uint16_t kFullFrameTypes[] = {10, 14};
constexpr uint16_t kHalfFrameTypes[] = {11, 15};
constexpr uint16_t kRawFormat = 12;

// A depth of 16 takes the same path as 8: the buffer holds one byte per pixel either way and the
// BMP is written with 8 bits.
bool IsGrey(uint8_t bits) { return bits == 8 || bits == 16; }

// The record of a handle, only when its header is intact.
ImageRecord* Resolve(intptr_t handle) {
    // The registry keeps ownership, so the pointer is good only until the handle is destroyed. The
    // lookup comes first because CheckImageHeader reads through the pointer without a null test.
    ImageRecord* record = ImageRecords().Find(handle);
    return record != nullptr && CheckImageHeader(record) == kSuccess ? record : nullptr;
}

// Exchanges row i with row h - 1 - i in place. With 5 rows, 0 and 4 then 1 and 3 change places and
// row 2 stays. Only the picture's own rows move; the spare rows of the last strip lie past them.
void TurnUpsideDown(ImageRecord& record) {
    const size_t w = record.width();
    const int32_t h = record.height();
    uint8_t* pixels = record.pixels.data();
    // Row pairs are exchanged through a small buffer, a piece at a time: whole-block copies
    // instead of byte swaps, as this runs after every capture step.
    uint8_t piece[1024];
    for (int32_t i = 0; i < h / 2; ++i) {
        uint8_t* upper = pixels + i * w;
        uint8_t* lower = pixels + (h - 1 - i) * w;
        // A row of 2500 bytes goes in pieces of 1024, 1024 and 452.
        for (size_t done = 0; done < w; done += sizeof piece) {
            const size_t n = std::min(sizeof piece, w - done);
            std::memcpy(piece, upper + done, n);
            std::memcpy(upper + done, lower + done, n);
            std::memcpy(lower + done, piece, n);
        }
    }
}

// The size is compared with the connection's present frame, not the one at creation. A record that
// no longer matches is refused before a byte is written, which matters for the half frame, where
// the read gets only a pointer and no size.
int32_t FetchGrey(ImageRecord& record) {
    const CaptureContext& context = Context();
    const FrameSize size = SizeOf(record);
    if (size == FrameSize::kFull) {
        return ReadFrameWindow(context.width, context.height, record.pixels.data(), 0, 0,
                               record.width(), record.height());
    }
    if (size == FrameSize::kHalf) return ReadHalfFrame(record.pixels.data());
    return kInvalidImage;
}

// Writes exactly width x height bytes with no header and no row padding, so a reader must know the
// size from elsewhere. The spare strip rows are left out.
int32_t SaveRaw(const ImageRecord& record, const char* path) {
    OutputFile file(path);
    if (!file.is_open()) return kFailure;
    const size_t w = record.width();
    // Stored rows run bottom-up; the raw file starts with the top row of the picture.
    for (int32_t r = record.height() - 1; r >= 0; --r) file.Bytes(record.pixels.data() + r * w, w);
    return file.Close() ? kSuccess : kFailure;
}

// Describes the buffer as 8 bits per pixel for one-bit records too, since they also hold a byte
// per pixel.
void FillDescription(const ImageRecord& record, vantrel::BitmapInfo& info) {
    info.header = BmpInfoHeader(record.width(), record.height(), 8, 256,
                                uint32_t(record.width()) * record.height());
    // Creation stores the depth unchecked, so the second branch also gets depths other than 1, 8
    // and 16. FP_GetImage refuses those, so their pixels are still the zeros of creation and draw
    // black.
    if (IsGrey(record.bits_per_pixel())) {
        for (int i = 0; i < 256; ++i) {
            const auto v = static_cast<uint8_t>(i);
            info.colours[i] = {v, v, v, 0};
        }
    } else {
        // A one-bit record holds only 0 and 255.
        std::fill(std::begin(info.colours), std::end(info.colours), vantrel::ColourEntry{});
        info.colours[1] = {255, 255, 255, 0};
        info.colours[255] = {255, 255, 255, 0};
    }
}

}  // namespace

uint32_t ImageRecord::pixel_count() const { return GetLe32(&header[kOffsetPixelCount]); }
uint16_t ImageRecord::width() const { return GetLe16(&header[kOffsetWidth]); }
uint16_t ImageRecord::height() const { return GetLe16(&header[kOffsetHeight]); }
// The setters change header bytes that the checksum covers. Until SealImageHeader runs again, a
// header with a changed value can fail its check.
void ImageRecord::set_pixel_count(uint32_t value) { PutLe32(&header[kOffsetPixelCount], value); }
void ImageRecord::set_width(uint16_t value) { PutLe16(&header[kOffsetWidth], value); }
void ImageRecord::set_height(uint16_t value) { PutLe16(&header[kOffsetHeight], value); }

// Halves are rounded down: a frame 641 wide has a half frame 320 wide. FP_CreateImageHandle
// divides the same way, and the two must agree or new half-frame records would count as kOther.
FrameSize SizeOf(const ImageRecord& record) {
    const CaptureContext& context = Context();
    if (record.width() == context.width && record.height() == context.height) {
        return FrameSize::kFull;
    }
    if (record.width() == context.width / 2 && record.height() == context.height / 2) {
        return FrameSize::kHalf;
    }
    return FrameSize::kOther;
}

int32_t SealImageHeader(ImageRecord* record) {
    // The checksum byte must be 0 while summing, so that the old value does not enter the new one.
    // The sum of the other 19 bytes is kept modulo 256: 300 is stored as 44.
    record->header[kOffsetChecksum] = 0;
    unsigned sum = 0;
    for (uint8_t byte : record->header) sum += byte;
    record->header[kOffsetChecksum] = uint8_t(sum);
    return kSuccess;
}

int32_t CheckImageHeader(const ImageRecord* record) {
    const auto& header = record->header;
    if (header[0] != 'F' || header[1] != 'P') return kInvalidImage;
    unsigned sum = 0;
    for (uint8_t byte : header) sum += byte;
    // The sum here includes the checksum byte itself, so an intact header gives twice that byte
    // modulo 256. If the other bytes add up to 300 and 44 is stored, the total is 344, and both
    // sides come to 88. The pixels are not covered.
    return uint8_t(sum) == uint8_t(2 * header[kOffsetChecksum]) ? kSuccess : kInvalidImage;
}

int32_t WriteBmp8(const uint8_t* pixels, const char* path, int32_t width, int32_t height) {
    OutputFile file(path);
    if (!file.is_open()) return kBmpNotWritten;
    // The outer remainder turns 4 into 0 for widths that are already a multiple of 4: 637 gives 3,
    // 638 gives 2 and 640 gives 0.
    const int32_t padding = (4 - width % 4) % 4;
    WriteBmpHeaders(file, width, height, 8, 256, uint32_t(width + padding) * height);
    for (int i = 0; i < 256; ++i) {
        const uint8_t entry[4] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
        file.Bytes(entry, sizeof entry);
    }
    // The buffer's rows are packed without gaps while BMP rows end on a 4-byte boundary, so the
    // padding is written apart. A failed write ends the loop early.
    for (int32_t r = 0; r < height && file.ok(); ++r) {
        file.Bytes(pixels + size_t(r) * width, size_t(width));
        file.Zeros(size_t(padding));
    }
    return file.Close() ? kSuccess : kBmpNotWritten;
}

int32_t SaveImageAsBmp(const ImageRecord* record, const char* path) {
    // The check is repeated because this function takes a bare record and can be called without
    // going through a handle.
    if (CheckImageHeader(record) != kSuccess) return kInvalidImage;
    if (!IsGrey(record->bits_per_pixel())) return kInvalidImage;
    return WriteBmp8(record->pixels.data(), path, record->width(), record->height());
}

HandleRegistry<ImageRecord>& ImageRecords() {
    // Built on first use, so it exists even for a call made while other static objects are still
    // being set up.
    static HandleRegistry<ImageRecord> records;
    return records;
}

}  // namespace kt705api

using namespace kt705api;

intptr_t FP_CreateImageHandle(int64_t /*connection*/, uint8_t bits_per_pixel, uint16_t image_type) {
    const OneCaller one_caller(ExportLock());
    const int32_t ready = CheckDeviceReady();
    if (ready < 0) return 0;
    const CaptureContext& context = Context();
    int32_t w = 0, h = 0;
    if (std::find(std::begin(kFullFrameTypes), std::end(kFullFrameTypes), image_type) !=
        std::end(kFullFrameTypes)) {
        w = context.width;
        h = context.height;
    } else if (std::find(std::begin(kHalfFrameTypes), std::end(kHalfFrameTypes), image_type) !=
               std::end(kHalfFrameTypes)) {
        w = context.width / 2;
        h = context.height / 2;
    } else {
        return 0;
    }
    // The header holds 16-bit sizes; a frame size it cannot hold gets no record.
    if (w <= 0 || h <= 0 || w > 0xFFFF || h > 0xFFFF) return 0;

    std::unique_ptr<ImageRecord> record;
    try {
        record = std::make_unique<ImageRecord>();
        // Whole strips for the one-bit routines, and at least rows padded to 4 bytes for the
        // drawing call, which reads padded rows.
        const size_t strips = size_t(w) * kStripRows * StripCount(h);
        const size_t padded = size_t((w + 3) / 4 * 4) * size_t(h);
        record->pixels.assign(std::max(strips, padded), 0);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    record->header[0] = 'F';
    record->header[1] = 'P';
    record->set_pixel_count(uint32_t(w) * uint32_t(h));
    record->set_width(uint16_t(w));
    record->set_height(uint16_t(h));
    record->header[kOffsetBitsPerPixel] = bits_per_pixel;
    record->header[kOffsetDeviceStatus] = uint8_t(ready);
    record->header[kOffsetImagePresent] = kImageCreated;
    SealImageHeader(record.get());
    return ImageRecords().Add(std::move(record));
}

// The one-bit routines allocate their buffers deep down; no exception leaves the library.
int32_t FP_GetImage(int64_t /*connection*/, intptr_t image) try {
    const OneCaller one_caller(ExportLock());
    ImageRecord* record = Resolve(image);
    if (record == nullptr) return kInvalidImage;
    int32_t result;
    if (record->bits_per_pixel() == 1) {
        result = ReadImageOneBit(record);
    } else if (IsGrey(record->bits_per_pixel())) {
        result = FetchGrey(*record);
    } else {
        result = kInvalidImage;
    }
    if (result != kSuccess) return result;
    record->header[kOffsetImagePresent] = kImageFetched;
    SealImageHeader(record);
    TurnUpsideDown(*record);
    return kSuccess;
} catch (...) {
    return kNoMemory;
}

int32_t FP_DisplayImage(int64_t /*connection*/, FP_DeviceContext dc, intptr_t image, int32_t x,
                        int32_t y, int32_t width, int32_t height) {
    const OneCaller one_caller(ExportLock());
    const ImageRecord* record = Resolve(image);
    if (record == nullptr) return kInvalidImage;
    vantrel::BitmapInfo info;
    FillDescription(*record, info);
    vantrel::SetStretchBltMode(dc, vantrel::COLORONCOLOR);
    vantrel::StretchDIBits(dc, x, y, width, height, 0, 0, record->width(), record->height(),
                           record->pixels.data(), &info, vantrel::DIB_RGB_COLORS, vantrel::SRCCOPY);
    return kSuccess;
}

int32_t FP_SaveImage(int64_t /*connection*/, intptr_t image, uint16_t format,
                     const char* path) try {
    const OneCaller one_caller(ExportLock());
    const ImageRecord* record = Resolve(image);
    if (record == nullptr) return kInvalidImage;
    if (format == kRawFormat) return SaveRaw(*record, path);
    if (record->bits_per_pixel() == 1) return SaveImageOneBit(record, path);
    return SaveImageAsBmp(record, path);
} catch (...) {
    return kNoMemory;
}

int32_t FP_DestroyImageHandle(int64_t /*connection*/, intptr_t image) {
    const OneCaller one_caller(ExportLock());
    if (Resolve(image) == nullptr) return kInvalidImage;
    ImageRecords().Remove(image);
    return kSuccess;
}
