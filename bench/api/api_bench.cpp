// The capture library's cost per live-view pass, without the frame grab: the step's finger and
// status tests, the fetch of the frame and its drawing onto a 264 x 324 surface. The driver runs
// on the simulated scanner with a finger held still, so the windows hold a real finger.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "capture_sequence.h"
#include "finger_tests.h"
#include "gdi.h"
#include "kt705api.h"
#include "kt705drv.h"
#include "sim_scanner.h"

namespace {

using namespace kt705api;

struct Station {
    intptr_t capture = 0;
    intptr_t image = 0;
    vantrel::DrawingSurface surface;

    Station() {
        sim::Scanner::Get().Reset();
        if (FP_ConnectCaptureDriver(0) != 665) std::abort();
        sim::Scanner::Get().PlaceFinger();
        capture = FP_CreateCaptureHandle(665);
        image = FP_CreateImageHandle(665, 8, 10);
        if (capture == 0 || image == 0) std::abort();
        surface.Resize(264, 324);
    }
    uint8_t* work() { return CaptureRecords().Find(capture)->work.data(); }
};

Station& TheStation() {
    static Station station;
    return station;
}

void BM_DetectFinger(benchmark::State& state) {
    Station& s = TheStation();
    for (auto _ : state) benchmark::DoNotOptimize(DetectFinger(s.work(), 264, 324, 24, 56));
}

void BM_ImageStatus(benchmark::State& state) {
    Station& s = TheStation();
    for (auto _ : state) benchmark::DoNotOptimize(ImageStatus(s.work(), 264, 324, 400, 800));
}

void BM_GetImage(benchmark::State& state) {
    Station& s = TheStation();
    for (auto _ : state) benchmark::DoNotOptimize(FP_GetImage(665, s.image));
}

void BM_DisplayImage(benchmark::State& state) {
    Station& s = TheStation();
    for (auto _ : state)
        benchmark::DoNotOptimize(FP_DisplayImage(665, &s.surface, s.image, 0, 0, 264, 324));
}

// What the live view adds to each grab: the bar is 0.3 ms for this whole pass.
void BM_WholePass(benchmark::State& state) {
    Station& s = TheStation();
    for (auto _ : state) {
        benchmark::DoNotOptimize(DetectFinger(s.work(), 264, 324, 24, 56));
        benchmark::DoNotOptimize(ImageStatus(s.work(), 264, 324, 400, 800));
        benchmark::DoNotOptimize(FP_GetImage(665, s.image));
        benchmark::DoNotOptimize(FP_DisplayImage(665, &s.surface, s.image, 0, 0, 264, 324));
    }
}

#define PER_CALL(bm) \
    BENCHMARK(bm)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true)

PER_CALL(BM_DetectFinger);
PER_CALL(BM_ImageStatus);
PER_CALL(BM_GetImage);
PER_CALL(BM_DisplayImage);
PER_CALL(BM_WholePass);

}  // namespace

BENCHMARK_MAIN();
