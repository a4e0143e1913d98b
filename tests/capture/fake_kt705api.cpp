// A stand-in capture library for the station's binding tests: it answers every call at once
// with a fixed test picture and appends each call with its arguments to the file named by
// FAKE_KT705_LOG. FAKE_KT705_CONNECT=0 makes connect fail; FAKE_KT705_CAPTURE_MS slows each
// capture step; FAKE_KT705_CREATE_MS slows making a capture handle, as a first frame that is
// late or never comes does; FAKE_KT705_SAVE_MS slows a save, as a slow disk does, and
// FAKE_KT705_SAVE_RESULT is what a save that wrote its whole file answers.
// FAKE_KT705_CAPTURE_RESULT=R[:N] makes every capture step return R, from the N-th step (counted
// from 0) of each capture handle on: a status word, or -1 and -10 as a scanner pulled out gives.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <thread>
#include <vector>

#include "surface.h"

namespace {

// Every picture handed out is generated on the spot, so display and save take nothing from the
// handles they are given. The environment variables are read again on each call, which lets a test
// change behaviour between two calls. What lasts between calls is the heap object behind each
// image handle, freed by FP_DestroyImageHandle, and a flag that limits display to one log line per
// process.
constexpr int kWidth = 264;
constexpr int kHeight = 324;

// Opening and closing the file for each line means a test can read a call's line while the library
// is still in use.
void Log(const std::string& line) {
    const char* file = std::getenv("FAKE_KT705_LOG");
    if (file == nullptr) return;
    if (std::FILE* out = std::fopen(file, "a")) {
        std::fprintf(out, "%s\n", line.c_str());
        std::fclose(out);
    }
}

// A grey ramp from left to right with a dark bar across the top rows.
cv::Mat Picture() {
    cv::Mat picture(kHeight, kWidth, CV_8UC1);
    for (int y = 0; y < kHeight; ++y) {
        // Integer division keeps the ramp within a byte: column 0 gives 40, column 263 gives 40 +
        // 52600 / 264 = 239.
        for (int x = 0; x < kWidth; ++x)
            picture.at<uint8_t>(y, x) = y < 40 ? 0 : 40 + x * 200 / kWidth;
    }
    return picture;
}

struct Image {
    bool fetched = false;
};

int steps = 0;  // capture steps of the current capture handle

void Sleep(const char* variable) {
    if (const char* delay = std::getenv(variable)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(delay)));
    }
}

}  // namespace

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT int64_t FP_ConnectCaptureDriver(intptr_t reserved) {
    Log("connect " + std::to_string(reserved));
    const char* connect = std::getenv("FAKE_KT705_CONNECT");
    // Only the exact text "0" fails; an unset variable connects.
    return connect != nullptr && std::string(connect) == "0" ? 0 : 665;
}

EXPORT void FP_DisconnectCaptureDriver(int64_t) { Log("disconnect"); }

EXPORT intptr_t FP_CreateCaptureHandle(int64_t connection) {
    Log("create_capture " + std::to_string(connection));
    Sleep("FAKE_KT705_CREATE_MS");
    steps = 0;
    static int capture = 0;
    return reinterpret_cast<intptr_t>(&capture);
}

EXPORT int32_t FP_Capture(int64_t, intptr_t) {
    const char* delay = std::getenv("FAKE_KT705_CAPTURE_MS");
    std::this_thread::sleep_for(std::chrono::milliseconds(delay ? std::atoi(delay) : 2));
    Log("capture");
    const int step = steps++;
    const char* result = std::getenv("FAKE_KT705_CAPTURE_RESULT");
    if (result == nullptr) return 0;
    const char* from = std::strchr(result, ':');
    return step >= (from != nullptr ? std::atoi(from + 1) : 0) ? std::atoi(result) : 0;
}

EXPORT int32_t FP_DestroyCaptureHandle(int64_t, intptr_t) {
    Log("destroy_capture");
    return 0;
}

EXPORT intptr_t FP_CreateImageHandle(int64_t, uint8_t bits, uint16_t type) {
    Log("create_image " + std::to_string(bits) + " " + std::to_string(type));
    return reinterpret_cast<intptr_t>(new Image);
}

EXPORT int32_t FP_GetImage(int64_t, intptr_t image) {
    reinterpret_cast<Image*>(image)->fetched = true;
    return 0;
}

EXPORT int32_t FP_DisplayImage(int64_t, vantrel::HDC dc, intptr_t, int32_t x, int32_t y,
                               int32_t width, int32_t height) {
    static bool logged = false;
    if (!logged) {
        Log("display " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) +
            " " + std::to_string(height));
        logged = true;
    }
    if (dc == nullptr) return -23;
    const cv::Mat picture = Picture();
    {
        // The lock covers only the pixel writes and is released before changed() runs, so a
        // callback that takes the same mutex does not deadlock.
        std::lock_guard<std::mutex> guard(dc->mutex);
        // Clipping to the surface bounds the writes, while scaling uses the requested size: at
        // height 162, row 100 reads picture row 200. A height of zero never reaches the division.
        for (int row = 0; row < std::min(height, dc->height); ++row) {
            for (int col = 0; col < std::min(width, dc->width); ++col) {
                const uint32_t grey =
                    picture.at<uint8_t>(row * kHeight / height, col * kWidth / width);
                dc->pixels[static_cast<size_t>(row) * dc->width + col] =
                    0xFF000000u | grey << 16 | grey << 8 | grey;
            }
        }
    }
    if (dc->changed) dc->changed();
    return 0;
}

EXPORT int32_t FP_SaveImage(int64_t, intptr_t, uint16_t format, const char* path) {
    Log("save " + std::to_string(format) + " " + path);
    Sleep("FAKE_KT705_SAVE_MS");
    std::vector<uchar> bytes;
    cv::imencode(".bmp", Picture(), bytes);
    std::FILE* out = std::fopen(path, "wb");
    if (out == nullptr) return -4;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (std::fclose(out) != 0 || !written) return -4;
    const char* result = std::getenv("FAKE_KT705_SAVE_RESULT");
    return result != nullptr ? std::atoi(result) : 0;
}

EXPORT int32_t FP_DestroyImageHandle(int64_t, intptr_t image) {
    Log("destroy_image");
    delete reinterpret_cast<Image*>(image);
    return 0;
}
