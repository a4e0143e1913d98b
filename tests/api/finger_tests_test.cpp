// The window tests of a capture step on frames the driver stand-in holds: ridges, finger
// presence, stillness, texture grid positions, contrast classes and the status word.
#include "finger_tests.h"

#include <array>
#include <set>

#include "api_test_support.h"
#include "capture_results.h"
#include "device_calls.h"
#include "kt705drv.h"

using namespace kt705api;
using namespace api_test;

namespace {

// A 64 x 64 window holding `count` pixels of each listed value, in order.
std::vector<uint8_t> WindowOf(std::initializer_list<std::pair<int, uint8_t>> parts) {
    std::vector<uint8_t> window;
    for (const auto& [count, value] : parts) window.insert(window.end(), count, value);
    return window;
}

struct RidgeCase {
    const char* name;
    std::vector<uint8_t> window;
    int16_t lo, hi;
    int32_t expected;
};

TEST(WindowHasRidges, CountsPixelsFarFromTheMeanAgainstTheBar) {
    const std::vector<RidgeCase> cases = {
        {"uniform", WindowOf({{4096, 128}}), 24, 56, 0},
        {"stripes of 0 and 255", WindowOf({{2048, 0}, {2048, 255}}), 24, 56, 1},
        // Half the pixels far off: 50 % passes a bar of 49 but not of 50.
        {"half far, bar 49", WindowOf({{1024, 0}, {2048, 64}, {1024, 128}}), 24, 49, 1},
        {"half far, bar 50", WindowOf({{1024, 0}, {2048, 64}, {1024, 128}}), 24, 50, 0},
        // Mean 128 and no spread beyond 80: the margin is lo alone. A pixel at mean - margin is
        // not far, one at mean + margin is.
        {"margin 28: only the bright side", WindowOf({{2048, 100}, {2048, 156}}), 28, 49, 1},
        {"margin 28: bar 50", WindowOf({{2048, 100}, {2048, 156}}), 28, 50, 0},
        {"margin 27: both sides", WindowOf({{2048, 100}, {2048, 156}}), 27, 99, 1},
        {"margin 29: neither side", WindowOf({{2048, 100}, {2048, 156}}), 29, 0, 0},
        // Dark mean 60, bright mean 196: the spread widens the margin by (136 - 80) / 10 = 5.
        {"spread widens the margin", WindowOf({{2048, 60}, {2048, 196}}), 63, 49, 1},
        {"spread widens the margin, bar 50", WindowOf({{2048, 60}, {2048, 196}}), 63, 50, 0},
        {"narrower margin: both sides", WindowOf({{2048, 60}, {2048, 196}}), 62, 99, 1},
        {"wider margin: neither side", WindowOf({{2048, 60}, {2048, 196}}), 64, 0, 0},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(c.window.size(), 4096u) << c.name;
        EXPECT_EQ(WindowHasRidges(c.window.data(), c.lo, c.hi), c.expected) << c.name;
    }
}

class FingerTests : public ApiTest {
  protected:
    void SetUp() override {
        ApiTest::SetUp();
        Connect();
    }
    // The work buffer of a capture record.
    std::vector<uint8_t> work = std::vector<uint8_t>(264 * 324);
};

// The five finger windows of a 264 x 324 frame: centre, right, left, lower, upper.
constexpr std::array<std::array<int, 2>, 5> kFingerWindows{
    {{100, 130}, {180, 130}, {20, 130}, {100, 210}, {100, 82}}};

TEST_F(FingerTests, FingerNeedsLowerUpperAndOneOfTheMiddleRow) {
    struct Case {
        std::set<int> ridged;  // indexes into kFingerWindows
        int32_t expected;
    };
    const std::vector<Case> cases = {
        {{}, -1},       {{0, 1, 2, 3, 4}, 0}, {{0, 3, 4}, 0},     {{1, 3, 4}, 0},
        {{2, 3, 4}, 0}, {{3, 4}, -1},         {{0, 1, 2, 4}, -1}, {{0, 1, 2, 3}, -1},
    };
    for (const auto& c : cases) {
        frame().assign(264 * 324, 128);
        for (int i : c.ridged)
            Paint(frame(), 264, kFingerWindows[i][0], kFingerWindows[i][1], 64, 64, Ridges);
        calls().clear();
        EXPECT_EQ(DetectFinger(work.data(), 264, 324, 24, 56), c.expected)
            << "ridged windows: " << c.ridged.size();
        // All five windows are read, in order, whatever the first ones showed.
        std::vector<std::string> reads;
        for (const auto& w : kFingerWindows)
            reads.push_back("drv6 " + std::to_string(w[0]) + "," + std::to_string(w[1]) + ",64,64");
        EXPECT_EQ(fake_driver::CallsStartingWith("drv6"), reads);
    }
}

TEST_F(FingerTests, UpperWindowPassesWithTenPercentFewerFarPixels) {
    // Windows with exactly half of their pixels far off: 50 % beats a bar of 46 but not 56.
    auto half_far = [](int x, int y) -> uint8_t {
        const int i = (y % 64) * 64 + (x % 64);
        return i < 1024 ? 0 : i < 3072 ? 64 : 128;
    };
    frame().assign(264 * 324, 128);
    Paint(frame(), 264, 100, 210, 64, 64, Ridges);
    Paint(frame(), 264, 20, 130, 64, 64, Ridges);
    Paint(frame(), 264, 100, 82, 64, 64, half_far);
    EXPECT_EQ(DetectFinger(work.data(), 264, 324, 24, 56), 0);
    // The same pattern in the lower window fails there.
    Paint(frame(), 264, 100, 210, 64, 64, [&](int x, int y) { return half_far(x, y - 210 + 82); });
    EXPECT_EQ(DetectFinger(work.data(), 264, 324, 24, 56), -1);
}

TEST_F(FingerTests, SmallFrameUsesOffsetsOf64AllRound) {
    fake_driver::S().width = 208;
    fake_driver::S().height = 208;
    frame().assign(208 * 208, 128);
    DetectFinger(work.data(), 208, 208, 24, 56);
    EXPECT_EQ(fake_driver::CallsStartingWith("drv6"),
              (std::vector<std::string>{"drv6 72,72,64,64", "drv6 136,72,64,64", "drv6 8,72,64,64",
                                        "drv6 72,136,64,64", "drv6 72,8,64,64"}));
}

TEST_F(FingerTests, ReadErrorsEndEveryTestUnchanged) {
    _01_drv_13();
    EXPECT_EQ(DetectFinger(work.data(), 264, 324, 24, 56), kDeviceNotReady);
    EXPECT_EQ(DetectMotion(work.data(), 264, 324), kDeviceNotReady);
    EXPECT_EQ(PositionFlags(work.data(), 264, 324, 800), kDeviceNotReady);
    EXPECT_EQ(ContrastClass(work.data(), 264, 324, 400), kDeviceNotReady);
    // Both halves of the word fail alike, so the word is the error itself.
    EXPECT_EQ(ImageStatus(work.data(), 264, 324, 400, 800), kDeviceNotReady);
    EXPECT_TRUE(fake_driver::CallsStartingWith("drv6").empty());

    // A frame too narrow for the grid: the first window lies outside.
    fake_driver::S().open = true;
    EXPECT_EQ(PositionFlags(work.data(), 190, 324, 800), kWindowOutside);
    fake_driver::S().refuse_copies = true;
    EXPECT_EQ(DetectFinger(work.data(), 264, 324, 24, 56), kWindowRefused);
}

TEST_F(FingerTests, MotionIsAMeanDifferenceOf30OverTheCentreWindow) {
    struct Case {
        const char* name;
        int changed_value;  // the centre window of the next frame: 4,095 pixels of this
        int last_pixel;     // and one of this
        int32_t expected;
    };
    const std::vector<Case> cases = {
        {"identical frames", 0, 0, 0},
        {"sum 122,879", 30, 29, 0},
        {"sum 122,880", 30, 30, -1},
    };
    for (const auto& c : cases) {
        frame().assign(264 * 324, 0);
        std::vector<uint8_t> next(264 * 324, 0);
        Paint(next, 264, 100, 130, 64, 64, [&](int x, int y) {
            return uint8_t(x == 163 && y == 193 ? c.last_pixel : c.changed_value);
        });
        // Pixels outside the centre do not count.
        Paint(next, 264, 0, 0, 264, 100, [](int, int) { return uint8_t(255); });
        fake_driver::S().next_frames = {next};
        calls().clear();
        EXPECT_EQ(DetectMotion(work.data(), 264, 324), c.expected) << c.name;
        EXPECT_EQ(calls(), (std::vector<std::string>{"drv11", "drv6 100,130,64,64", "drv1", "drv2",
                                                     "drv4 500", "drv3", "drv1", "drv11",
                                                     "drv6 100,130,64,64"}))
            << c.name;
    }
}

TEST_F(FingerTests, MotionPassesAFailedGrabOn) {
    fake_driver::S().grab_answer = 0;
    EXPECT_EQ(DetectMotion(work.data(), 264, 324), kFailure);
    EXPECT_EQ(fake_driver::CallsStartingWith("drv6").size(), 1u);
}

// Paints grid cell (row, column) of the 5 x 5 texture grid with a fine checkerboard.
void TextureCell(std::vector<uint8_t>& frame, int row, int column) {
    Paint(frame, 264, 32 + 40 * column, 62 + 40 * row, 40, 40,
          [](int x, int y) { return uint8_t((x + y) % 2 ? 255 : 0); });
}

TEST_F(FingerTests, PositionCodesFollowTheSparseParts) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> cells;  // textured (row, column)
        int32_t expected;
    };
    auto rows = [](int from, int to) {
        std::vector<std::pair<int, int>> cells;
        for (int r = from; r <= to; ++r)
            for (int c = 0; c < 5; ++c) cells.push_back({r, c});
        return cells;
    };
    auto columns = [](int from, int to) {
        std::vector<std::pair<int, int>> cells;
        for (int r = 0; r < 5; ++r)
            for (int c = from; c <= to; ++c) cells.push_back({r, c});
        return cells;
    };
    auto with = [](std::vector<std::pair<int, int>> cells, std::vector<std::pair<int, int>> more) {
        cells.insert(cells.end(), more.begin(), more.end());
        return cells;
    };
    auto without = [](std::vector<std::pair<int, int>> cells, std::pair<int, int> cell) {
        std::erase(cells, cell);
        return cells;
    };
    const std::vector<Case> cases = {
        {"whole grid", rows(0, 4), 0},
        {"nothing", {}, 0x2000},
        {"five windows", {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}, 0x2000},
        // Rows 2 to 4 leave the upper part 5 windows (sparse) and every column half 9.
        {"lower three rows", rows(2, 4), 0x100},
        // One more in row 1 gives the upper part exactly 6: not sparse.
        {"lower three rows and one more", with(rows(2, 4), {{1, 2}}), 0},
        {"lower two rows", rows(3, 4), 0x100},
        {"lower two rows but one on the left", without(rows(3, 4), {3, 0}), 0x500},
        {"lower two rows but one on the right", without(rows(3, 4), {3, 4}), 0x900},
        {"upper two rows", rows(0, 1), 0x200},
        {"upper two rows but one on the left", without(rows(0, 1), {0, 0}), 0x600},
        {"upper two rows but one on the right", without(rows(0, 1), {0, 4}), 0xA00},
        {"right two columns", columns(3, 4), 0x400},
        {"left two columns", columns(0, 1), 0x800},
        // Upper and lower both sparse with 6 windows in all: no position fits.
        {"top and bottom corners", {{0, 0}, {0, 1}, {0, 2}, {4, 0}, {4, 1}, {4, 2}}, 0xC000},
        {"left and right corners", {{0, 0}, {1, 0}, {2, 0}, {0, 4}, {1, 4}, {2, 4}}, 0xC000},
    };
    for (const auto& c : cases) {
        frame().assign(264 * 324, 128);
        for (const auto& [r, col] : c.cells) TextureCell(frame(), r, col);
        EXPECT_EQ(PositionFlags(work.data(), 264, 324, 800), c.expected) << c.name;
    }
}

