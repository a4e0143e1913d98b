// The frame pipeline of one grab, from the raw frame to the stretched, row-reversed image.
#include "frame.h"

#include <cstdlib>
#include <cstring>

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

CentreStatistics MeasureCentre(const uint8_t* image, int32_t w, int32_t h) {
    // The third-largest and third-smallest with equal values counted separately are the values
    // where the histogram's count from either end reaches three.
    uint32_t histogram[256] = {};
    const int32_t x0 = (w - kCentre) / 2;
    const int32_t y0 = (h - kCentre) / 2;
    for (int32_t r = y0; r < y0 + kCentre; ++r) {
        const uint8_t* row = image + r * w + x0;
        for (int32_t c = 0; c < kCentre; ++c) ++histogram[row[c]];
    }
    CentreStatistics stats{0, 255};
    uint32_t seen = 0;
    for (int32_t v = 255; v >= 0; --v) {
        seen += histogram[v];
        if (seen >= 3) {
            stats.max3 = v;
            break;
        }
    }
    seen = 0;
    for (int32_t v = 0; v <= 255; ++v) {
        seen += histogram[v];
        if (seen >= 3) {
            stats.min3 = v;
            break;
        }
    }
    return stats;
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
    const int32_t n = w * h;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t v = image[i] * gain_map[i] / 128;
        image[i] = static_cast<uint8_t>(v > cap ? cap : v);
    }
}

void AddGainMap(uint8_t* image, const uint8_t* gain_map, int32_t w, int32_t h) {
    const int32_t n = w * h;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t v = image[i] + gain_map[i] + 5;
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

void Stretch(uint8_t* image, int32_t n, const CentreStatistics& stats) {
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
    for (int32_t i = 0; i < n; ++i) image[i] = line[image[i]];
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

    Stretch(image, w * h, MeasureCentre(image, w, h));
    for (int32_t r = 0; r < h; ++r) {
        std::memcpy(d.FrameBuffer + r * w, image + (h - 1 - r) * w, w);
    }
}

}  // namespace kt705drv
