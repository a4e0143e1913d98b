// Little-endian fields, checked buffered file output and the BMP headers of the library's files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "gdi.h"

namespace kt705api {

// Little-endian fields, of the files' headers as of the image records' sealed header.
inline void PutLe16(uint8_t* p, uint16_t value) {
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
}
inline void PutLe32(uint8_t* p, uint32_t value) {
    PutLe16(p, uint16_t(value));
    PutLe16(p + 2, uint16_t(value >> 16));
}
inline uint16_t GetLe16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t GetLe32(const uint8_t* p) { return GetLe16(p) | uint32_t(GetLe16(p + 2)) << 16; }

// A file opened for binary writing by its 8-bit path as it is. Every write is checked, and the
// close too, since buffered output only reports a full disk when it flushes. A file that did not
// get everything is removed again, so its path never holds a cut picture; only a regular file,
// since the path may name a device.
class OutputFile {
  public:
    explicit OutputFile(const char* path);
    // An output left without Close (a failure part-way) counts as cut short.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool is_open() const { return file_ != nullptr; }
    bool ok() const { return file_ != nullptr && ok_; }
    void Bytes(const void* data, size_t size);
    void U16(uint16_t value);
    void U32(uint32_t value);
    void Zeros(size_t count);
    // True when everything reached the file; otherwise the file is gone.
    bool Close();

  private:
    void Discard();

    std::string path_;
    FILE* file_ = nullptr;
    bool regular_ = false;
    bool ok_ = true;
};

// The info header of an uncompressed picture of 500 dots per inch whose colour table holds
// `colours` entries, all of them used; the same for the files and for the drawing call.
vantrel::BitmapInfoHeader BmpInfoHeader(int32_t width, int32_t height, uint16_t bits_per_pixel,
                                        uint32_t colours, uint32_t image_size);

// The 14-byte file header and the 40-byte info header of an uncompressed BMP whose pixel rows
// start after `colours` table entries.
void WriteBmpHeaders(OutputFile& file, int32_t width, int32_t height, uint16_t bits_per_pixel,
                     uint32_t colours, uint32_t image_size);

}  // namespace kt705api
