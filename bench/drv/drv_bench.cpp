// The processing of one grab after its raw frame arrived, for both sensor kinds, an exact and a
// resampled window; beside it, as the yardstick, OpenCV's bicubic resize of the same crop and its
// Bayer-to-grey conversion of the whole frame, single-threaded. And the first open's 7 x 7
// median of the gain map: the driver's, the per-pixel sort it replaced, and OpenCV's medianBlur.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <vector>

#include "calibration.h"
#include "context.h"
#include "device_open.h"
#include "frame.h"
#include "support/sorted_median.h"

namespace {

using kt705drv::g_driver;

// A finger-like raw frame: a lit surface with ridges of varying phase and some noise.
std::vector<uint8_t> RawFrame() {
    std::vector<uint8_t> raw(kt705drv::kRawFrameBytes);
    std::mt19937 random(7);
    for (int y = 0; y < kt705drv::kRawHeight; ++y) {
        for (int x = 0; x < kt705drv::kRawWidth; ++x) {
            const int ridge = ((x * 3 + y * 2) / 9) % 2 ? 70 : 0;
            raw[y * kt705drv::kRawWidth + x] =
                static_cast<uint8_t>(170 - ridge - (x + y) / 40 + random() % 7);
        }
    }
    return raw;
}

void SetUpDriver(uint8_t kind, uint16_t span) {
    kt705drv::CalibrationRecord record{};
    std::memcpy(record.bytes, "KT705", 5);
    const uint16_t words[4] = {span, span, 192, 112};
    for (int i = 0; i < 4; ++i) {
        record.bytes[8 + 2 * i] = static_cast<uint8_t>(words[i] >> 8);
        record.bytes[9 + 2 * i] = static_cast<uint8_t>(words[i] & 0xFF);
    }
    record.bytes[19] = 100;
    record.bytes[22] = kind;
    kt705drv::KeepRecordAndGeometry(record);
    static std::vector<uint8_t> frame_buffer(kt705drv::kImageWidth * kt705drv::kImageHeight);
    g_driver.FrameBuffer = frame_buffer.data();
    for (size_t i = 0; i < kt705drv::kCalibrationImageBytes; ++i) {
        g_driver.GainMap[i] = static_cast<uint8_t>(120 + i % 17);
    }
}

void DriverGrab(benchmark::State& state) {
    SetUpDriver(static_cast<uint8_t>(state.range(0)), static_cast<uint16_t>(state.range(1)));
    const std::vector<uint8_t> raw = RawFrame();
    kt705drv::CropBuffer crop;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(g_driver.WorkingBuffer, raw.data(), raw.size());
        state.ResumeTiming();
        kt705drv::ProcessRawFrame(crop.crop());
        benchmark::DoNotOptimize(g_driver.FrameBuffer[0]);
    }
    state.SetLabel(g_driver._500DPI_W == kt705drv::kImageWidth ? "exact 264x324" : "309x379 crop");
}

void OpenCvResize(benchmark::State& state) {
    cv::setNumThreads(1);
    SetUpDriver(0, 300);  // the same 309 x 379 crop as the driver's resampled case
    const std::vector<uint8_t> raw = RawFrame();
    const cv::Mat frame(kt705drv::kRawHeight, kt705drv::kRawWidth, CV_8UC1,
                        const_cast<uint8_t*>(raw.data()));
    const cv::Mat crop = frame(cv::Rect(g_driver.CLIP_START_X, g_driver.CLIP_START_Y,
                                        g_driver._500DPI_W, g_driver._500DPI_H))
                             .clone();
    cv::Mat out;
    for (auto _ : state) {
        cv::resize(crop, out, cv::Size(264, 324), 0, 0, cv::INTER_CUBIC);
        benchmark::DoNotOptimize(out.data);
    }
}

void OpenCvBayerToGrey(benchmark::State& state) {
    cv::setNumThreads(1);
    const std::vector<uint8_t> raw = RawFrame();
    const cv::Mat frame(kt705drv::kRawHeight, kt705drv::kRawWidth, CV_8UC1,
                        const_cast<uint8_t*>(raw.data()));
    cv::Mat out;
    for (auto _ : state) {
        cv::cvtColor(frame, out, cv::COLOR_BayerGR2GRAY);
        benchmark::DoNotOptimize(out.data);
    }
}

// The gains of a lit empty sensor: brighter in the middle, with some noise.
std::vector<uint8_t> GainMap() {
    std::vector<uint8_t> gains(kt705drv::kImageWidth * kt705drv::kImageHeight);
    std::mt19937 random(705);
    for (int y = 0; y < kt705drv::kImageHeight; ++y) {
        for (int x = 0; x < kt705drv::kImageWidth; ++x) {
            const int falloff = (std::abs(x - 132) + std::abs(y - 162)) / 12;
            const int reference = 170 - falloff + static_cast<int>(random() % 9);
            gains[y * kt705drv::kImageWidth + x] = static_cast<uint8_t>(19840 / reference);
        }
    }
    return gains;
}

// Each median works on a fresh copy of the map, as the calibration's runs once per map.
template <typename Median>
void RunMedian(benchmark::State& state, Median median) {
    const std::vector<uint8_t> gains = GainMap();
    std::vector<uint8_t> map;
    for (auto _ : state) {
        state.PauseTiming();
        map = gains;
        state.ResumeTiming();
        median(map.data());
        benchmark::DoNotOptimize(map.data());
    }
}

void DriverMedian(benchmark::State& state) {
    RunMedian(state, [](uint8_t* map) {
        kt705drv::MedianFilter7x7(map, kt705drv::kImageWidth, kt705drv::kImageHeight);
    });
}

void SortedMedian(benchmark::State& state) {
    RunMedian(state, [](uint8_t* map) {
        sorted_median::MedianFilter7x7(map, kt705drv::kImageWidth, kt705drv::kImageHeight);
    });
}

void OpenCvMedianBlur(benchmark::State& state) {
    cv::setNumThreads(1);
    std::vector<uint8_t> gains = GainMap();
    const cv::Mat map(kt705drv::kImageHeight, kt705drv::kImageWidth, CV_8UC1, gains.data());
    cv::Mat out;
    for (auto _ : state) {
        cv::medianBlur(map, out, 7);
        benchmark::DoNotOptimize(out.data);
    }
}

}  // namespace

// Arguments: SensorKind, SPAN_W = SPAN_H (256: exact window; 300: a 309 x 379 crop).
BENCHMARK(DriverGrab)
    ->ArgsProduct({{0, 3}, {256, 300}})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(OpenCvResize)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(OpenCvBayerToGrey)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

BENCHMARK(DriverMedian)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(SortedMedian)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(OpenCvMedianBlur)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