TEST(WindowTextured, VarianceMustExceedTheThreshold) {
    // 400 pixels 40 above the mean of 100 and 400 pixels 40 below: variance exactly 800.
    std::vector<uint8_t> window(1600, 100);
    std::fill(window.begin(), window.begin() + 400, 140);
    std::fill(window.begin() + 400, window.begin() + 800, 60);
    EXPECT_EQ(WindowTextured(window.data(), 800), 0);
    // One more pixel 40 off keeps the mean and makes it 801.
    window[1599] = 140;
    EXPECT_EQ(WindowTextured(window.data(), 800), 1);
    EXPECT_EQ(WindowTextured(window.data(), 801), 0);
}

// A 160 x 160 centre window whose every 16 x 16 block holds `count` pixels of `value` and the
// rest `rest`.
void PaintContrastBlocks(std::vector<uint8_t>& frame, int count, uint8_t value, uint8_t rest) {
    Paint(frame, 264, 52, 82, 160, 160, [&](int x, int y) {
        const int i = ((y - 82) % 16) * 16 + (x - 52) % 16;
        return i < count ? value : rest;
    });
}

TEST_F(FingerTests, ContrastClassesFromTheBlockMeanSplit) {
    struct Case {
        const char* name;
        int count;
        uint8_t value, rest;
        int32_t threshold;
        int32_t expected;
    };
    const std::vector<Case> cases = {
        {"uniform window", 0, 0, 128, 400, 0x80},
        // Few bright pixels far above their block means, many dark ones close below.
        {"bright ridges", 64, 200, 0, 400, 0x20},
        // Many pixels a little above their means, few far below.
        {"dark valleys", 32, 0, 100, 400, 0x40},
        // Balanced halves: the two sides weigh the same.
        {"balanced", 128, 0, 255, 400, 0x80},
        // Variance exactly 400 is not split; 401 is.
        {"variance 400", 23, 70, 0, 400, 0x80},
        {"variance 400, lower threshold", 23, 70, 0, 399, 0x20},
        {"variance 401", 14, 88, 0, 400, 0x20},
    };
    for (const auto& c : cases) {
        frame().assign(264 * 324, 128);
        PaintContrastBlocks(frame(), c.count, c.value, c.rest);
        EXPECT_EQ(ContrastClass(work.data(), 264, 324, c.threshold), c.expected) << c.name;
    }
}

