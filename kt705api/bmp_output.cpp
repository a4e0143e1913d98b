// The file side of the library's raw and BMP output.
#include "bmp_output.h"

namespace kt705api {

void OutputFile::Bytes(const void* data, size_t size) {
    if (!ok()) return;
    if (size != 0 && std::fwrite(data, 1, size, file_) != size) ok_ = false;
}

void OutputFile::U16(uint16_t value) {
    const uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
    Bytes(bytes, sizeof bytes);
}

void OutputFile::U32(uint32_t value) {
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                              uint8_t(value >> 24)};
    Bytes(bytes, sizeof bytes);
}

void OutputFile::Zeros(size_t count) {
    static const uint8_t zeros[16] = {};
    while (count > 0 && ok()) {
        const size_t n = count < sizeof zeros ? count : sizeof zeros;
        Bytes(zeros, n);
        count -= n;
    }
}

bool OutputFile::Close() {
    if (file_ == nullptr) return false;
    if (std::fclose(file_) != 0) ok_ = false;
    file_ = nullptr;
    return ok_;
}

void WriteBmpHeaders(OutputFile& file, int32_t width, int32_t height, uint16_t bits_per_pixel,
                     uint32_t colours, uint32_t image_size) {
    const uint32_t offset = kFileHeaderSize + kInfoHeaderSize + 4 * colours;
    file.Bytes("BM", 2);
    file.U32(offset + image_size);
    file.U16(0);
    file.U16(0);
    file.U32(offset);
    file.U32(kInfoHeaderSize);
    file.U32(uint32_t(width));
    file.U32(uint32_t(height));
    file.U16(1);
    file.U16(bits_per_pixel);
    file.U32(0);
    file.U32(image_size);
    file.U32(kPixelsPerMetre);
    file.U32(kPixelsPerMetre);
    file.U32(colours);
    file.U32(colours);
}

}  // namespace kt705api
