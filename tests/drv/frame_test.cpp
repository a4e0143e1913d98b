// The grab: the worked example, row order, the brightness step, the centre statistics, flat
// field, lift and stretch, and the grab's failures.
#include <chrono>
#include <random>

#include "avx2_kernels.h"
#include "device_open.h"
#include "driver_fixture.h"
#include "transport.h"

namespace kt705drv {
namespace {

// The third-largest and third-smallest as the scan row by row tracks them.
CentreStatistics TrackCentre(const uint8_t* image, int w, int h) {
    // The strict comparisons below make equal values fill separate places: three pixels of 255
    // leave m1, m2 and m3 all at 255. Fewer than three pixels above 0 would leave m3 at its
    // starting 0, which is then also the right answer.
    int m1 = 0, m2 = 0, m3 = 0, n1 = 255, n2 = 255, n3 = 255;
    // For the 264 x 324 image the window is rows 62 to 261 and columns 32 to 231.
    for (int r = (h - 200) / 2; r < (h - 200) / 2 + 200; ++r) {
        for (int c = (w - 200) / 2; c < (w - 200) / 2 + 200; ++c) {
            const int v = image[r * w + c];
            if (v > m1) {
                m3 = m2, m2 = m1, m1 = v;
            } else if (v > m2) {
                m3 = m2, m2 = v;
            } else if (v > m3) {
                m3 = v;
            }
            if (v < n1) {
                n3 = n2, n2 = n1, n1 = v;
            } else if (v < n2) {
                n3 = n2, n2 = v;
            } else if (v < n3) {
                n3 = v;
            }
        }
    }
    return {m3, n3};
}

// Checks MeasureCentre against the plain tracker above on random images, so the two must agree on
// ties, on uniform pictures and on the exact window edges.
TEST(CentreStatistics, ThirdLargestAndSmallestOfTheCentreWindow) {
    std::mt19937 random(5);
    for (int trial = 0; trial < 40; ++trial) {
        Bytes image(kImageWidth * kImageHeight);
        // Values stay within a byte: low is at most 180 and span at most 49, so 228 is the
        // largest. Every fifth trial has span 1 and is uniform before the extremes are set.
        const int low = trial % 7 * 30, span = 1 + trial % 5 * 12;
        for (auto& v : image) v = static_cast<uint8_t>(low + random() % span);
        // Extremes outside the centre window do not count; inside, ties count separately.
        image[0] = 255;
        // Row 61 is the last row above the window, so a window starting one row early would pick
        // up this 0.
        image[61 * kImageWidth + 100] = 0;
        if (trial % 2) {
            // Odd trials get one or three pixels of 255, the first in the window's top left corner
            // (row 62, column 32). Only with three of them does max3 become 255; a single one just
            // moves the ranking by one place.
            for (int k = 0; k < trial % 4; ++k) image[(62 + 40 * k) * kImageWidth + 32 + k] = 255;
            // The window's last pixel, row 261 and column 231. A single 0 cannot be the
            // third-smallest unless the picture already holds others.
            image[261 * kImageWidth + 231] = 0;
        }
        const CentreStatistics expected = TrackCentre(image.data(), kImageWidth, kImageHeight);
        const CentreStatistics actual = MeasureCentre(image.data(), kImageWidth, kImageHeight);
        EXPECT_EQ(actual.max3, expected.max3) << trial;
        EXPECT_EQ(actual.min3, expected.min3) << trial;
    }
}

TEST(GainSteps, FlatFieldCapsAndLiftLimits) {
    // The expected values follow p * g / 128 rounded down and limited to the cap, then plus g + 5
    // limited to 250. For 100 and 64: 6400 / 128 = 50, then 50 + 69 = 119. For 200 and 200: 312 is
    // cut to 220, and 220 + 205 to 250.
    const struct {
        uint8_t p, g;
        int cap;
        uint8_t flat, lifted;
    } cases[] = {
        {100, 128, 115, 100, 233}, {200, 200, 220, 220, 250}, {255, 255, 220, 220, 250},
        {10, 255, 220, 19, 250},   {100, 64, 60, 50, 119},    {0, 0, 15, 0, 5},
    };
    for (const auto& c : cases) {
        uint8_t p = c.p;
        ApplyFlatField(&p, &c.g, 1, 1, c.cap);
        EXPECT_EQ(p, c.flat) << int(c.p) << " x " << int(c.g);
        // The lift works in place on the flat-field result, not on the original pixel, so the
        // order of the two calls matters.
        AddGainMap(&p, &c.g, 1, 1);
        EXPECT_EQ(p, c.lifted) << int(c.p) << " x " << int(c.g);
    }
}

class Grab : public DriverTest {
  protected:
    // Open on uniform frames: `reference` for the calibration, `value` for every grab after it.
    void OpenOnUniformFrames(uint8_t reference, uint8_t value) {
        // The lambda captures by value because the simulator calls it again at later grabs, after
        // this function has returned. The index tells the calibration's frames from those of the
        // grabs.
        sim().SetFrameSource([reference, value](int index, uint8_t* raw) {
            std::memset(raw, index < sim::kCalibrationFrames ? reference : value,
                        sim::kRawFrameBytes);
        });
        Open();
    }
    // The driver as the open leaves it, but with the image taken from `raw` directly.
    void ProcessFrame(const Bytes& raw) {
        // The frame must be no larger than the working buffer; the callers pass kRawFrameBytes.
        // GainMap, the geometry and FrameBuffer must be set beforehand, by Open() or by hand.
        std::memcpy(g_driver.WorkingBuffer, raw.data(), raw.size());
        CropBuffer crop;
        ProcessRawFrame(crop.crop());
    }
};

TEST_F(Grab, WorkedExampleOfAUniformFrame) {
    // Reference 155 gives gain 128 everywhere; raw 100: resampled 100, spread 0 raises the level,
    // cap 115, flat field 100, lift 233, the fixed line 2.25 p - 330 gives 194.
    OpenOnUniformFrames(155, 100);
    EXPECT_EQ(Bytes(g_driver.GainMap, g_driver.GainMap + kImageWidth * kImageHeight),
              Bytes(kImageWidth * kImageHeight, 128));
    EXPECT_EQ(_01_drv_4(500), 1);
    EXPECT_EQ(FrameBuffer(), Bytes(kImageWidth * kImageHeight, 194));
    EXPECT_EQ(g_driver.LevelHigh, 101);
    // The new level goes out only after the frame is in and the lights are off, so it acts on the
    // next picture, not on this one.
    EXPECT_EQ(NewCommands(),
              (std::vector<Bytes>{
                  {0x00, 0x07, 0x07}, {0x00, 0x0A}, {0x00, 0x07, 0x00}, {0x21, 0x10, 101}}));
}

TEST_F(Grab, RowsAreStoredBottomRowFirst) {
    Open();
    // A uniform gain of 128 makes the flat field multiply by one and the lift a constant, so
    // differences between rows come from the raw frame alone.
    std::memset(g_driver.GainMap, 128, sizeof g_driver.GainMap);
    // A raw frame whose window rows grow darker downward, in steps the stretch keeps apart.
    Bytes raw(kRawFrameBytes);
    for (int r = 0; r < kRawHeight; ++r) {
        // Inside the window the value falls from 200 to 200 - 161 = 39, one step every two rows;
        // the clamp keeps rows outside it at the end values.
        std::memset(raw.data() + r * kRawWidth,
                    200 - std::clamp(r - g_driver.CLIP_START_Y, 0, 323) / 2, kRawWidth);
    }
    ProcessFrame(raw);
    const Bytes image = FrameBuffer();
    // The first stored row is the window's last (darkest) row, the last stored its first.
    for (int r = 1; r < kImageHeight; ++r) {
        // Not strictly greater, because pairs of raw rows share a value. The strict comparison
        // after the loop rules out a uniform image.
        ASSERT_GE(image[r * kImageWidth], image[(r - 1) * kImageWidth]) << r;
    }
    EXPECT_LT(image[0], image[(kImageHeight - 1) * kImageWidth]);
}

TEST_F(Grab, BrightnessStepForDimFlatPictures) {
    // Opens only the device, without the calibration and set-up of a full open, so record, gain
    // map and frame buffer are supplied by hand below.
    ASSERT_EQ(UsbOpenDevice(), 1);
    KeepRecordAndGeometry(RecordOf(sim::DefaultRecord(0)));
    Bytes frame_buffer(kImageWidth * kImageHeight);
    g_driver.FrameBuffer = frame_buffer.data();
    std::memset(g_driver.GainMap, 128, sizeof g_driver.GainMap);
    Bytes dim(kRawFrameBytes, 100), bright(kRawFrameBytes, 210), contrasty(kRawFrameBytes, 100);
    for (int i = 0; i < kRawFrameBytes; ++i) {
        if (i % kRawWidth / 16 % 2) contrasty[i] = 180;  // stripes: spread 80
    }

    // Kind 0 raises LevelHigh and wraps from 255 to 0. Kind 3 raises LevelLow and carries into
    // LevelHigh, which stops at 255. Its second register pair holds twice LevelHigh in two bytes:
    // 2 x 41 = 82, and 2 x 255 = 510 = 0x01FE.
    const struct {
        const char* name;
        uint8_t kind, low, high;
        const Bytes* raw;
        uint8_t new_low, new_high;
        std::vector<Bytes> commands;
    } cases[] = {
        {"grey", 0, 7, 40, &dim, 7, 41, {{0x21, 0x10, 41}}},
        {"grey wraps", 0, 7, 255, &dim, 7, 0, {{0x21, 0x10, 0}}},
        {"colour",
         3,
         7,
         40,
         &dim,
         8,
         40,
         {{0x5D, 0x35, 0}, {0x5D, 0x80, 8}, {0x5D, 0x09, 0}, {0x5D, 0x80, 80}}},
        {"colour carries",
         3,
         255,
         40,
         &dim,
         0,
         41,
         {{0x5D, 0x35, 0}, {0x5D, 0x80, 0}, {0x5D, 0x09, 0}, {0x5D, 0x80, 82}}},
        {"colour at the top",
         3,
         255,
         255,
         &dim,
         0,
         255,
         {{0x5D, 0x35, 0}, {0x5D, 0x80, 0}, {0x5D, 0x09, 0x01}, {0x5D, 0x80, 0xFE}}},
        {"other kind", 5, 7, 40, &dim, 7, 40, {}},
        {"bright", 0, 7, 40, &bright, 7, 40, {}},
        {"contrasty", 3, 7, 40, &contrasty, 7, 40, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_driver.SensorKind = c.kind;
        g_driver.LevelLow = c.low;
        g_driver.LevelHigh = c.high;
        // The commands must be dropped for each case, or those of the previous one would be
        // compared too.
        ForgetCommands();
        ProcessFrame(*c.raw);
        EXPECT_EQ(g_driver.LevelLow, c.new_low);
        EXPECT_EQ(g_driver.LevelHigh, c.new_high);
        EXPECT_EQ(NewCommands(), c.commands);
    }
    // The buffer belongs to this test, while g_driver is global and outlives it; the pointer must
    // not stay behind.
    g_driver.FrameBuffer = nullptr;
}

TEST_F(Grab, BrightnessStepShowsInTheSensorsPicture) {
    // The empty grey sensor is dim and flat: each grab raises register 0x10 by one, and the
    // sensor's next picture is brighter for it.
    Open();
    double previous = 0;
    for (int grab = 1; grab <= 4; ++grab) {
        SCOPED_TRACE(grab);
        ASSERT_EQ(_01_drv_4(500), 1);
        EXPECT_EQ(sim().Register(0x10), 100 + grab);
        const Bytes raw = sim().LastFrame();
        double sum = 0;
        // The middle 200 x 200 pixels of the 640 x 480 raw frame, hence the division by 40000 for
        // the mean.
        for (int r = 140; r < 340; ++r) {
            for (int c = 220; c < 420; ++c) sum += raw[r * kRawWidth + c];
        }
        // The first picture was taken at the record's own level and has nothing to be compared
        // with; the second is the first to show a raised register.
        if (grab > 1) {
            EXPECT_GT(sum / 40000, previous + 1);
        }
        previous = sum / 40000;
    }
}

TEST_F(Grab, VectorKernelsChangeNoByteOfTheImage) {
    if (!avx2::Available()) GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 random(13);
    Bytes raw(kRawFrameBytes);
    for (int i = 0; i < kRawFrameBytes; ++i) {
        // Stripes five columns wide at 90 and 150, with noise of up to 39, give neighbouring
        // pixels different values, so a kernel that is off by one column shows.
        raw[i] = static_cast<uint8_t>(90 + (i % kRawWidth / 5 % 2) * 60 + random() % 40);
    }
    for (auto& g : g_driver.GainMap) g = static_cast<uint8_t>(100 + random() % 60);
    Bytes frame_buffer(kImageWidth * kImageHeight);
    g_driver.FrameBuffer = frame_buffer.data();
    for (uint8_t kind : {0, 3}) {
        // The three spans take different resampling paths: 256 copies, 300 shrinks 309 columns to
        // 264, and 200 enlarges 206 columns to 264.
        for (uint16_t span : {256, 300, 200}) {
            SCOPED_TRACE(testing::Message() << "kind " << int(kind) << " span " << span);
            sim::Record record = sim::DefaultRecord(kind);
            sim::PutWord(record, 8, span);
            sim::PutWord(record, 10, span);
            const CalibrationRecord kept = RecordOf(record);
            Bytes images[2];
            for (bool vector : {false, true}) {
                // Repeated before each of the two runs so that both start from the same record
                // values; only the kernel switch differs.
                KeepRecordAndGeometry(kept);
                avx2::g_enabled = vector;
                ProcessFrame(raw);
                images[vector] = frame_buffer;
            }
            EXPECT_EQ(images[1], images[0]);
        }
    }
    avx2::g_enabled = true;
    g_driver.FrameBuffer = nullptr;
}

TEST_F(Grab, StretchSpreadsTheCentreOverTheByteRange) {
    Open();
    std::memset(g_driver.GainMap, 128, sizeof g_driver.GainMap);
    std::mt19937 random(11);
    Bytes raw(kRawFrameBytes);
    for (auto& v : raw) v = static_cast<uint8_t>(40 + random() % 120);
    ProcessFrame(raw);
    // Storing the rows in reverse does not disturb this measurement: with 62 rows above and below,
    // the centre window maps onto itself.
    const CentreStatistics stretched =
        MeasureCentre(g_driver.FrameBuffer, kImageWidth, kImageHeight);
    // max3' maps to 230 and min3' to about 0.
    EXPECT_EQ(stretched.max3, 230);
    EXPECT_LE(stretched.min3, 1);
}

TEST_F(Grab, MissingFrameLeavesImageAndLevels) {
    OpenOnUniformFrames(155, 100);
    ASSERT_EQ(_01_drv_4(500), 1);
    const Bytes image = FrameBuffer();
    const uint8_t level = g_driver.LevelHigh;
    // Only the next frame is lost, so the last grab of this test must work again without a new
    // open.
    sim().DropFrames(1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(_01_drv_4(500), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(535));
    EXPECT_EQ(FrameBuffer(), image);
    EXPECT_EQ(g_driver.LevelHigh, level);
    EXPECT_EQ(_01_drv_4(500), 1);
}

TEST_F(Grab, UnpluggedScannerGivesNoFrameWithoutWaiting) {
    Open();
    sim().SetPresent(false);
    const auto start = std::chrono::steady_clock::now();
    // 0 means no frame from an open driver; a driver that is not open answers -1. The limit of 400
    // ms lies below the 500 passed in, so a grab that sat out its timeout would fail here.
    EXPECT_EQ(_01_drv_4(500), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
    EXPECT_EQ(_01_drv_11(), 102);  // the frame buffer stays until the close
}

}  // namespace
}  // namespace kt705drv
