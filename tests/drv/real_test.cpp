// The real driver on libusb, on a machine without the scanner: the open finds nothing, fails
// at once and leaves every export in its closed state.
#include <gtest/gtest.h>

#include <chrono>

#include "kt705drv.h"

TEST(RealDriver, NoScannerPresent) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(_01_drv_12(nullptr), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    int32_t width = -1, height = -1;
    EXPECT_EQ(DRV_GetImageDimension(&width, &height), 0);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    EXPECT_EQ(_01_drv_11(), -1);
    EXPECT_EQ(_01_drv_4(500), -1);
    uint8_t version[9];
    EXPECT_EQ(DRV_GetFWVer(version), 0);
    _01_drv_13();
}
