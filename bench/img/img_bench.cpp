// The per-frame work of the photo dialogs: cover-resize, watermark and drawing into the widget,
// once per camera frame; and the Big5 field conversion of a saved record.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <opencv2/core.hpp>

#include "img.h"
#include "person.h"

namespace {

void CameraFrameToWidget(benchmark::State& state) {
    CustomWidget widget;
    widget.resize(400, 400);
    cv::Mat camera(480, 640, CV_8UC3);
    cv::randu(camera, 0, 256);
    for (auto _ : state) {
        cv::Mat frame = camera.clone();
        MatModifySize(frame, 400, 400);
        AddWaterMark(frame);
        Update_CustomWidget_Mat(frame, &widget, 400, 400);
        benchmark::DoNotOptimize(frame.data);
    }
}
BENCHMARK(CameraFrameToWidget)->Unit(benchmark::kMillisecond);

void DatFieldRoundTrip(benchmark::State& state) {
    const std::string text = "\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E \xE5\x8F\xB0\xE5\x8C\x97";
    for (auto _ : state) {
        const std::string field = dat_fill(text, 50);
        benchmark::DoNotOptimize(dat_decode(field, 0, 50));
    }
}
BENCHMARK(DatFieldRoundTrip);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
