// One-bit images: block thresholding, packing, and the two-colour BMP of full and half frames.
#include "one_bit.h"

#include <algorithm>

#include "api_test_support.h"
#include "gdi.h"
#include "image_files.h"
#include "image_record.h"
#include "kt705drv.h"

using namespace kt705api;
using namespace api_test;

namespace {

// Alternating black and white columns: every block's mean is 127 and its variance 16256.
uint8_t Columns(int x, int /*y*/) { return x % 2 ? 255 : 0; }
// Close to uniform: variance 0 (truncated), yet half the pixels lie above the mean.
uint8_t Faint(int x, int /*y*/) { return x % 2 ? 101 : 100; }

// A strip of 4 x 5 blocks (64 pixels wide) laid out by `blocks`, one letter a block:
// 'V' alternating columns, 'L' faint.
std::vector<uint8_t> Strip(const std::vector<std::string>& blocks) {
    // Four blocks of 16 pixels across and five down, 5120 bytes in all. `blocks` must hold five
    // strings of at least four letters, and any letter but 'V' gives a faint block.
    std::vector<uint8_t> strip(64 * 80);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 4; ++c)
            Paint(strip, 64, c * 16, r * 16, 16, 16, blocks[r][c] == 'V' ? Columns : Faint);
    return strip;
}

// One black pixel is enough to tell. A block left alone comes out all white, while in both
// patterns half the pixels lie below the mean, so thresholding must turn some of them black.
bool Thresholded(const std::vector<uint8_t>& strip, int block_row, int block_column) {
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (strip[(block_row * 16 + y) * 64 + block_column * 16 + x] == 0) return true;
    return false;
}

TEST(BinarizeStrip, BlocksThresholdedByTheirOwnOrTheirNeighboursVariance) {
    struct Case {
        const char* name;
        std::vector<std::string> blocks;
        int32_t threshold;
        int row, column;
        bool thresholded;
    };
    // A block is thresholded when its own variance is strictly above the threshold, or when at
    // least three of its direct neighbours' are. A corner has only two neighbours, so they can
    // never carry it; an edge block needs all three of its own. The row and column name the block
    // to look at, which is a faint one in the neighbour cases.
    const std::vector<Case> cases = {
        {"varying block", {"LLLL", "LVLL", "LLLL", "LLLL", "LLLL"}, 200, 1, 1, true},
        {"variance exactly the threshold",
         {"LLLL", "LVLL", "LLLL", "LLLL", "LLLL"},
         16256,
         1,
         1,
         false},
        {"variance one above", {"LLLL", "LVLL", "LLLL", "LLLL", "LLLL"}, 16255, 1, 1, true},
        {"corner with both neighbours varying",
         {"LVLL", "VLLL", "LLLL", "LLLL", "LLLL"},
         200,
         0,
         0,
         false},
        {"edge with all three neighbours varying",
         {"VLVL", "LVLL", "LLLL", "LLLL", "LLLL"},
         200,
         0,
         1,
         true},
        {"inside with three of four", {"LLLL", "LVLL", "VLVL", "LLLL", "LLLL"}, 200, 2, 1, true},
        {"inside with two of four", {"LLLL", "LVLL", "VLLL", "LLLL", "LLLL"}, 200, 2, 1, false},
        {"diagonal blocks are no neighbours",
         {"VLVL", "LLLL", "VLVL", "LLLL", "LLLL"},
         200,
         1,
         1,
         false},
    };
    for (const auto& c : cases) {
        const auto source = Strip(c.blocks);
        // The 7 is neither black nor white, so a pixel the function failed to write is caught by
        // the check below.
        std::vector<uint8_t> destination(64 * 80, 7);
        EXPECT_EQ(BinarizeStrip(source.data(), destination.data(), 64, c.threshold), 0);
        EXPECT_EQ(Thresholded(destination, c.row, c.column), c.thresholded) << c.name;
        // Every pixel ends black or white.
        EXPECT_TRUE(std::all_of(destination.begin(), destination.end(), [](uint8_t p) {
            return p == 0 || p == 255;
        })) << c.name;
    }
}

TEST(BlockMeanVariance, TruncatesBoth) {
    // Rows are 20 bytes apart but the block is 16 wide. The four spare zeros in each row would
    // pull the mean down if the stride were ignored.
    std::vector<uint8_t> block(16 * 20, 0);
    Paint(block, 20, 0, 0, 16, 16, Columns);
    BlockStatistics stats;
    EXPECT_EQ(BlockMeanVariance(block.data(), &stats, 20), 0);
    // Half the pixels are 0 and half 255, so the exact mean is 127.5 and the exact variance
    // 16256.25; both lose their fraction.
    EXPECT_EQ(stats.mean, 127);
    EXPECT_EQ(stats.variance, 16256);
}

