// Gain map, median filter and the object test of the first-open calibration.
#include "calibration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "context.h"
#include "driver_fixture.h"
#include "support/sorted_median.h"

namespace kt705drv {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(GainMap, ReferenceValuesToGains) {
    // One row: the median leaves maps of fewer than 7 rows untouched.
    const Bytes reference = {155, 100, 78, 77, 1, 0, 255, 156};
    Bytes gains(reference.size());
    BuildGainMap(reference.data(), gains.data(), static_cast<int32_t>(reference.size()), 1);
    EXPECT_EQ(gains, (Bytes{128, 198, 254, 255, 255, 255, 77, 127}));
}

TEST(GainMap, MedianSmoothsTheInsideAndKeepsThreePixelsOfBorder) {
    const int w = 10, h = 9;
    Bytes map(w * h, 100);
    map[4 * w + 4] = 250;  // an inner outlier
    map[0] = 7;            // corner
    map[2 * w + 5] = 9;    // third row: border
    map[4 * w + 7] = 200;  // fourth column from the right: inside (columns 3 .. w - 4)
    MedianFilter7x7(map.data(), w, h);
    EXPECT_EQ(map[4 * w + 4], 100);
    EXPECT_EQ(map[4 * w + 6], 100);
    EXPECT_EQ(map[0], 7);
    EXPECT_EQ(map[2 * w + 5], 9);
    // A reference picture whose middle is bright: the map stays the unfiltered gains at the edge.
    Bytes reference(w * h, 100);
    for (int r = 3; r < h - 3; ++r) reference[r * w + 3] = 200;
    Bytes gains(w * h);
    BuildGainMap(reference.data(), gains.data(), w, h);
    EXPECT_EQ(gains[0], 198);
    EXPECT_EQ(gains[4 * w + 3], 198);  // one odd pixel among 49 is smoothed away
}

TEST(GainMap, ReferenceMedianSortsAscending) {
    std::vector<int32_t> values = {5, -3, 9, 9, 0, 2, 2, 7, 1};
    EXPECT_EQ(sorted_median::MedianOfInts(values.data(), static_cast<int32_t>(values.size())), 2);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    std::vector<int32_t> descending(49);
    std::iota(descending.rbegin(), descending.rend(), 0);
    EXPECT_EQ(sorted_median::MedianOfInts(descending.data(), 49), 24);
}

// Where a map of width w first differs from the expected one; empty when they are equal.
std::string FirstDifference(const Bytes& map, const Bytes& expected, int32_t w) {
    const auto [at, _] = std::mismatch(map.begin(), map.end(), expected.begin());
    if (at == map.end()) return {};
    const auto i = at - map.begin();
    return "row " + std::to_string(i / w) + ", column " + std::to_string(i % w) + " is " +
           std::to_string(map[i]) + ", expected " + std::to_string(expected[i]);
}

// The driver's median and the sorting one, each on its own copy of the map.
void ExpectSameMedian(const Bytes& map, int32_t w, int32_t h, const std::string& name) {
    Bytes driver = map;
    Bytes sorted = map;
    MedianFilter7x7(driver.data(), w, h);
    sorted_median::MedianFilter7x7(sorted.data(), w, h);
    EXPECT_EQ(FirstDifference(driver, sorted, w), "") << name << " (" << w << " x " << h << ")";
}

TEST(GainMap, MedianEqualsTheSortedMedianOnEveryMap) {
    std::mt19937 random(705);
    const auto uniform = [&](int low, int high) {
        return [&random, low, high](int, int) {
            return static_cast<uint8_t>(std::uniform_int_distribution<int>(low, high)(random));
        };
    };
    const struct {
        const char* name;
        int32_t w, h;
        std::function<uint8_t(int, int)> value;  // of column, row
    } cases[] = {
        {"random bytes", kImageWidth, kImageHeight, uniform(0, 255)},
        {"random gains", kImageWidth, kImageHeight, uniform(77, 255)},
        {"few values, many ties", kImageWidth, kImageHeight,
         [&](int, int) {
             return static_cast<uint8_t>(std::array{77, 128, 255}[random() % 3]);
         }},
        {"flat unity", kImageWidth, kImageHeight, [](int, int) { return uint8_t{128}; }},
        {"all 0", kImageWidth, kImageHeight, [](int, int) { return uint8_t{0}; }},
        {"all 255", kImageWidth, kImageHeight, [](int, int) { return uint8_t{255}; }},
        {"checkerboard 0 and 255", kImageWidth, kImageHeight,
         [](int c, int r) { return static_cast<uint8_t>((c + r) % 2 ? 255 : 0); }},
        {"columns 0 and 255", kImageWidth, kImageHeight,
         [](int c, int) { return static_cast<uint8_t>(c % 7 < 3 ? 255 : 0); }},
        {"rising to the right", kImageWidth, kImageHeight,
         [](int c, int r) { return static_cast<uint8_t>(c + r / 8); }},
        {"falling to the right", kImageWidth, kImageHeight,
         [](int c, int r) { return static_cast<uint8_t>(255 - c - r / 8); }},
        {"smallest filtered", 7, 7, uniform(0, 255)},
        {"one column more", 8, 7, uniform(0, 255)},
        {"one row more", 7, 8, uniform(0, 255)},
        {"too narrow to filter", 6, 40, uniform(0, 255)},
        {"too short to filter", 40, 6, uniform(0, 255)},
        {"one pixel", 1, 1, uniform(0, 255)},
    };
    for (const auto& c : cases) {
        Bytes map(static_cast<size_t>(c.w) * c.h);
        for (int32_t i = 0; i < c.w * c.h; ++i) map[i] = c.value(i % c.w, i / c.w);
        ExpectSameMedian(map, c.w, c.h, c.name);
    }
}

// The gain maps of the scanner's own calibration, for both sensor kinds and a resampled window.
struct ScannerCase {
    const char* name;
    uint8_t sensor_kind;
    uint16_t span;
};

class CalibratedGainMap : public DriverTest, public testing::WithParamInterface<ScannerCase> {};

TEST_P(CalibratedGainMap, EqualsTheSortedMedianOfTheReferenceGains) {
    sim::Record record = sim::DefaultRecord(GetParam().sensor_kind);
    sim::PutWord(record, 8, GetParam().span);
    sim::PutWord(record, 10, GetParam().span);
    sim().SetRecord(record);
    Open();
    // One row is too short for the median: the reference picture's plain gains.
    Bytes gains(kImageWidth * kImageHeight);
    BuildGainMap(g_driver.ReferenceFrame, gains.data(), kImageWidth * kImageHeight, 1);
    Bytes expected = gains;
    sorted_median::MedianFilter7x7(expected.data(), kImageWidth, kImageHeight);
    ASSERT_NE(expected, gains) << "a map the median leaves as it is proves nothing";
    EXPECT_EQ(FirstDifference(Bytes(g_driver.GainMap, g_driver.GainMap + gains.size()), expected,
                              kImageWidth),
              "");
    ExpectSameMedian(gains, kImageWidth, kImageHeight, GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Scanners, CalibratedGainMap,
                         testing::Values(ScannerCase{"grey sensor", 0, 256},
                                         ScannerCase{"colour sensor", 3, 256},
                                         ScannerCase{"grey sensor, resampled window", 0, 300}),
                         [](const testing::TestParamInfo<ScannerCase>& info) {
                             return std::string(info.param.sensor_kind == 3 ? "Colour" : "Grey") +
                                    "Span" + std::to_string(info.param.span);
                         });

// A 64 x 64 window holding `count` pixels of each value, in the order given.
Bytes Window(std::initializer_list<std::pair<int, uint8_t>> parts) {
    Bytes window;
    for (const auto& [count, value] : parts) window.insert(window.end(), count, value);
    EXPECT_EQ(window.size(), 4096u);
    return window;
}

TEST(RidgeTest, WindowsOfTheWorkedExamples) {
    const struct {
        const char* name;
        Bytes window;
        int b;
        int ridges;
    } cases[] = {
        {"uniform 120", Window({{4096, 120}}), 40, 0},
        {"half 50, half 200", Window({{2048, 50}, {2048, 200}}), 40, 1},
        {"3000 of 100, 1096 of 130", Window({{3000, 100}, {1096, 130}}), 40, 0},
        {"the same above the centre", Window({{3000, 100}, {1096, 130}}), 30, 0},
        {"26 percent far, threshold 25", Window({{3000, 100}, {1096, 130}}), 25, 1},
        // Bright tail of 600 x 246 (a 16-bit sum would wrap to a mean of 27): spread 236 makes
        // the tolerance 31, so the pixels at 110 and 146 lie near the mean 128: 29 percent.
        {"wide tails", Window({{600, 10}, {1448, 110}, {1448, 146}, {600, 246}}), 40, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReferenceWindowHasRidges(c.window.data(), 16, c.b), c.ridges) << c.name;
    }
}

// A reference picture of the empty sensor with ridge stripes in the named 64 x 64 windows.
Bytes Reference(std::initializer_list<std::pair<int, int>> ridged) {
    Bytes picture(kImageWidth * kImageHeight, 150);
    for (const auto& [x, y] : ridged) {
        for (int r = 0; r < 64; ++r) {
            for (int c = 0; c < 64; ++c)
                picture[(y + r) * kImageWidth + x + c] = (c / 4) % 2 ? 60 : 210;
        }
    }
    return picture;
}

TEST(ObjectTest, TwoWindowsWithRidgesMeanAnObject) {
    const struct {
        const char* name;
        Bytes picture;
        int result;
    } cases[] = {
        {"empty", Reference({}), -1},
        {"centre only", Reference({{100, 130}}), -1},
        {"above only", Reference({{100, 50}}), -1},
        {"centre and right", Reference({{100, 130}, {180, 130}}), 0},
        {"left and below", Reference({{20, 130}, {100, 210}}), 0},
        {"below and above", Reference({{100, 210}, {100, 50}}), 0},
        {"beside the windows", Reference({{0, 0}, {200, 260}, {180, 50}}), -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DetectObjectOnSensor(c.picture.data(), kImageWidth, kImageHeight, 16, 40),
                  c.result)
            << c.name;
    }
}

TEST(ObjectTest, AWindowThatCannotBeCutEndsTheTest) {
    const Bytes picture(100 * 100, 150);
    // 100 x 100: the right window starts at 18 + 64 and ends beyond the width.
    EXPECT_EQ(DetectObjectOnSensor(picture.data(), 100, 100, 16, 40), -1);
}

}  // namespace
}  // namespace kt705drv
