// The file side of the library's raw and BMP output.
#include "bmp_output.h"

#include <sys/stat.h>

namespace kt705api {
namespace {

// 500 dots per inch.
constexpr int32_t kPixelsPerMetre = 19685;
constexpr uint32_t kFileHeaderSize = 14;

}  // namespace

// A null path leaves file_ null, so ok() is false, every write does nothing and Close returns
// false.
OutputFile::OutputFile(const char* path) {
    if (path == nullptr) return;
    path_ = path;
    file_ = std::fopen(path, "wb");
    struct stat status;
    // The type is asked of the open descriptor, so it describes the file really opened. If fopen
    // or fstat fails, regular_ stays false and Discard removes nothing.
    regular_ = file_ != nullptr && fstat(fileno(file_), &status) == 0 && S_ISREG(status.st_mode);
}

// Close nulls file_, so a finished output returns early here and is kept.
OutputFile::~OutputFile() {
    if (file_ == nullptr) return;
    std::fclose(file_);
    file_ = nullptr;
    Discard();
}

void OutputFile::Bytes(const void* data, size_t size) {
    if (!ok()) return;
    // The first short write clears ok_ for good and later writes are skipped, so a caller can send
    // a whole sequence and check only Close.
    if (size != 0 && std::fwrite(data, 1, size, file_) != size) ok_ = false;
}

void OutputFile::U16(uint16_t value) {
    uint8_t bytes[2];
    PutLe16(bytes, value);
    Bytes(bytes, sizeof bytes);
}

void OutputFile::U32(uint32_t value) {
    uint8_t bytes[4];
    PutLe32(bytes, value);
    Bytes(bytes, sizeof bytes);
}

// Goes out in pieces of at most 16 bytes: a count of 20 becomes 16, then 4. A failed write ends
// the loop through ok().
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
    // fclose gives up the stream even when it fails, so the pointer is dropped either way and the
    // destructor cannot close it twice.
    file_ = nullptr;
    if (!ok_) Discard();
    return ok_;
}

void OutputFile::Discard() {
    if (regular_) std::remove(path_.c_str());
}

vantrel::BitmapInfoHeader BmpInfoHeader(int32_t width, int32_t height, uint16_t bits_per_pixel,
                                        uint32_t colours, uint32_t image_size) {
    vantrel::BitmapInfoHeader header;
    header.width = width;
    header.height = height;
    header.bit_count = bits_per_pixel;
    header.image_size = image_size;
    header.x_pixels_per_metre = kPixelsPerMetre;
    header.y_pixels_per_metre = kPixelsPerMetre;
    header.colours_used = colours;
    header.colours_important = colours;
    return header;
}

void WriteBmpHeaders(OutputFile& file, int32_t width, int32_t height, uint16_t bits_per_pixel,
                     uint32_t colours, uint32_t image_size) {
    const vantrel::BitmapInfoHeader info =
        BmpInfoHeader(width, height, bits_per_pixel, colours, image_size);
    // With 256 colours and a 40-byte info header the pixels start at 14 + 40 + 1024 = 1078.
    const uint32_t offset = kFileHeaderSize + info.size + 4 * info.colours_used;
    file.Bytes("BM", 2);
    file.U32(offset + info.image_size);
    file.U16(0);
    file.U16(0);
    file.U32(offset);
    file.U32(info.size);
    file.U32(uint32_t(info.width));
    // The cast keeps the bit pattern, so a negative height is written as its two's complement.
    file.U32(uint32_t(info.height));
    file.U16(info.planes);
    file.U16(info.bit_count);
    file.U32(info.compression);
    file.U32(info.image_size);
    file.U32(uint32_t(info.x_pixels_per_metre));
    file.U32(uint32_t(info.y_pixels_per_metre));
    file.U32(info.colours_used);
    file.U32(info.colours_important);
}

}  // namespace kt705api
