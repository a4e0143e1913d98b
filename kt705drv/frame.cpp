// The frame pipeline of one grab, from the raw frame to the stretched, row-reversed image.
#include "frame.h"

#include <emmintrin.h>

#include <cstdlib>
#include <cstring>

#include "avx2_kernels.h"
#include "context.h"
#include "convert.h"
#include "transport.h"

namespace kt705drv {
namespace {

void* CallocZeroed(size_t bytes) { return std::calloc(bytes, 1); }

constexpr int32_t kCentre = 200;

}  // namespace

void* (*g_allocate_zeroed)(size_t bytes) = CallocZeroed;

CropBuffer::CropBuffer()
    : storage_(static_cast<uint8_t*>(g_allocate_zeroed(kGuard + kCropBufferBytes))) {}

CropBuffer::~CropBuffer() { std::free(storage_); }

namespace {

// Keeps, per byte lane, the three largest values seen (t1 >= t2 >= t3), counting equal values
// separately: inserting v moves the smaller of each pair down a place.
struct TopThree {
    __m128i t1, t2, t3;
    void Insert(__m128i v) {
        const __m128i low1 = _mm_min_epu8(t1, v);
        t1 = _mm_max_epu8(t1, v);
        const __m128i low2 = _mm_min_epu8(t2, low1);
        t2 = _mm_max_epu8(t2, low1);
        t3 = _mm_max_epu8(t3, low2);
    }
};

}  // namespace

CentreStatistics MeasureCentre(const uint8_t* image, int32_t w, int32_t h) {
    // The three largest of all values lie among the three largest of each lane; the smallest are
    // the largest of the complements. Lanes start at 0 (the smallest at 255), as the scan row by
    // row does.
    const int32_t x0 = (w - kCentre) / 2;
    const int32_t y0 = (h - kCentre) / 2;
    const __m128i zero = _mm_setzero_si128();
    const __m128i all = _mm_set1_epi8(static_cast<char>(0xFF));
    TopThree high{zero, zero, zero};
    TopThree low{zero, zero, zero};  // of 255 - value
    for (int32_t r = y0; r < y0 + kCentre; ++r) {
        const uint8_t* row = image + r * w + x0;
        int32_t c = 0;
        for (; c + 16 <= kCentre; c += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + c));
            high.Insert(v);
            low.Insert(_mm_xor_si128(v, all));
        }
        // The last 8 values, with 0 in the other lanes for the largest and 255 for the smallest.
        const __m128i tail = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + c));
        high.Insert(tail);
        low.Insert(_mm_xor_si128(_mm_or_si128(tail, _mm_slli_si128(all, 8)), all));
    }
    auto third_largest = [](const TopThree& top) {
        alignas(16) uint8_t lanes[48];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), top.t1);
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes + 16), top.t2);
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes + 32), top.t3);
        int32_t t1 = 0, t2 = 0, t3 = 0;
        for (uint8_t v : lanes) {
            if (v > t1) {
                t3 = t2, t2 = t1, t1 = v;
            } else if (v > t2) {
                t3 = t2, t2 = v;
            } else if (v > t3) {
                t3 = v;
            }
        }
        return t3;
    };
    return {third_largest(high), 255 - third_largest(low)};
}

void CropAndResample(uint8_t* crop) {
    DriverContext& d = g_driver;
    if (d.SensorKind == 3) {
        CropBayerToGrey(d.WorkingBuffer, crop, d.CLIP_START_X, d.CLIP_START_Y, d._500DPI_W,
                        d._500DPI_H);
    } else {
        CropRect(kRawWidth, kRawHeight, d.WorkingBuffer, crop, d.CLIP_START_X, d.CLIP_START_Y,
                 d._500DPI_W, d._500DPI_H);
    }
    ResampleBicubic(crop, d.WorkingBuffer, d._500DPI_W, d._500DPI_H, d.ImageWidth, d.ImageHeight);
}

void ApplyFlatField(uint8_t* image, const uint8_t* gain_map, int32_t w, int32_t h, int32_t cap) {
    // p x g <= 65,025 fits 16 bits unsigned: the loop runs on 16-bit lanes.
    const int32_t n = w * h;
    const uint16_t limit = static_cast<uint16_t>(cap);
    for (int32_t i = 0; i < n; ++i) {
        const uint16_t v = static_cast<uint16_t>(image[i] * gain_map[i]) >> 7;
        image[i] = static_cast<uint8_t>(v > limit ? limit : v);
    }
}

void AddGainMap(uint8_t* image, const uint8_t* gain_map, int32_t w, int32_t h) {
    const int32_t n = w * h;
    for (int32_t i = 0; i < n; ++i) {
        const uint16_t v = static_cast<uint16_t>(image[i] + gain_map[i] + 5);
        image[i] = static_cast<uint8_t>(v > 250 ? 250 : v);
    }
}

namespace {

// A dim, flat picture raises the sensor setting for the following grabs.
void BrightnessStep() {
    DriverContext& d = g_driver;
    if (d.SensorKind == 0) {
        d.LevelHigh = static_cast<uint8_t>(d.LevelHigh + 1);
        UsbWriteRegister(0x10, d.LevelHigh);
    } else if (d.SensorKind == 3) {
        if (d.LevelLow == 255) {
            d.LevelLow = 0;
            if (d.LevelHigh != 255) ++d.LevelHigh;
        } else {
            ++d.LevelLow;
        }
        WriteSensorRegister(0x35, d.LevelLow);
        WriteSensorRegister(0x09, static_cast<uint16_t>(2 * d.LevelHigh));
    }
}

// The stretch of the image, written straight into the frame buffer with its rows reversed.
void StretchReversed(const uint8_t* image, int32_t w, int32_t h, const CentreStatistics& stats,
                     uint8_t* frame) {
    const int32_t spread = stats.max3 - stats.min3;
    double gain = 2.25;
    double offset = -330;
    if (spread > 35) {
        gain = 230.0 / spread;
        offset = 230 - gain * stats.max3;
    }
    // The line depends only on the pixel value: evaluate it once per value.
    uint8_t line[256];
    for (int32_t p = 0; p < 256; ++p) {
        const int32_t v = static_cast<int32_t>(p * gain + offset);
        line[p] = static_cast<uint8_t>(v > 255 ? 255 : (v < 0 ? 0 : v));
    }
    const bool vector = avx2::Available();
    const int32_t vector_width = vector ? w / 16 * 16 : 0;
    for (int32_t r = 0; r < h; ++r) {
        const uint8_t* in = image + (h - 1 - r) * w;
        uint8_t* out = frame + r * w;
        if (vector) avx2::StretchRow(in, vector_width, gain, offset, out);
        for (int32_t c = vector_width; c < w; ++c) out[c] = line[in[c]];
    }
}

}  // namespace

void ProcessRawFrame(uint8_t* crop) {
    DriverContext& d = g_driver;
    const int32_t w = d.ImageWidth;
    const int32_t h = d.ImageHeight;
    uint8_t* image = d.WorkingBuffer;
    CropAndResample(crop);

    const CentreStatistics first = MeasureCentre(image, w, h);
    if (first.max3 - first.min3 <= 75 && first.max3 < 210) BrightnessStep();
    const int32_t cap = first.max3 + 15 > 220 ? 220 : first.max3 + 15;
    ApplyFlatField(image, d.GainMap, w, h, cap);
    AddGainMap(image, d.GainMap, w, h);

    StretchReversed(image, w, h, MeasureCentre(image, w, h), d.FrameBuffer);
}

}  // namespace kt705drv
