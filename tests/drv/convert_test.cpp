// Bayer conversion, crop and bicubic resampling: the worked values, the edges, and the fast forms
// against the per-pixel definitions.
#include "convert.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "avx2_kernels.h"
#include "context.h"

namespace kt705drv {
namespace {

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(n);
    for (auto& b : bytes) b = static_cast<uint8_t>(random());
    return bytes;
}

TEST(Bayer, CornerPixelTakesItsOnlyNeighbours) {
    std::vector<uint8_t> raw(kRawFrameBytes, 0);
    raw[0] = 120;
    raw[1] = 60;
    // Row 0, column 0: R from the one horizontal neighbour, G = B = the pixel.
    EXPECT_EQ(BayerHorizontalMean(raw.data(), 0, 0), 60);
    std::vector<uint8_t> grey(kRawFrameBytes);
    BayerToGrey(raw.data(), grey.data(), kRawWidth, kRawHeight);
    EXPECT_EQ(grey[0], 102);
}

TEST(Bayer, MeansRoundHalvesUpAndCountOnlyInsideNeighbours) {
    std::vector<uint8_t> raw(kRawFrameBytes, 0);
    auto at = [&](int c, int r) -> uint8_t& { return raw[r * kRawWidth + c]; };
    at(1, 0) = 1;  // right neighbour of (0, 0) and (2, 0)
    at(3, 0) = 2;
    EXPECT_EQ(BayerHorizontalMean(raw.data(), 2, 0), 2);  // (1 + 2) / 2 = 1.5 rounds up
    at(1, 1) = 7;  // the only diagonal neighbour of the corner (0, 0)
    EXPECT_EQ(BayerDiagonalMean(raw.data(), 0, 0), 7);
    at(0, 1) = 10;                                   // cross of (0, 0): right 1 and below 10
    EXPECT_EQ(BayerCrossMean(raw.data(), 0, 0), 6);  // 5.5 rounds up
    at(5, 4) = 3;
    at(5, 6) = 4;
    EXPECT_EQ(BayerVerticalMean(raw.data(), 5, 5), 4);  // 3.5
    at(639, 478) = 5;  // bottom-right corner: one vertical neighbour
    EXPECT_EQ(BayerVerticalMean(raw.data(), 639, 479), 5);
    // Three cross neighbours at the top edge: (9 + 9 + 10) / 3 = 9.33 rounds down.
    at(9, 0) = 9, at(11, 0) = 9, at(10, 1) = 10;
    EXPECT_EQ(BayerCrossMean(raw.data(), 10, 0), 9);
}

// The fast forms run with and without the vector kernels (where the processor has them).
class BothForms : public testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        if (GetParam() && !saved_) GTEST_SKIP() << "no AVX2 on this processor";
        avx2::g_enabled = GetParam();
    }
    void TearDown() override { avx2::g_enabled = saved_; }
    const bool saved_ = avx2::g_enabled;
};
INSTANTIATE_TEST_SUITE_P(Forms, BothForms, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Vector" : "Plain"; });

TEST_P(BothForms, BayerWindowMatchesWholeFrameConversionThenCrop) {
    const std::vector<uint8_t> raw = RandomBytes(kRawFrameBytes, 1);
    std::vector<uint8_t> grey(kRawFrameBytes);
    BayerToGrey(raw.data(), grey.data(), kRawWidth, kRawHeight);
    const struct {
        uint16_t x, y, w, h;
    } windows[] = {
        {188, 68, 264, 324},                     // the usual window of a colour sensor
        {331, 101, 309, 379}, {0, 0, 640, 480},  // touching every edge
        {1, 1, 17, 3},        {3, 470, 33, 20},  // odd start, rows below the frame
        {620, 5, 20, 7},      {0, 479, 640, 1},
    };
    for (const auto& window : windows) {
        SCOPED_TRACE(testing::Message()
                     << window.x << "," << window.y << " " << window.w << "x" << window.h);
        const size_t n = static_cast<size_t>(window.w) * window.h;
        std::vector<uint8_t> expected(n), actual(n);
        EXPECT_EQ(CropRect(kRawWidth, kRawHeight, grey.data(), expected.data(), window.x, window.y,
                           window.w, window.h),
                  0);
        EXPECT_EQ(
            CropBayerToGrey(raw.data(), actual.data(), window.x, window.y, window.w, window.h), 0);
        EXPECT_EQ(actual, expected);
    }
}

TEST(Crop, EdgesOfTheSource) {
    std::vector<uint8_t> source(10 * 6);
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> out(4 * 4, 0);

    // Exactly at the right edge: copied.
    EXPECT_EQ(CropRect(10, 6, source.data(), out.data(), 6, 0, 4, 4), 0);
    EXPECT_EQ(out[0], 6);
    EXPECT_EQ(out[15], 39);

    // One beyond the right edge: -1, all 128.
    EXPECT_EQ(CropRect(10, 6, source.data(), out.data(), 7, 0, 4, 4), -1);
    EXPECT_EQ(out, std::vector<uint8_t>(16, 128));

    // Rows below the source stay 128.
    EXPECT_EQ(CropRect(10, 6, source.data(), out.data(), 0, 4, 4, 4), 0);
    EXPECT_EQ(out[0], 40);
    EXPECT_EQ(out[4], 50);
    EXPECT_EQ(out[8], 128);
    EXPECT_EQ(out[15], 128);
}

TEST(CubicTaps, WeightsAtTheEndsAndMiddle) {
    const double s = 100;
    EXPECT_EQ(CubicTapM1(0, s), 0);
    EXPECT_EQ(CubicTap0(0, s), s);
    EXPECT_EQ(CubicTapP1(0, s), 0);
    EXPECT_EQ(CubicTapP2(0, s), 0);
    // At t = 1/2: -1/8, 5/8, 5/8, -1/8.
    EXPECT_EQ(CubicTapM1(0.5, s), -12.5);
    EXPECT_EQ(CubicTap0(0.5, s), 62.5);
    EXPECT_EQ(CubicTapP1(0.5, s), 62.5);
    EXPECT_EQ(CubicTapP2(0.5, s), -12.5);
}

// The resampling as written per output pixel, every tap through the tap routines.
std::vector<uint8_t> ResampleByDefinition(const uint8_t* s, int sw, int sh, int dw, int dh) {
    std::vector<uint8_t> d(static_cast<size_t>(dw) * dh, 0);
    const double sx = static_cast<double>(sw) / dw;
    const double sy = static_cast<double>(sh) / dh;
    for (int r = 0; r < dh; ++r) {
        for (int c = 0; c < dw; ++c) {
            if (r < 2 || r == dh - 1) {
                d[r * dw + c] = s[static_cast<int>(r * sy) * sw + static_cast<int>(c * sx)];
                continue;
            }
            const int y0 = static_cast<int>(r * sy);
            const double fy = r * sy - y0;
            const int x0 = static_cast<int>(c * sx);
            const double fx = c * sx - x0;
            double rows[4];
            for (int k = 0; k < 4; ++k) {
                const uint8_t* p = s + (y0 - 1 + k) * sw + x0;
                rows[k] = CubicTapM1(fx, p[-1]) + CubicTap0(fx, p[0]) + CubicTapP1(fx, p[1]) +
                          CubicTapP2(fx, p[2]);
            }
            const double v = CubicTapM1(fy, rows[0]) + CubicTap0(fy, rows[1]) +
                             CubicTapP1(fy, rows[2]) + CubicTapP2(fy, rows[3]);
            d[r * dw + c] = v > 255 ? 255 : (v < 0 ? 0 : static_cast<uint8_t>(v));
        }
    }
    return d;
}

TEST_P(BothForms, ResampleMatchesTheDefinitionBitForBit) {
    // The source sits inside a zero margin, as in the crop buffer. Flat areas and ramps have
    // exactly integral sums in exact arithmetic, so their truncation shows every rounding step.
    constexpr size_t kMargin = 1024;
    const struct {
        int sw, sh, dw, dh;
    } sizes[] = {
        {309, 379, 264, 324},  // spans of 300
        {264, 324, 264, 324},  // exact window
        {640, 480, 264, 324},  // the widest window
        {200, 170, 264, 324},  // enlarging
        {275, 337, 261, 322},  // widths that leave columns beside the groups of four
    };
    for (const auto& size : sizes) {
        const size_t n = static_cast<size_t>(size.sw) * size.sh;
        const std::vector<uint8_t> random = RandomBytes(n, 2);
        for (int pattern = 0; pattern < 4; ++pattern) {
            SCOPED_TRACE(testing::Message() << size.sw << "x" << size.sh << " pattern " << pattern);
            std::vector<uint8_t> buffer(2 * kMargin + static_cast<size_t>(size.sw) * (size.sh + 3));
            uint8_t* source = buffer.data() + kMargin;
            for (size_t i = 0; i < n; ++i) {
                const int column = static_cast<int>(i % size.sw),
                          row = static_cast<int>(i / size.sw);
                const uint8_t values[4] = {random[i], 100, static_cast<uint8_t>(column % 256),
                                           static_cast<uint8_t>((3 * row + column) / 4 % 256)};
                source[i] = values[pattern];
            }
            std::vector<uint8_t> actual(static_cast<size_t>(size.dw) * size.dh, 7);
            ResampleBicubic(source, actual.data(), size.sw, size.sh, size.dw, size.dh);
            EXPECT_EQ(actual, ResampleByDefinition(source, size.sw, size.sh, size.dw, size.dh));
        }
    }
}

TEST(Resample, ExactWindowIsACopy) {
    std::vector<uint8_t> buffer(kImageWidth * (kImageHeight + 3) + 2048, 0);
    const std::vector<uint8_t> pixels = RandomBytes(kImageWidth * kImageHeight, 3);
    std::copy(pixels.begin(), pixels.end(), buffer.begin() + 1024);
    std::vector<uint8_t> out(pixels.size());
    ResampleBicubic(buffer.data() + 1024, out.data(), kImageWidth, kImageHeight, kImageWidth,
                    kImageHeight);
    EXPECT_EQ(out, pixels);
}

TEST(Resample, OvershootIsClampedToTheByteRange) {
    // A hard edge between 0 and 255 overshoots on both sides of the step in a 2:1 reduction
    // at odd positions.
    const int sw = 64, sh = 8, dw = 24, dh = 6;
    std::vector<uint8_t> buffer(4096, 0);
    uint8_t* source = buffer.data() + 1024;
    for (int r = 0; r < sh; ++r) {
        for (int c = 0; c < sw; ++c) source[r * sw + c] = (c / 3) % 2 ? 255 : 0;
    }
    std::vector<uint8_t> out(dw * dh);
    ResampleBicubic(source, out.data(), sw, sh, dw, dh);
    EXPECT_EQ(out, ResampleByDefinition(source, sw, sh, dw, dh));
    bool saw_clamp_low = false, saw_clamp_high = false;
    for (int r = 2; r <= dh - 2; ++r) {
        for (int c = 1; c < dw - 1; ++c) {
            const double x = c * (double(sw) / dw);
            const int x0 = int(x);
            const double fx = x - x0;
            const uint8_t* p = source + r * sw + x0;
            const double v = CubicTapM1(fx, p[-1]) + CubicTap0(fx, p[0]) + CubicTapP1(fx, p[1]) +
                             CubicTapP2(fx, p[2]);
            if (v < 0) saw_clamp_low |= out[r * dw + c] == 0;
            if (v > 255) saw_clamp_high |= out[r * dw + c] == 255;
        }
    }
    EXPECT_TRUE(saw_clamp_low);
    EXPECT_TRUE(saw_clamp_high);
}

}  // namespace
}  // namespace kt705drv
