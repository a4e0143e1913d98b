// A careless caller with several threads calling the driver's entries at once: a grab while
// another thread closes and opens again, copies and the readiness test in between. Every call
// gives one of its own results and the driver is whole afterwards. Built with ThreadSanitizer
// the same run shows that no memory is shared unguarded.
#include <atomic>
#include <thread>

#include "driver_fixture.h"

namespace kt705drv {
namespace {

using DriverThreads = DriverTest;

TEST_F(DriverThreads, EntriesCalledFromSeveralThreadsAtOnceEachGiveTheirOwnResults) {
    Open();
    std::atomic<int> waiting{3};
    std::atomic<int> wrong{0};
    const auto expect = [&wrong](bool good) {
        if (!good) wrong.fetch_add(1);
    };
    // Started together, so that the calls overlap from the first one on.
    const auto start = [&waiting] {
        waiting.fetch_sub(1);
        while (waiting.load() > 0) std::this_thread::yield();
    };
    std::thread grabs([&] {
        start();
        for (int i = 0; i < 12; ++i) {
            const int32_t result = _01_drv_4(500);
            expect(result == 1 || result == -1);
        }
    });
    std::thread reopens([&] {
        start();
        for (int i = 0; i < 6; ++i) {
            _01_drv_13();
            expect(_01_drv_12(nullptr) == 0);
        }
    });
    std::thread copies([&] {
        start();
        Bytes window(64 * 64), half(132 * 162);
        for (int i = 0; i < 300; ++i) {
            const int32_t ready = _01_drv_11();
            expect(ready == 102 || ready == -1);
            expect(_01_drv_6(window.data(), 200, 260, 64, 64) >= 0);
            expect(_01_drv_7(half.data()) >= 0);
            int32_t width = 0, height = 0;
            expect(DRV_GetImageDimension(&width, &height) == 0 && width == 264 && height == 324);
        }
    });
    grabs.join();
    reopens.join();
    copies.join();
    EXPECT_EQ(wrong.load(), 0);

    // Open at the end, as the last reopen left it: a grab and a copy work as ever.
    EXPECT_EQ(_01_drv_11(), 102);
    EXPECT_EQ(_01_drv_4(500), 1);
    Bytes window(64 * 64);
    EXPECT_EQ(_01_drv_6(window.data(), 0, 0, 64, 64), 1);
}

}  // namespace
}  // namespace kt705drv
