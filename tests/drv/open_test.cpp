// The entry points on the simulated scanner: the open with its record, sensor set-up, geometry,
// firmware year and calibration; the close; and every export before, during and after an open.
#include <chrono>

#include "device_open.h"
#include "driver_fixture.h"

namespace kt705drv {
namespace {

// Starts from the simulator's default record for the sensor kind and overwrites just the four
// words at bytes 8 to 15, so that whatever else the driver checks in a record stays valid and a
// test varies the window alone.
sim::Record Record(uint16_t span_w, uint16_t span_h, uint16_t clip_x, uint16_t clip_y,
                   uint8_t kind) {
    sim::Record record = sim::DefaultRecord(kind);
    sim::PutWord(record, 8, span_w);
    sim::PutWord(record, 10, span_h);
    sim::PutWord(record, 12, clip_x);
    sim::PutWord(record, 14, clip_y);
    return record;
}

// The margins come from scaling 264 x 324 by span / 256, rounded down, and centring the span in
// the result. Span 300 gives a width of 264 * 300 / 256 = 309 and a margin of (309 - 300) / 2 = 4,
// so clip 400 starts at 396. As 396 + 309 = 705 passes column 640, the start is moved back to 640
// - 309 = 331. Rows do the same against 480.
TEST(Geometry, WindowFromTheRecord) {
    const struct {
        uint16_t span_w, span_h, clip_x, clip_y;
        uint8_t kind;
        uint16_t width, height, start_x, start_y, kept_clip_y;
    } cases[] = {
        {256, 256, 100, 100, 0, 264, 324, 96, 66, 100},
        {256, 256, 100, 100, 3, 264, 324, 96, 56, 90},    // colour sensor: clip 10 rows higher
        {256, 300, 100, 150, 0, 264, 379, 96, 101, 150},  // would end at row 490
        {300, 256, 400, 100, 0, 309, 324, 331, 66, 100},  // would end at column 705
        {256, 256, 3, 100, 0, 264, 324, 0, 66, 100},      // ox 4 exceeds the clip
        {256, 256, 100, 5, 3, 264, 324, 96, 156, 65531},  // the 16-bit clip wraps: bottom rows
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.span_w << " " << c.span_h << " " << c.clip_x << " "
                                        << c.clip_y << " kind " << int(c.kind));
        // Works on the parsed record alone, without an open; each case overwrites the geometry
        // that the one before left in g_driver.
        KeepRecordAndGeometry(RecordOf(Record(c.span_w, c.span_h, c.clip_x, c.clip_y, c.kind)));
        EXPECT_EQ(g_driver.ImageWidth, 264);
        EXPECT_EQ(g_driver.ImageHeight, 324);
        EXPECT_EQ(g_driver._500DPI_W, c.width);
        EXPECT_EQ(g_driver._500DPI_H, c.height);
        EXPECT_EQ(g_driver.CLIP_START_X, c.start_x);
        EXPECT_EQ(g_driver.CLIP_START_Y, c.start_y);
        EXPECT_EQ(g_driver.CLIP_Y, c.kept_clip_y);
    }
}

// The limit applies to the scaled window, not to the span. 621 * 264 / 256 rounds down to 640 and
// just fits, 622 gives 641; 380 rows scale to 480, 381 to 482. For 52000 the product with 264, cut
// to 16 bits, would be 30976, and 30976 / 256 = 121 would wrongly seem to fit.
TEST(Geometry, RecordWindowMustFitTheRawFrame) {
    const struct {
        uint16_t span_w, span_h;
        bool fits;
    } cases[] = {{621, 256, true},   {622, 256, false}, {256, 380, true},
                 {256, 381, false},  {256, 0, true},    {52000, 256, false},  // 16 bits would wrap
                 {256, 65535, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(RecordWindowFits(RecordOf(Record(c.span_w, c.span_h, 0, 0, 0))), c.fits)
            << c.span_w << " x " << c.span_h;
    }
}

TEST(FirmwareYear, NumberAtIndexSix) {
    const struct {
        const char* version;
        uint8_t year;
    } cases[] = {
        {"FW1.00 17", 17},  {"FW1.00 18", 18},  {"FW1.0017x", 17},
        {"FW1.00A18", 0},   {"FW1.00-05", 251},  // the sign is read; modulo 256
        {"FW1.00123", 123},                      // no further than the ninth byte
        {"FW1.00  7", 7},   {"FW1.00", 0},
    };
    for (const auto& c : cases) {
        // Ten zeroed bytes for at most nine copied, so the text stays terminated even when the
        // version fills all nine, as "FW1.00123" does.
        uint8_t version[10] = {};
        std::memcpy(version, c.version, std::min<size_t>(9, std::strlen(c.version)));
        EXPECT_EQ(FirmwareYear(version), c.year) << c.version;
    }
}

// The tests below count on DriverTest to hand them a driver that has never been opened: several
// expect ImageWidth 0 or a first calibration.
class DriverOpen : public DriverTest {};

TEST_F(DriverOpen, SensorSetUpByKind) {
    const struct {
        uint8_t kind;
        std::vector<Bytes> commands;
    } cases[] = {
        {0,
         {{0x21, 0x00, 0x40},
          {0x21, 0x01, 0x01},
          {0x21, 0x02, 0x02},
          {0x21, 0x05, 0x05},
          {0x21, 0x06, 0x06},
          {0x21, 0x10, 0x64},
          {0x21, 0x17, 0x1C},
          {0x21, 0x18, 0xBC}}},
        {3, {{0x5D, 0x35, 0x00}, {0x5D, 0x80, 0x40}, {0x5D, 0x09, 0x00}, {0x5D, 0x80, 0xC8}}},
        {7, {{0x5D, 0x35, 0x00}, {0x5D, 0x80, 0x16}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind));
        // The previous case's open must be closed before the simulator is reset under it. The kind
        // is set after the reset, and the commands are forgotten last, so that index 0 below is
        // the first command of this open.
        _01_drv_13();
        sim().Reset();
        sim().SetSensorKind(c.kind);
        ForgetCommands();
        ASSERT_EQ(_01_drv_12(nullptr), 0);
        std::vector<Bytes> commands = NewCommands();
        // Guards the slices below: 48 record reads, the set-up of this kind and the version
        // request must all be there, or the iterators would run past the end.
        ASSERT_GE(commands.size(), 48 + c.commands.size() + 1);
        // The record is read one byte per command, addresses 0 to 47 in order. It has to come
        // first, because the set-up that follows depends on the sensor kind found in it.
        for (int i = 0; i < 48; ++i) {
            EXPECT_EQ(commands[i], (Bytes{0x51, 0x1C, static_cast<uint8_t>(i)}));
        }
        EXPECT_EQ(
            std::vector<Bytes>(commands.begin() + 48, commands.begin() + 48 + c.commands.size()),
            c.commands);
        EXPECT_EQ(commands[48 + c.commands.size()], (Bytes{0x00, 0x06}));
        EXPECT_EQ(commands.back(), (Bytes{0x00, 0x07, 0x00}));  // lights off at the end
        EXPECT_EQ(g_driver.SensorKind, c.kind);
    }
}

// Year 17 is the last slow one. Text without a number at index six, or no reply, counts as year 0
// and so also gets low speed: an unknown firmware falls to the slow side.
TEST_F(DriverOpen, LowSpeedForFirmwareUpToYear17) {
    const struct {
        const char* version;
        bool answers, low_speed;
    } cases[] = {
        {"FW1.00 17", true, true},
        {"FW1.00 18", true, false},
        {"FW1.00 X8", true, true},
        {"FW1.00 20", false, true},  // no reply: the text stays empty, year 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        _01_drv_13();
        sim().Reset();
        sim().SetFirmwareVersion(c.version);
        sim().SetVersionReply(c.answers);
        ASSERT_EQ(_01_drv_12(nullptr), 0);
        EXPECT_EQ(sim().LowSpeed(), c.low_speed);
        // LevelHigh 100 of the record: 100 / 6 = 16, register 0x09 := 32.
        EXPECT_EQ(g_driver.LevelHigh, c.low_speed ? 16 : 100);
        if (c.low_speed) {
            EXPECT_EQ(sim().SensorRegister(0x09), 32);
        }
    }
}

// The division is applied to the stored value, so the call is not idempotent: 100 / 6 = 16, then
// 16 / 6 = 2. The register gets twice the new level, 2 * 16 = 0x20, in two commands: the first
// names register 0x09, the second carries the value.
TEST_F(DriverOpen, LowSpeedCommandsAndRepeatedDivision) {
    Open();
    // Set by hand, so that the result does not depend on whether the open has already divided it.
    g_driver.LevelHigh = 100;
    EXPECT_EQ(DRV_SetLowSpeed(), 0);
    EXPECT_EQ(NewCommands(),
              (std::vector<Bytes>{{0x60, 0x04, 0x00}, {0x5D, 0x09, 0x00}, {0x5D, 0x80, 0x20}}));
    DRV_SetLowSpeed();
    EXPECT_EQ(g_driver.LevelHigh, 2);
}

// The results tell the states apart: the readiness test gives 102 open and -1 closed, a grab 1 and
// -1, the copies and the version 1 and 0. The image size is the exception: it succeeds in every
// state, with zeros until the first open and 264 x 324 from then on, even after the close.
TEST_F(DriverOpen, ExportsBeforeDuringAndAfterAnOpen) {
    uint8_t window[64 * 64];
    uint8_t half[132 * 162];
    int32_t width = -1, height = -1;
    for (int32_t (*no_effect)() :
         {_01_drv_1, _01_drv_2, _01_drv_3, DRV_Open_Stream, DRV_Close_Stream}) {
        EXPECT_EQ(no_effect(), 1);
    }

    // Before the first open.
    EXPECT_EQ(DRV_GetImageDimension(&width, &height), 0);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    EXPECT_EQ(_01_drv_11(), -1);
    EXPECT_EQ(_01_drv_6(window, 0, 0, 64, 64), 0);
    EXPECT_EQ(_01_drv_7(half), 0);
    EXPECT_EQ(_01_drv_4(500), -1);
    uint8_t version[9];
    EXPECT_EQ(DRV_GetFWVer(version), 0);
    // None of the calls on a closed driver may reach the scanner.
    EXPECT_TRUE(NewCommands().empty());

    // Open.
    Open();
    DRV_GetImageDimension(&width, &height);
    EXPECT_EQ(width, 264);
    EXPECT_EQ(height, 324);
    EXPECT_EQ(_01_drv_11(), 102);
    EXPECT_EQ(_01_drv_4(500), 1);
    EXPECT_EQ(_01_drv_6(window, 200, 260, 64, 64), 1);  // ends exactly at both edges
    EXPECT_EQ(_01_drv_7(half), 1);
    EXPECT_EQ(DRV_GetFWVer(version), 1);

    // Closed.
    ForgetCommands();
    _01_drv_13();
    EXPECT_EQ(NewCommands(), (std::vector<Bytes>{{0x00, 0x07, 0x00}}));
    EXPECT_FALSE(sim().InUse());
    // Cleared first, so that the sizes checked next can only come from the call made after the
    // close.
    width = height = 0;
    DRV_GetImageDimension(&width, &height);
    EXPECT_EQ(width, 264);
    EXPECT_EQ(height, 324);
    EXPECT_EQ(_01_drv_11(), -1);
    EXPECT_EQ(_01_drv_6(window, 0, 0, 64, 64), 0);
    EXPECT_EQ(_01_drv_7(half), 0);
    EXPECT_EQ(_01_drv_4(500), -1);
    EXPECT_TRUE(NewCommands().empty());
}

// Null destinations, before the first open, while open and after the close: each entry gives its
// failure result, writes nothing and sends the scanner nothing.
TEST_F(DriverOpen, NullDestinationsAreRefusedInEveryState) {
    int32_t width = -1;
    // The lambdas capture nothing, as they must to convert to plain function pointers; the one
    // valid destination therefore comes in as an argument. The empty window shows that a null
    // destination is refused even when there would be nothing to copy.
    const struct {
        const char* name;
        int32_t (*call)(int32_t* width);
        int32_t expected;
    } calls[] = {
        {"image dimension, both null",
         [](int32_t*) { return DRV_GetImageDimension(nullptr, nullptr); }, -1},
        {"image dimension, width null",
         [](int32_t* h) { return DRV_GetImageDimension(nullptr, h); }, -1},
        {"image dimension, height null",
         [](int32_t* w) { return DRV_GetImageDimension(w, nullptr); }, -1},
        {"window copy", [](int32_t*) { return _01_drv_6(nullptr, 0, 0, 64, 64); }, 0},
        {"empty window copy", [](int32_t*) { return _01_drv_6(nullptr, 0, 0, 0, 0); }, 0},
        {"half copy", [](int32_t*) { return _01_drv_7(nullptr); }, 0},
        {"firmware version", [](int32_t*) { return DRV_GetFWVer(nullptr); }, 0},
    };
    const auto all_refused = [&](const char* state) {
        for (const auto& c : calls) {
            SCOPED_TRACE(std::string(c.name) + ", " + state);
            EXPECT_EQ(c.call(&width), c.expected);
        }
        EXPECT_TRUE(NewCommands().empty()) << state;
    };
    all_refused("before the first open");
    Open();
    const Bytes frame = FrameBuffer();
    all_refused("open");
    EXPECT_EQ(FrameBuffer(), frame);
    _01_drv_13();
    // The close itself sends the lights-off command, which would otherwise fail the check that the
    // refused calls sent nothing.
    ForgetCommands();
    all_refused("closed");
    // The one destination given still receives its value (the width, last).
    EXPECT_EQ(width, 264);
}

TEST_F(DriverOpen, WindowAndHalfCopiesOutOfTheFrameBuffer) {
    Open();
    // A pattern that shows up wrong offsets: the next pixel differs by 7 and the next row by 264 *
    // 7 % 253 = 77, so a copy shifted by one column or one row does not match.
    for (int i = 0; i < kImageWidth * kImageHeight; ++i) {
        g_driver.FrameBuffer[i] = static_cast<uint8_t>(i * 7 % 253);
    }
    Bytes window(64 * 64);
    ASSERT_EQ(_01_drv_6(window.data(), 100, 130, 64, 64), 1);
    for (int r = 0; r < 64; ++r) {
        ASSERT_EQ(0, std::memcmp(window.data() + r * 64,
                                 g_driver.FrameBuffer + (130 + r) * 264 + 100, 64));
    }
    const Bytes before = window;
    // A window one pixel over either edge is refused whole rather than cut to fit, and the
    // destination keeps its old bytes.
    EXPECT_EQ(_01_drv_6(window.data(), 201, 0, 64, 64), 0);  // x + w = 265
    EXPECT_EQ(_01_drv_6(window.data(), 0, 261, 64, 64), 0);  // y + h = 325
    EXPECT_EQ(window, before);

    Bytes half(132 * 162);
    // The half copy takes every second pixel of every second row, without averaging: half[r * 132
    // + c] is pixel (2c, 2r). The last one, r = 161 and c = 131, comes from row 322, column 262.
    ASSERT_EQ(_01_drv_7(half.data()), 1);
    EXPECT_EQ(half[0], g_driver.FrameBuffer[0]);
    EXPECT_EQ(half[1], g_driver.FrameBuffer[2]);
    EXPECT_EQ(half[132], g_driver.FrameBuffer[2 * 264]);
    EXPECT_EQ(half[161 * 132 + 131], g_driver.FrameBuffer[322 * 264 + 262]);
}

// How much of g_driver changes shows the order of the open: a missing scanner (-1) or a refused
// record (-2) leaves the fields untouched, while a failed frame buffer (-10) comes after the
// record and geometry were stored. In each case the scanner is released and OpenFlag stays 0.
TEST_F(DriverOpen, FailuresAndWhatTheyLeave) {
    // No scanner: two attempts, nothing changes.
    sim().SetPresent(false);
    EXPECT_EQ(_01_drv_12(nullptr), -1);
    EXPECT_EQ(g_driver.ImageWidth, 0);
    EXPECT_EQ(g_driver.OpenFlag, 0);

    // Not a record of this scanner.
    sim().Reset();
    sim::Record record = sim::DefaultRecord(0);
    record[4] = '6';
    sim().SetRecord(record);
    EXPECT_EQ(_01_drv_12(nullptr), -2);
    EXPECT_FALSE(sim().InUse());
    EXPECT_EQ(g_driver.ImageWidth, 0);

    // A window that cannot lie in the raw frame.
    sim().SetRecord(Record(256, 381, 0, 0, 0));
    EXPECT_EQ(_01_drv_12(nullptr), -2);
    EXPECT_FALSE(sim().InUse());
    EXPECT_EQ(g_driver.SPAN_H, 0);

    // No memory for the frame buffer: closed, the record's values kept.
    sim().SetRecord(sim::DefaultRecord(0));
    // Refuses only the request of exactly 264 * 324 = 85536 bytes, the frame buffer's size; others
    // are served with zeroed memory.
    g_allocate_zeroed = [](size_t bytes) -> void* {
        return bytes == kImageWidth * kImageHeight ? nullptr : std::calloc(bytes, 1);
    };
    EXPECT_EQ(_01_drv_12(nullptr), -10);
    EXPECT_FALSE(sim().InUse());
    EXPECT_EQ(g_driver.ImageWidth, 264);
    EXPECT_EQ(g_driver.SPAN_W, 256);
    EXPECT_EQ(g_driver.FrameBuffer, nullptr);
    EXPECT_EQ(g_driver.OpenFlag, 0);
    EXPECT_EQ(g_driver.CalibratedFlag, 0);
}

// CalibratedFlag outlives the close, and only a successful calibration sets it. FramesSent follows
// this: 4 after the failed attempt, 8 after the good one, and still 8 after a later open, which
// reads no frames.
TEST_F(DriverOpen, CalibratesOnceAndOnlyOnTheEmptySensor) {
    // An object for the first calibration's four frames: the open fails and closes everything.
    sim().Select("object");
    EXPECT_EQ(_01_drv_12(nullptr), -1);
    EXPECT_EQ(sim().FramesSent(), 4);
    EXPECT_EQ(g_driver.CalibratedFlag, 0);
    EXPECT_EQ(g_driver.OpenFlag, 0);
    EXPECT_EQ(g_driver.FrameBuffer, nullptr);
    EXPECT_FALSE(sim().InUse());
    _01_drv_13();

    // The next open calibrates again, on the empty sensor.
    EXPECT_EQ(_01_drv_12(nullptr), 0);
    EXPECT_EQ(sim().FramesSent(), 8);
    EXPECT_EQ(g_driver.CalibratedFlag, 1);
    // Copied out, since the later open could rewrite the map in place and a comparison through the
    // pointer would not notice.
    const Bytes gains(g_driver.GainMap, g_driver.GainMap + kImageWidth * kImageHeight);
    _01_drv_13();

    // Later opens, also with something on the sensor, keep the maps.
    sim().PlaceFinger();
    ForgetCommands();
    EXPECT_EQ(_01_drv_12(nullptr), 0);
    EXPECT_EQ(sim().FramesSent(), 8);
    for (const Bytes& command : NewCommands()) EXPECT_NE(command, (Bytes{0x00, 0x07, 0x07}));
    EXPECT_EQ(Bytes(g_driver.GainMap, g_driver.GainMap + gains.size()), gains);
}

TEST_F(DriverOpen, FirstOpenTakesItsReferencePicturesWithTheLightsOn) {
    const std::vector<Bytes> frame = {{0x00, 0x07, 0x07}, {0x00, 0x0A}, {0x00, 0x07, 0x00}};
    std::vector<Bytes> calibration = {{0x00, 0x06}, {0x00, 0x07, 0x07}};
    for (int i = 0; i < sim::kCalibrationFrames; ++i) {
        calibration.insert(calibration.end(), frame.begin(), frame.end());
    }
    calibration.push_back({0x00, 0x07, 0x00});
    const std::vector<Bytes> no_calibration = {{0x00, 0x06}, {0x00, 0x07, 0x00}};
    // The order matters: the second round is a later open only because the first left the driver
    // calibrated.
    for (bool first : {true, false}) {
        SCOPED_TRACE(first ? "first open" : "later open");
        ASSERT_EQ(_01_drv_12(nullptr), 0);
        const std::vector<Bytes> commands = NewCommands();
        // Looks for the version request by value, so the test does not depend on the length of the
        // set-up before it. Were it missing, after_setup would be empty and the comparison would
        // fail.
        const auto version = std::find(commands.begin(), commands.end(), Bytes{0x00, 0x06});
        const std::vector<Bytes> after_setup(version, commands.end());
        EXPECT_EQ(after_setup, first ? calibration : no_calibration);
        _01_drv_13();
        ForgetCommands();
    }
}

TEST_F(DriverOpen, ReferencePictureWithoutItsFrameFailsTheOpen) {
    // Frames are counted from 0 here, and -1 further down turns the dropping off again.
    sim().DropFramesFrom(3);  // the fourth frame, the one the reference keeps, never comes
    EXPECT_EQ(_01_drv_12(nullptr), -1);
    EXPECT_EQ(g_driver.CalibratedFlag, 0);
    EXPECT_FALSE(sim().InUse());
    _01_drv_13();
    sim().DropFramesFrom(-1);
    EXPECT_EQ(_01_drv_12(nullptr), 0);
    EXPECT_EQ(g_driver.CalibratedFlag, 1);
}

TEST_F(DriverOpen, NoCropBufferFailsCalibrationAndGrab) {
    void* (*const allocate)(size_t) = g_allocate_zeroed;
    // Refuses only requests above kCropBufferBytes, so the frame buffer still gets its memory: the
    // open fails with -1 from the calibration and not with -10.
    auto no_crop_buffer = [](size_t bytes) -> void* {
        return bytes > kCropBufferBytes ? nullptr : std::calloc(bytes, 1);
    };
    g_allocate_zeroed = no_crop_buffer;
    EXPECT_EQ(_01_drv_12(nullptr), -1);
    EXPECT_EQ(g_driver.CalibratedFlag, 0);
    _01_drv_13();

    g_allocate_zeroed = allocate;
    Open();
    for (int i = 0; i < kImageWidth * kImageHeight; ++i) g_driver.FrameBuffer[i] = 9;
    g_allocate_zeroed = no_crop_buffer;
    // 0 is a failed grab on an open driver, unlike the -1 of a closed one. The old picture stays
    // and no command goes out, so the buffer has to be obtained before the scanner is addressed.
    EXPECT_EQ(_01_drv_4(500), 0);
    EXPECT_EQ(FrameBuffer(), Bytes(kImageWidth * kImageHeight, 9));
    EXPECT_TRUE(NewCommands().empty());
}

// Counts the driver's allocations and makes the one numbered `g_fail_at` (from 1) fail.
int g_allocations = 0;
// Counting starts at 1, so 0 makes no allocation fail.
int g_fail_at = 0;
// A plain function with its state in globals, because g_allocate_zeroed is a bare function pointer
// and cannot hold a capturing lambda.
void* CountedAllocation(size_t bytes) {
    return ++g_allocations == g_fail_at ? nullptr : std::calloc(bytes, 1);
}

// A first open with nothing failing counts the allocations; then each number from 1 to that count
// is made to fail in a driver set back to its first state.
TEST_F(DriverOpen, EveryFailedAllocationLeavesItClosedAndTheNextOpenCalibrates) {
    // With spans of 256 the resampling is a copy; with 300 it allocates its tables too.
    for (uint16_t span : {256, 300}) {
        SCOPED_TRACE(testing::Message() << "span " << span);
        const sim::Record record = Record(span, span, 192, 112, 0);
        // The close comes before the memset, which would otherwise wipe the pointers to the frame
        // buffer and the device while they are still in use. Zeroing also clears CalibratedFlag,
        // so the next open has to calibrate and passes through all its allocations again.
        auto fresh_process = [&] {
            _01_drv_13();
            std::memset(&g_driver, 0, sizeof g_driver);
            sim().Reset();
            sim().SetRecord(record);
        };
        fresh_process();
        g_allocate_zeroed = CountedAllocation;
        g_allocations = 0;
        g_fail_at = 0;
        ASSERT_EQ(_01_drv_12(nullptr), 0);
        const int points = g_allocations;
        ASSERT_GE(points, span == 256 ? 3 : 6);  // frame buffer, two crop buffers, the tables

        for (int point = 1; point <= points; ++point) {
            SCOPED_TRACE(testing::Message() << "allocation " << point << " of " << points);
            fresh_process();
            g_allocations = 0;
            g_fail_at = point;
            if (_01_drv_12(nullptr) == 0) {
                // Only the first reference picture may go missing: the second is the one kept.
                EXPECT_TRUE(sim().InUse());
                EXPECT_EQ(g_driver.CalibratedFlag, 1);
                EXPECT_EQ(g_driver.OpenFlag, 1);
                continue;
            }
            EXPECT_FALSE(sim().InUse());
            EXPECT_FALSE(sim().ReadQueued());
            EXPECT_EQ(sim().Lights(), 0);
            EXPECT_EQ(g_driver.FrameBuffer, nullptr);
            EXPECT_EQ(g_driver.DeviceFile, nullptr);
            EXPECT_EQ(g_driver.OpenFlag, 0);
            EXPECT_EQ(g_driver.CalibratedFlag, 0);

            // The caller closes after a failed open and opens again: this one calibrates.
            _01_drv_13();
            g_fail_at = 0;
            // Taken after the failed open, which may have used up some frames before its
            // allocation failed; only the difference shows a full calibration.
            const int frames = sim().FramesSent();
            ASSERT_EQ(_01_drv_12(nullptr), 0);
            EXPECT_EQ(sim().FramesSent(), frames + sim::kCalibrationFrames);
            EXPECT_EQ(g_driver.CalibratedFlag, 1);
            // Driver memory starts zeroed, so a gain other than 0 in the middle of the map shows
            // that the calibration really filled it.
            EXPECT_NE(g_driver.GainMap[kImageWidth * kImageHeight / 2], 0);
        }
    }
}

}  // namespace
}  // namespace kt705drv
