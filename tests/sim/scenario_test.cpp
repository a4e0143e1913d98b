// The simulated scanner's scenarios as the driver sees them: what its pictures show, how they
// change from grab to grab, and the faults each scenario injects.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "context.h"
#include "kt705drv.h"
#include "sim_scanner.h"

namespace {

using Bytes = std::vector<uint8_t>;
// The size of the window that Grab copies. Pixels are stored row by row, one byte each, so (x, y)
// is at y * 264 + x.
constexpr int kW = 264, kH = 324;

// Each test selects a scenario with Start, which also opens the driver, and then judges the
// pictures from Grab. TearDown adds a check on the lights to every test.
class Scenario : public testing::Test {
  protected:
    void SetUp() override {
        _01_drv_13();
        // Clears the driver's state, its device pointer included, so _01_drv_13 has to run before
        // it.
        std::memset(&kt705drv::g_driver, 0, sizeof kt705drv::g_driver);
    }
    void TearDown() override {
        _01_drv_13();
        EXPECT_EQ(sim::Scanner::Get().DarkFrames(), 0)
            << "frames started with the lights off or too early";
    }

    // Selects the scenario and opens as a new process would; returns the open's result.
    int Start(const std::string& scenario) {
        _01_drv_13();
        std::memset(&kt705drv::g_driver, 0, sizeof kt705drv::g_driver);
        // Selected before the open, because a scenario can decide how the open itself ends: 0 when
        // it succeeds, -1 when there is no scanner.
        EXPECT_TRUE(sim::Scanner::Get().Select(scenario)) << scenario;
        return _01_drv_12(nullptr);
    }
    static Bytes Grab() {
        EXPECT_EQ(_01_drv_4(500), 1);
        Bytes image(kW * kH);
        _01_drv_6(image.data(), 0, 0, kW, kH);
        return image;
    }
};

// Whether the 40 x 40 window at (x, y) varies like a finger's ridges (variance above 800).
bool Textured(const Bytes& image, int x, int y) {
    long sum = 0, squares = 0;
    for (int r = y; r < y + 40; ++r) {
        for (int c = x; c < x + 40; ++c) sum += image[r * kW + c];
    }
    const long mean = sum / 1600;
    for (int r = y; r < y + 40; ++r) {
        for (int c = x; c < x + 40; ++c)
            squares += (image[r * kW + c] - mean) * (image[r * kW + c] - mean);
    }
    return squares / 1600 > 800;
}

// Textured windows of the 5 x 5 grid over the centre 200 x 200, by grid column.
std::vector<int> TexturedByColumn(const Bytes& image) {
    std::vector<int> columns(5, 0);
    for (int r = 0; r < 5; ++r) {
        // The grid is centred: 32 pixels are left over on each side of the 264 and 62 above and
        // below in the 324. Each column's count runs from 0 to 5.
        for (int c = 0; c < 5; ++c) columns[c] += Textured(image, 32 + 40 * c, 62 + 40 * r);
    }
    return columns;
}

// Sums over the 64 x 64 pixels in the middle, 4096 in all. The bytes are subtracted as int, so a
// darker second pixel doesn't wrap round.
long CentreDifference(const Bytes& a, const Bytes& b) {
    long sum = 0;
    for (int r = 130; r < 194; ++r) {
        for (int c = 100; c < 164; ++c) sum += std::abs(a[r * kW + c] - b[r * kW + c]);
    }
    return sum;
}

TEST_F(Scenario, EmptySensorIsFlat) {
    ASSERT_EQ(Start("empty"), 0);
    EXPECT_EQ(TexturedByColumn(Grab()), std::vector<int>(5, 0));
}

TEST_F(Scenario, FingerHeldStillCoversTheGridAndDoesNotMove) {
    for (const char* scenario : {"finger", "finger+bayer"}) {
        SCOPED_TRACE(scenario);
        ASSERT_EQ(Start(scenario), 0);
        const Bytes first = Grab();
        const std::vector<int> columns = TexturedByColumn(first);
        // The middle column counts in both sums, so each side is judged on 15 windows.
        EXPECT_GE(columns[0] + columns[1] + columns[2], 6);
        EXPECT_GE(columns[2] + columns[3] + columns[4], 6);
        // Exactly zero, so a finger at rest must give the same centre pixels on every grab, with
        // no noise between them.
        EXPECT_EQ(CentreDifference(first, Grab()), 0);
    }
}

TEST_F(Scenario, FingerPlacedToTheRightLeavesTheLeftColumnsSparse) {
    ASSERT_EQ(Start("finger-offset"), 0);
    const std::vector<int> columns = TexturedByColumn(Grab());
    // The same limit of 6 that the centred finger reaches on both sides; here only the right side
    // may reach it.
    EXPECT_LT(columns[0] + columns[1] + columns[2], 6);
    EXPECT_GE(columns[2] + columns[3] + columns[4], 6);
}

TEST_F(Scenario, MovingFingerDiffersFromGrabToGrab) {
    ASSERT_EQ(Start("finger-moving"), 0);
    Bytes previous = Grab();
    for (int i = 0; i < 4; ++i) {
        const Bytes next = Grab();
        // 122880 spread over 4096 pixels is 30 each. Every grab is compared with the one just
        // before it, so the finger has to move at each step.
        EXPECT_GE(CentreDifference(previous, next), 122880) << i;  // a mean of 30 grey levels
        previous = next;
    }
}

TEST_F(Scenario, LiftedFingerLeavesAnEmptySensor) {
    // The number is how many grabs still show the finger. Frames taken while opening don't use it
    // up, as both grabs that follow find it.
    ASSERT_EQ(Start("finger-lifted:2"), 0);
    EXPECT_GT(TexturedByColumn(Grab())[2], 0);
    EXPECT_GT(TexturedByColumn(Grab())[2], 0);
    EXPECT_EQ(TexturedByColumn(Grab()), std::vector<int>(5, 0));
}

TEST_F(Scenario, Faults) {
    ASSERT_EQ(Start("unplugged:1"), 0);
    EXPECT_EQ(_01_drv_4(500), 1);
    EXPECT_EQ(_01_drv_4(500), 0);
    _01_drv_13();
    // Opened without selecting again, so this shows that the scanner stays unplugged after the
    // failed grab.
    EXPECT_EQ(_01_drv_12(nullptr), -1);

    EXPECT_EQ(Start("no-device"), -1);

    ASSERT_EQ(Start("no-frame"), 0);  // the calibration's frames come, later ones never
    EXPECT_EQ(_01_drv_4(500), 0);
    _01_drv_13();

    ASSERT_EQ(Start("no-version"), 0);
    // Without a firmware version the open still succeeds, but the scanner ends up in low speed.
    EXPECT_TRUE(sim::Scanner::Get().LowSpeed());
    _01_drv_13();

    ASSERT_EQ(Start("bayer"), 0);
    EXPECT_EQ(kt705drv::g_driver.SensorKind, 3);
}

TEST_F(Scenario, UnknownWordsLeaveNoScanner) {
    // One bad part spoils the whole selection: an unknown word beside a good one, a letter where a
    // number belongs, and a missing count.
    for (const char* scenario : {"finger+nonsense", "finger-offset:a", "finger-lifted:"}) {
        EXPECT_FALSE(sim::Scanner::Get().Select(scenario)) << scenario;
        EXPECT_EQ(_01_drv_12(nullptr), -1) << scenario;
    }
    // Parts are joined with a plus sign, and the offset takes signed x and y, here -60 and 20.
    EXPECT_TRUE(sim::Scanner::Get().Select("finger-offset:-60,20+grey"));
    EXPECT_EQ(sim::Scanner::Get().GetScene().offset_x, -60);
    EXPECT_EQ(sim::Scanner::Get().GetScene().offset_y, 20);
}

}  // namespace
