// A careless caller with several threads calling the library at once, on the driver over the
// simulated scanner: every call still gives one of its own results and every saved file is
// whole. Built with ThreadSanitizer the same run shows that no memory is
// shared unguarded.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "capture_sequence.h"
#include "gdi.h"
#include "image_files.h"
#include "kt705api.h"
#include "kt705drv.h"
#include "sim_scanner.h"

using namespace kt705api;
using namespace api_test;

namespace {

constexpr uintmax_t kBmpSize = 86614;

// Runs every body on a thread of its own, all at once, and waits for all of them.
void AllAtOnce(const std::vector<std::function<void()>>& bodies) {
    std::atomic<int> waiting{int(bodies.size())};
    std::vector<std::thread> threads;
    for (const auto& body : bodies) {
        threads.emplace_back([&waiting, &body] {
            // Started together, so that the calls overlap from the first one on.
            waiting.fetch_sub(1);
            while (waiting.load() > 0) std::this_thread::yield();
            body();
        });
    }
    for (std::thread& thread : threads) thread.join();
}

bool IsStepResult(int32_t result) { return result <= 0; }

TEST(ApiThreads, CallsFromSeveralThreadsAtOnceEachGiveTheirOwnResults) {
    _01_drv_13();
    sim::Scanner::Get().Reset();
    Context() = CaptureContext{};
    const std::string folder = OutputFolder("threads");
    ASSERT_EQ(FP_ConnectCaptureDriver(0), 665);
    sim::Scanner::Get().PlaceFinger();
    const intptr_t capture = FP_CreateCaptureHandle(665);
    ASSERT_NE(capture, 0);
    // The handle that one thread saves while another destroys it and makes the next one.
    std::atomic<intptr_t> shared{FP_CreateImageHandle(665, 8, 10)};
    ASSERT_NE(shared.load(), 0);
    std::atomic<int> wrong{0};
    const auto expect = [&wrong](bool good) {
        if (!good) wrong.fetch_add(1);
    };
    vantrel::DrawingSurface surface;
    surface.Resize(264, 324);

    AllAtOnce({
        [&] {
            for (int i = 0; i < 12; ++i) expect(IsStepResult(FP_Capture(665, capture)));
        },
        [&] {
            for (int i = 0; i < 12; ++i) {
                const intptr_t image = FP_CreateImageHandle(665, 8, i % 2 == 0 ? 10 : 11);
                expect(image != 0);
                expect(FP_GetImage(665, image) == 0);
                expect(FP_DisplayImage(665, &surface, image, 0, 0, 264, 324) == 0);
                expect(FP_DestroyImageHandle(665, image) == 0);
            }
        },
        [&] {
            const std::string path = folder + "/shared.bmp";
            for (int i = 0; i < 200; ++i) {
                const int32_t result = FP_SaveImage(665, shared.load(), 13, path.c_str());
                expect(result == 0 || result == -23);
                if (result == 0) expect(std::filesystem::file_size(path) == kBmpSize);
            }
        },
        [&] {
            for (int i = 0; i < 200; ++i) {
                const intptr_t old = shared.load();
                shared.store(FP_CreateImageHandle(665, 8, 10));
                expect(FP_DestroyImageHandle(665, old) == 0);
                expect(FP_DestroyImageHandle(665, old) == -23);
            }
        },
    });
    EXPECT_EQ(wrong.load(), 0);

    // And the library is still whole for the one careful caller.
    EXPECT_EQ(FP_SaveImage(665, shared.load(), 13, (folder + "/after.bmp").c_str()), 0);
    EXPECT_EQ(FP_DestroyImageHandle(665, shared.load()), 0);
    EXPECT_EQ(FP_DestroyCaptureHandle(665, capture), 0);
    FP_DisconnectCaptureDriver(665);
}

}  // namespace