TEST(PackStripOneBit, FirstPixelInBitSevenAndBlackAsOne) {
    std::vector<uint8_t> strip(16 * 80, 255);
    // Three black pixels in a strip 16 wide, two bytes a row. Column 9 of row 0 is bit 6 of byte
    // 1, hence 0x40; column 15 of row 1 is bit 0 of byte 3, hence 0x01.
    strip[0] = 0;
    strip[9] = 0;
    strip[16 + 15] = 0;
    // Filled with 0xAA so that white rows have to be written as zeros, not merely left alone.
    std::vector<uint8_t> packed(2 * 80, 0xAA);
    EXPECT_EQ(PackStripOneBit(strip.data(), packed.data(), 16), 0);
    EXPECT_EQ(packed[0], 0x80);
    EXPECT_EQ(packed[1], 0x40);
    EXPECT_EQ(packed[2], 0x00);
    EXPECT_EQ(packed[3], 0x01);
    EXPECT_TRUE(std::all_of(packed.begin() + 4, packed.end(), [](uint8_t b) { return b == 0; }));
}

// Fixture for records of depth 1. Such a record still keeps one byte a pixel, 0 or 255, with rows
// bottom-up; bits appear only in the saved BMP.
class OneBit : public ApiTest {
  protected:
    void SetUp() override {
        ApiTest::SetUp();
        Connect();
        folder = OutputFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    // The picture a record holds, top row first.
    std::vector<uint8_t> Picture(intptr_t handle) {
        // The handle must be live, as the result of Find is not checked. Walking the rows from the
        // last to the first undoes the stored order, so the result compares directly with a
        // top-down frame.
        const ImageRecord& r = *ImageRecords().Find(handle);
        std::vector<uint8_t> picture;
        for (int row = r.height() - 1; row >= 0; --row)
            picture.insert(picture.end(), r.pixels.begin() + row * r.width(),
                           r.pixels.begin() + (row + 1) * r.width());
        return picture;
    }
    std::string folder;
};

TEST_F(OneBit, UniformFrameIsAllWhite) {
    const intptr_t handle = FP_CreateImageHandle(665, 1, 10);
    // Any even level gives white, however dark: the variance is 0 in each block and its
    // neighbours, so none is thresholded.
    frame().assign(264 * 324, 90);
    ASSERT_EQ(FP_GetImage(665, handle), 0);
    EXPECT_EQ(Picture(handle), std::vector<uint8_t>(264 * 324, 255));
    const std::string path = folder + "/white.bmp";
    ASSERT_EQ(FP_SaveImage(665, handle, 13, path.c_str()), 0);
    EXPECT_EQ(PictureGrey(path), std::vector<uint8_t>(264 * 324, 255));
    FP_DestroyImageHandle(665, handle);
}

TEST_F(OneBit, FrameIsReadInStripsOf80Rows) {
    const intptr_t handle = FP_CreateImageHandle(665, 1, 10);
    calls().clear();
    ASSERT_EQ(FP_GetImage(665, handle), 0);
    // 324 rows are four strips of 80 and a rest of 4. The last request must ask for just those 4
    // rows, or it would reach past the frame.
    EXPECT_EQ(fake_driver::CallsStartingWith("drv6"),
              (std::vector<std::string>{"drv6 0,0,264,80", "drv6 0,80,264,80", "drv6 0,160,264,80",
                                        "drv6 0,240,264,80", "drv6 0,320,264,4"}));
    EXPECT_EQ(ImageRecords().Find(handle)->header[15], 1);
    FP_DestroyImageHandle(665, handle);
}

TEST_F(OneBit, ColumnsStayBlackAndWhiteAndTheLastEightColumnsWhite) {
    const intptr_t handle = FP_CreateImageHandle(665, 1, 10);
    frame() = FingerFrame(264, 324, Columns);
    ASSERT_EQ(FP_GetImage(665, handle), 0);
    // 264 is sixteen blocks of 16 and 8 columns over; those 8 fill no block and stay white. The 4
    // rows left over at the bottom are still thresholded, so the columns run down to the last row.
    std::vector<uint8_t> expected(264 * 324);
    Paint(expected, 264, 0, 0, 264, 324,
          [](int x, int y) { return x >= 256 ? uint8_t(255) : Columns(x, y); });
    EXPECT_EQ(Picture(handle), expected);

    const std::string path = folder + "/columns.bmp";
    ASSERT_EQ(FP_SaveImage(665, handle, 13, path.c_str()), 0);
    const auto bytes = FileBytes(path);
    // 264 bits are 33 bytes, padded to 36 because BMP rows end on a multiple of 4: 62 + 36 x 324 =
    // 11726.
    ASSERT_EQ(bytes.size(), 11726u);
    struct Field {
        size_t at;
        uint32_t value;
    };
    // The pixels start at 62, after 14 and 40 bytes of headers and two palette entries. Entry 0 is
    // black and entry 1 white.
    for (const Field& f : std::vector<Field>{{2, 11726},
                                             {10, 62},
                                             {14, 40},
                                             {18, 264},
                                             {22, 324},
                                             {34, 11664},
                                             {38, 19685},
                                             {42, 19685},
                                             {46, 2},
                                             {50, 2},
                                             {54, 0},
                                             {58, 0x00FFFFFF}}) {
        EXPECT_EQ(Le32(bytes, f.at), f.value) << "offset " << f.at;
    }
    EXPECT_EQ(Le16(bytes, 28), 1);
    // Each row: 32 bytes of 0x55 (black first, then white), one white byte, three zeros.
    for (int row = 0; row < 324; ++row) {
        const size_t at = 62 + row * 36;
        // A set bit means white here, following the palette, the opposite of PackStripOneBit,
        // where black is 1.
        ASSERT_TRUE(std::all_of(bytes.begin() + at, bytes.begin() + at + 32, [](uint8_t b) {
            return b == 0x55;
        })) << row;
        // The 8 columns outside the blocks fill exactly this byte.
        EXPECT_EQ(bytes[at + 32], 0xFF);
        EXPECT_EQ(bytes[at + 33] | bytes[at + 34] | bytes[at + 35], 0);
    }
    EXPECT_EQ(PictureSize(path), "264 324");
    EXPECT_EQ(PictureGrey(path), expected);

    // Drawn, 0 is black and 255 white.
    vantrel::DrawingSurface surface;
    surface.Resize(264, 324);
    EXPECT_EQ(FP_DisplayImage(665, &surface, handle, 0, 0, 264, 324), 0);
    EXPECT_EQ(surface.pixels[0], 0xFF000000u);
    EXPECT_EQ(surface.pixels[1], 0xFFFFFFFFu);
    FP_DestroyImageHandle(665, handle);
}

TEST_F(OneBit, HalfFrameBecomesA132By162TwoColourBmp) {
    const intptr_t handle = FP_CreateImageHandle(665, 1, 11);
    // Every second column of the frame: columns of 0 and 255 in pairs of the half frame.
    frame() = FingerFrame(264, 324, [](int x, int) { return uint8_t((x / 2) % 2 ? 255 : 0); });
    // The half frame takes column 2x, whose value depends on (2x / 2) % 2 = x % 2, so the pairs
    // become single alternating columns.
    ASSERT_EQ(FP_GetImage(665, handle), 0);
    std::vector<uint8_t> expected(132 * 162);
    // 132 is eight blocks of 16 and 4 columns over, so the white margin starts at column 128.
    Paint(expected, 132, 0, 0, 132, 162,
          [](int x, int) { return x >= 128 ? uint8_t(255) : uint8_t(x % 2 ? 255 : 0); });
    EXPECT_EQ(Picture(handle), expected);

    const std::string path = folder + "/half.bmp";
    ASSERT_EQ(FP_SaveImage(665, handle, 13, path.c_str()), 0);
    const auto bytes = FileBytes(path);
    // 17 bytes of bits a row, 3 of padding.
    ASSERT_EQ(bytes.size(), 62u + 20 * 162);
    EXPECT_EQ(Le32(bytes, 18), 132u);
    EXPECT_EQ(Le32(bytes, 34), 20u * 162);
    // The last byte holds 4 white pixels and 4 unused bits.
    EXPECT_EQ(bytes[62 + 16], 0xF0);
    EXPECT_EQ(PictureSize(path), "132 162");
    EXPECT_EQ(PictureGrey(path), expected);
    FP_DestroyImageHandle(665, handle);
}

TEST_F(OneBit, Failures) {
    const intptr_t handle = FP_CreateImageHandle(665, 1, 10);
    _01_drv_13();
    EXPECT_EQ(FP_GetImage(665, handle), -10);
    // The failed fetch must not mark the image as present.
    EXPECT_EQ(ImageRecords().Find(handle)->header[15], 0xFF);
    // The device is still closed here, but saving does not need it and gets as far as opening the
    // file.
    EXPECT_EQ(FP_SaveImage(665, handle, 13, (folder + "/missing/x.bmp").c_str()), -4);
#ifndef _WIN32  // Windows has no device that is always full
    EXPECT_EQ(FP_SaveImage(665, handle, 13, "/dev/full"), -4);
#endif

    // A record of neither frame size after a reconnect; raw rows are still written.
    fake_driver::S().height = 320;
    ASSERT_EQ(FP_ConnectCaptureDriver(665), 665);
    EXPECT_EQ(FP_GetImage(665, handle), -23);
    // Unlike a grey record, which still saves as BMP after the scanner's size changes, a one-bit
    // record is refused with -23 when it matches neither the full nor the half frame.
    EXPECT_EQ(FP_SaveImage(665, handle, 13, (folder + "/x.bmp").c_str()), -23);
    EXPECT_EQ(FP_SaveImage(665, handle, 12, (folder + "/x.raw").c_str()), 0);
    FP_DestroyImageHandle(665, handle);
}

}  // namespace