TEST_F(FingerTests, SplitNeedsAtLeast1280PixelsOnEachSide) {
    // 255-pixel bright groups in whole blocks plus a remainder: `bright` pixels lie above their
    // block means, all the others below.
    for (const auto& [bright, expected] :
         std::vector<std::pair<int, int32_t>>{{1279, 0x80}, {1280, 0x20}}) {
        frame().assign(264 * 324, 0);
        int left = bright;
        for (int block = 0; block < 100 && left > 0; ++block) {
            const int n = std::min(left, 255);
            const int bx = 52 + (block % 10) * 16, by = 82 + (block / 10) * 16;
            Paint(frame(), 264, bx, by, 16, 16,
                  [&](int x, int y) { return uint8_t(((y - by) * 16 + (x - bx)) < n ? 255 : 0); });
            left -= n;
        }
        SplitSums sums;
        std::vector<uint8_t> window(160 * 160);
        ASSERT_EQ(ReadFrameWindow(264, 324, window.data(), 52, 82, 160, 160), 0);
        SplitByBlockMean(window.data(), &sums);
        EXPECT_EQ(sums.above_count, bright);
        EXPECT_EQ(sums.above_sum, bright * 255);
        EXPECT_EQ(sums.other_count, 25600 - bright);
        EXPECT_EQ(ContrastClass(work.data(), 264, 324, 400), expected) << bright;
    }
}

TEST(RunMeanVariance, TruncatesMeanAndVariance) {
    const std::vector<uint8_t> pixels = {0, 1, 1, 3};  // sum 5: mean 1; squares 1+0+0+4 = 5
    int16_t mean = -1;
    EXPECT_EQ(RunMeanVariance(pixels.data(), 4, &mean), 1);
    EXPECT_EQ(mean, 1);
}

TEST_F(FingerTests, StatusWords) {
    struct Case {
        const char* name;
        std::vector<uint8_t> frame;
        uint16_t expected;
    };
    const std::vector<Case> cases = {
        {"empty sensor", std::vector<uint8_t>(264 * 324, 200), 0xA080},
        {"well-placed balanced finger", FingerFrame(), 0x8080},
    };
    for (const auto& c : cases) {
        frame() = c.frame;
        EXPECT_EQ(ImageStatus(work.data(), 264, 324, 400, 800), c.expected) << c.name;
        EXPECT_EQ(DetectFinger(work.data(), 264, 324, 24, 56), c.expected == 0xA080 ? -1 : 0)
            << c.name;
    }
}

}  // namespace
