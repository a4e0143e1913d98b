// The first-open calibration: two reference pictures of the empty sensor, the test for an object
// lying on it, and the median-smoothed gain map that every grab applies.
#include "calibration.h"

#include <cstring>

#include "context.h"
#include "convert.h"
#include "frame.h"
#include "kt705drv.h"
#include "transport.h"

namespace kt705drv {
namespace {

constexpr int32_t kWindow = 64;

}  // namespace

int32_t CaptureReferenceFrame(int32_t w, int32_t h) {
    // 0 instead of a picture when there is no crop buffer or the frame it keeps did not arrive.
    CropBuffer crop;
    if (!crop.ok()) return 0;
    DriverContext& d = g_driver;
    std::memset(d.WorkingBuffer, 255, static_cast<size_t>(w) * h);
    ReadRawFrame(d.WorkingBuffer);
    // Only the second frame is kept, so only its arrival decides whether the picture is real.
    const bool arrived = ReadRawFrame(d.WorkingBuffer) == 1;
    CropAndResample(crop.crop());
    std::memcpy(d.ReferenceFrame, d.WorkingBuffer, static_cast<size_t>(w) * h);
    return arrived ? 1 : 0;
}

int32_t ReferenceWindowHasRidges(const uint8_t* window, int32_t a, int32_t b) {
    // Counts and values are 16-bit signed, as the ridge test is defined on them; the two sums of
    // the dark and bright tails are 32-bit, since 409 pixels of value 81 or more already overflow
    // 16 bits.
    int16_t histogram[256] = {};
    for (int32_t i = 0; i < kWindow * kWindow; ++i) ++histogram[window[i]];
    int32_t total = 0;
    for (int32_t v = 0; v < 256; ++v) total += v * histogram[v];
    const int16_t mean = static_cast<int16_t>(total / 4096);
    const int16_t limit = 4096 / 10;

    int16_t count = 0;
    int32_t sum = 0;
    for (int32_t v = 0; v < 256 && count < limit; ++v) {
        count = static_cast<int16_t>(count + histogram[v]);
        sum += v * histogram[v];
    }
    const int16_t dark = static_cast<int16_t>(sum / count);
    count = 0;
    sum = 0;
    for (int32_t v = 255; v >= 0 && count < limit; --v) {
        count = static_cast<int16_t>(count + histogram[v]);
        sum += v * histogram[v];
    }
    const int16_t bright = static_cast<int16_t>(sum / count);

    int16_t spread = static_cast<int16_t>(bright - dark);
    if (spread < 0) spread = 0;
    if (spread > 255) spread = 255;
    const int16_t tol = static_cast<int16_t>(a + (spread > 80 ? spread - 80 : 0) / 10);

    int16_t outside = 0;
    const int32_t low = mean - tol;
    const int32_t high = mean + tol;
    if (low >= 0 && low <= 255) {
        for (int32_t v = 0; v < low; ++v) outside = static_cast<int16_t>(outside + histogram[v]);
    }
    if (high >= 0 && high <= 255) {
        for (int32_t v = high; v < 256; ++v) outside = static_cast<int16_t>(outside + histogram[v]);
    }
    const int16_t pct = static_cast<int16_t>(outside * 100 / 4096);
    return pct > b ? 1 : 0;
}

int32_t DetectObjectOnSensor(const uint8_t* reference, int32_t w, int32_t h, int32_t a, int32_t b) {
    const int32_t x0 = (w - kWindow) / 2;
    const int32_t y0 = (h - kWindow) / 2;
    const int32_t dx = w > 208 ? 80 : 64;
    const int32_t dy = h > 208 ? 80 : 64;
    const struct {
        int32_t x, y, b;
    } windows[] = {
        {x0, y0, b}, {x0 + dx, y0, b}, {x0 - dx, y0, b}, {x0, y0 + dy, b}, {x0, y0 - dy, b - 10},
    };
    uint8_t window[kWindow * kWindow];
    int32_t flagged = 0;
    for (const auto& place : windows) {
        const int32_t cut = CropRect(w, h, reference, window, static_cast<uint16_t>(place.x),
                                     static_cast<uint16_t>(place.y), kWindow, kWindow);
        if (cut != 0) return cut;
        flagged += ReferenceWindowHasRidges(window, a, place.b);
    }
    return flagged >= 2 ? 0 : -1;
}

void BuildGainMap(const uint8_t* reference, uint8_t* gain_map, int32_t w, int32_t h) {
    for (int32_t i = 0; i < w * h; ++i) {
        const int32_t r = reference[i];
        const int32_t gain = r == 0 ? 255 : 19840 / r;
        gain_map[i] = static_cast<uint8_t>(gain > 255 ? 255 : gain);
    }
    MedianFilter7x7(gain_map, w, h);
}

void MedianFilter7x7(uint8_t* map, int32_t w, int32_t h) {
    // The median of each 7 x 7 neighbourhood is the 25th smallest of its 49 values. One
    // histogram of the window slides along a row: a step right drops the window's left column
    // and adds the next one, and the median moves from the last one by the few values that
    // changed sides, instead of 49 values sorted per pixel.
    constexpr int32_t kSide = 7;
    constexpr int32_t kRadius = kSide / 2;
    constexpr int32_t kRank = kSide * kSide / 2;  // 24 values lie below the median
    static uint8_t filtered[kCalibrationImageBytes];
    const size_t n = static_cast<size_t>(w) * h;
    std::memcpy(filtered, map, n);
    for (int32_t r = kRadius; r < h - kRadius && w >= kSide; ++r) {
        const uint8_t* top = map + static_cast<size_t>(r - kRadius) * w;
        int32_t histogram[256] = {};
        for (int32_t dr = 0; dr < kSide; ++dr) {
            for (int32_t c = 0; c < kSide; ++c) ++histogram[top[dr * w + c]];
        }
        // `median` with `below`, the count of window values less than it.
        int32_t median = 0;
        int32_t below = 0;
        for (int32_t c = kRadius;; ++c) {
            while (below > kRank) below -= histogram[--median];
            while (below + histogram[median] <= kRank) below += histogram[median++];
            filtered[static_cast<size_t>(r) * w + c] = static_cast<uint8_t>(median);
            if (c + kRadius + 1 >= w) break;
            for (int32_t dr = 0; dr < kSide; ++dr) {
                const uint8_t leaving = top[dr * w + c - kRadius];
                const uint8_t entering = top[dr * w + c + kRadius + 1];
                --histogram[leaving];
                ++histogram[entering];
                below += (entering < median) - (leaving < median);
            }
        }
    }
    std::memcpy(map, filtered, n);
}

int32_t RunFirstOpenCalibration() {
    DriverContext& d = g_driver;
    UsbSetLeds(1, 1, 1);
    d.CalibratedFlag = 1;
    CaptureReferenceFrame(d.ImageWidth, d.ImageHeight);
    // The second picture is the one kept. Without its frame it would calibrate against stale
    // memory: the open fails as with an object on the sensor, and the next open tries again.
    if (CaptureReferenceFrame(d.ImageWidth, d.ImageHeight) != 1 ||
        DetectObjectOnSensor(d.ReferenceFrame, d.ImageWidth, d.ImageHeight, 16, 40) == 0) {
        d.OpenFlag = 1;
        _01_drv_13();
        d.CalibratedFlag = 0;
        return -1;
    }
    BuildGainMap(d.ReferenceFrame, d.GainMap, d.ImageWidth, d.ImageHeight);
    return 0;
}

}  // namespace kt705drv
