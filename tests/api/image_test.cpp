// Image handles: the sealed header, fetching with its row order, drawing, the raw file and the
// grey BMP, checked byte by byte and through ImageMagick.
#include <algorithm>
#include <filesystem>
#include <limits>

#ifndef _WIN32
#include "support/file_size_limit.h"
#endif

#include "api_test_support.h"
#include "capture_results.h"
#include "gdi.h"
#include "image_files.h"
#include "image_record.h"
#include "kt705drv.h"

using namespace kt705api;
using namespace api_test;

namespace {

class ImageTest : public ApiTest {
  protected:
    // The connection must stand before the test body runs, because FP_CreateImageHandle returns 0
    // while the driver is closed.
    void SetUp() override {
        ApiTest::SetUp();
        Connect();
        folder = OutputFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    // The result of Find is dereferenced at once, so pass only a handle that is still live. The
    // reference reaches the stored record itself, which lets a test damage and restore its header
    // bytes.
    ImageRecord& record(intptr_t handle) { return *ImageRecords().Find(handle); }
    std::string Path(const std::string& name) { return folder + "/" + name; }

    std::string folder;
};

// A frame whose top row is black and every other row white.
std::vector<uint8_t> TopRowBlack() {
    // The black row sits at one end only, so a picture turned upside down can't pass for the right
    // one.
    std::vector<uint8_t> frame(264 * 324, 255);
    std::fill(frame.begin(), frame.begin() + 264, 0);
    return frame;
}

// A frame where every pixel tells its place.
std::vector<uint8_t> Gradient(int width = 264, int height = 324) {
    std::vector<uint8_t> frame(size_t(width) * height);
    // Values wrap at 256: pixel (263, 0) holds 263 - 256 = 7. Rows y and 323 - y differ by 3 *
    // (323 - 2y), an odd number, so a frame in the wrong row order fails in every row.
    Paint(frame, width, 0, 0, width, height, [](int x, int y) { return uint8_t(x + 3 * y); });
    return frame;
}

TEST_F(ImageTest, CreatedHeaderIsSealedByteForByte) {
    const intptr_t handle = FP_CreateImageHandle(665, 8, 10);
    ASSERT_NE(handle, 0);
    const ImageRecord& r = record(handle);
    // Numbers are stored low byte first. Bytes 4 to 7 give 0x00014E20 = 85536, the pixel count 264
    // * 324; bytes 8 to 11 give 0x0108 = 264 and 0x0144 = 324; byte 12 is the bit depth. Byte 15
    // is 0xFF until a fetch succeeds. Byte 17 is left 0 here and checked on its own below.
    const std::array<uint8_t, 20> expected_without_sum = {'F',  'P',  0,    0,    0x20, 0x4E, 0x01,
                                                          0x00, 0x08, 0x01, 0x44, 0x01, 8,    0,
                                                          102,  0xFF, 0,    0,    0,    0};
    unsigned sum = 0;
    for (int i = 0; i < 20; ++i) {
        // The sum can't include its own byte, so byte 17 is skipped both in the comparison and in
        // the total.
        if (i == 17) continue;
        EXPECT_EQ(r.header[i], expected_without_sum[i]) << "byte " << i;
        sum += r.header[i];
    }
    // The seal is the total of the other 19 bytes, cut to 8 bits: here 704, which leaves 704 - 512
    // = 192.
    EXPECT_EQ(r.header[17], uint8_t(sum));
    EXPECT_EQ(CheckImageHeader(&r), 0);
    EXPECT_EQ(r.pixel_count(), 85536u);
    // The buffer is larger than the picture, 105600 bytes against 85536, so code that walks the
    // picture has to stop at pixel_count() and not at the end of pixels.
    EXPECT_EQ(r.pixels.size(), 105600u);
    EXPECT_TRUE(std::all_of(r.pixels.begin(), r.pixels.end(), [](uint8_t p) { return p == 0; }));
    FP_DestroyImageHandle(665, handle);
}

TEST_F(ImageTest, TypesGiveFullOrHalfFramesOrNothing) {
    struct Case {
        uint16_t type;
        int width, height;
        size_t buffer;
    };
    // Types 11 and 15 halve both sides, 264 / 2 = 132 and 324 / 2 = 162. A width of 0 marks a type
    // that must give no handle. The 12 and 13 here are image types; the same numbers passed to
    // FP_SaveImage are file formats, a separate numbering.
    for (const auto& c : std::vector<Case>{{10, 264, 324, 105600},
                                           {14, 264, 324, 105600},
                                           {11, 132, 162, 31680},
                                           {15, 132, 162, 31680},
                                           {12, 0, 0, 0},
                                           {0, 0, 0, 0},
                                           {13, 0, 0, 0}}) {
        const intptr_t handle = FP_CreateImageHandle(665, 8, c.type);
        if (c.width == 0) {
            EXPECT_EQ(handle, 0) << c.type;
            // With no handle there is no record to look up or destroy.
            continue;
        }
        ASSERT_NE(handle, 0) << c.type;
        EXPECT_EQ(record(handle).width(), c.width);
        EXPECT_EQ(record(handle).height(), c.height);
        EXPECT_EQ(record(handle).pixels.size(), c.buffer);
        FP_DestroyImageHandle(665, handle);
    }
    // No device: no handle.
    _01_drv_13();
    // These arguments gave a handle in the first case above, so the closed driver alone accounts
    // for the 0.
    EXPECT_EQ(FP_CreateImageHandle(665, 8, 10), 0);
}

TEST_F(ImageTest, BrokenHeaderOrUnknownHandleIsRefusedEverywhere) {
    const intptr_t handle = FP_CreateImageHandle(665, 8, 10);
    ASSERT_NE(handle, 0);
    vantrel::DrawingSurface surface;
    // The fill is a value no grey pixel drawn by FP_DisplayImage can have, so a stray drawing
    // would show in the check of pixel 0.
    surface.Resize(264, 324, 0x12345678);
    int changes = 0;
    surface.changed = [&] { ++changes; };
    const std::string path = Path("never.bmp");

    // Destroying comes last and has to be refused like the rest: the loop below goes on using the
    // same record, which a successful destroy would have taken away.
    auto every_export_refuses = [&](intptr_t h, const std::string& what) {
        EXPECT_EQ(FP_GetImage(665, h), -23) << what;
        EXPECT_EQ(FP_DisplayImage(665, &surface, h, 0, 0, 264, 324), -23) << what;
        EXPECT_EQ(FP_SaveImage(665, h, 13, path.c_str()), -23) << what;
        EXPECT_EQ(FP_SaveImage(665, h, 12, path.c_str()), -23) << what;
        EXPECT_EQ(FP_DestroyImageHandle(665, h), -23) << what;
    };
    for (int byte = 0; byte < 20; ++byte) {
        auto& header = record(handle).header;
        // Adding 1 to one byte shifts the 8-bit sum by 1, so the seal no longer matches; this
        // holds for byte 15 too, which wraps from 0xFF to 0. When byte 17 is hit, the seal is
        // wrong and the data intact. The decrement below restores the header, so just one byte is
        // wrong at a time.
        ++header[byte];
        every_export_refuses(handle, "header byte " + std::to_string(byte));
        --header[byte];
    }
    // 0 is also what a failed FP_CreateImageHandle returns, so a caller who passes that on gets
    // -23 from these exports.
    every_export_refuses(0, "handle 0");
    every_export_refuses(987654321, "made-up handle");
    // A refusal has no side effects: no file at the path, no change callback and no pixel touched.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(surface.pixels[0], 0x12345678u);

    // Intact again, it works; once destroyed, it is refused.
    EXPECT_EQ(FP_GetImage(665, handle), 0);
    EXPECT_EQ(FP_DestroyImageHandle(665, handle), 0);
    every_export_refuses(handle, "destroyed handle");
}

TEST_F(ImageTest, FetchStoresRowsBottomUpAndMarksTheImagePresent) {
    const intptr_t handle = FP_CreateImageHandle(665, 8, 10);
    frame() = Gradient();
    EXPECT_EQ(FP_GetImage(665, handle), 0);
    const ImageRecord& r = record(handle);
    // The mark in byte 15 goes from 0xFF to 1, which moves the sum from 704 to 450 and the seal
    // from 192 to 194. A fetch therefore has to seal the header again, or the next check would
    // refuse the record.
    EXPECT_EQ(r.header[15], 1);
    EXPECT_EQ(CheckImageHeader(&r), 0);
    // Stored row 0 is the driver's row 323 and stored row 323 is the driver's row 0. Just the
    // 85536 picture bytes are compared, not the rest of the buffer.
    for (int row = 0; row < 324; ++row)
        ASSERT_TRUE(std::equal(r.pixels.begin() + row * 264, r.pixels.begin() + (row + 1) * 264,
                               frame().begin() + (323 - row) * 264))
            << "stored row " << row;
    FP_DestroyImageHandle(665, handle);
}

TEST_F(ImageTest, FetchFailureLeavesTheRecordAsItWas) {
    const intptr_t handle = FP_CreateImageHandle(665, 8, 10);
    frame().assign(264 * 324, 9);
    _01_drv_13();
    EXPECT_EQ(FP_GetImage(665, handle), -10);
    // The frame is filled with 9, so a pixel still 0 shows that nothing was copied, and 0xFF that
    // the image was not marked present.
    EXPECT_EQ(record(handle).header[15], 0xFF);
    EXPECT_EQ(record(handle).pixels[0], 0);
    fake_driver::S().open = true;
    fake_driver::S().refuse_copies = true;
    EXPECT_EQ(FP_GetImage(665, handle), -1012);

    // After a reconnect to a scanner of another size the record fits neither frame.
    fake_driver::S().refuse_copies = false;
    fake_driver::S().width = 256;
    ASSERT_EQ(FP_ConnectCaptureDriver(665), 665);
    // The header is still intact; it is the size that is refused. The record is 264 wide, while
    // the scanner's frames are now 256 wide, or 128 when halved.
    EXPECT_EQ(FP_GetImage(665, handle), -23);
    // Saving depends on the record alone, so it still works when the connected scanner has another
    // size.
    EXPECT_EQ(FP_SaveImage(665, handle, 13, Path("other.bmp").c_str()), 0);
    FP_DestroyImageHandle(665, handle);
}

TEST_F(ImageTest, UnhandledBitDepthsSaveOnlyRawRows) {
    const intptr_t handle = FP_CreateImageHandle(665, 4, 10);
    ASSERT_NE(handle, 0);
    EXPECT_EQ(FP_GetImage(665, handle), -23);
    EXPECT_EQ(FP_SaveImage(665, handle, 13, Path("four.bmp").c_str()), -23);
    // At this depth the unknown format 99 gets the same -23 as the BMP format 13.
    EXPECT_EQ(FP_SaveImage(665, handle, 99, Path("four.bmp").c_str()), -23);
    EXPECT_EQ(FP_SaveImage(665, handle, 12, Path("four.raw").c_str()), 0);
    // The raw file holds one byte per pixel even for a depth of 4: 85536 bytes, not half as many.
    EXPECT_EQ(FileBytes(Path("four.raw")), std::vector<uint8_t>(264 * 324, 0));
    FP_DestroyImageHandle(665, handle);
}

TEST_F(ImageTest, GreyBmpShowsTheDriversTopRowAtTheTop) {
    const intptr_t handle = FP_CreateImageHandle(665, 8, 10);
    frame() = TopRowBlack();
    ASSERT_EQ(FP_GetImage(665, handle), 0);
    // The last stored row is the picture's top row.
    EXPECT_EQ(record(handle).pixels[323 * 264], 0);
    EXPECT_EQ(record(handle).pixels[0], 255);

    // Formats 13 and 7 must both write this same grey BMP.
    for (uint16_t format : {13, 7}) {
        const std::string path = Path("frame" + std::to_string(format) + ".bmp");
        ASSERT_EQ(FP_SaveImage(665, handle, format, path.c_str()), 0);
        const auto bytes = FileBytes(path);
        // 14 bytes of file header, 40 of info header, 256 * 4 = 1024 of palette and 85536 of
        // pixels. BMP rows are padded to a multiple of 4 bytes, and 264 already is one, so no
        // padding is added.
        ASSERT_EQ(bytes.size(), 86614u);
        EXPECT_EQ(bytes[0], 'B');
        EXPECT_EQ(bytes[1], 'M');
        struct Field {
            size_t at;
            uint32_t value;
            int size;
        };
        // The pixel offset 1078 is 14 + 40 + 1024. The positive height at offset 22 tells a reader
        // that the rows run bottom-up, which matches the order the record stores them in.
        for (const Field& f : std::vector<Field>{{2, 86614, 4},
                                                 {6, 0, 4},
                                                 {10, 1078, 4},
                                                 {14, 40, 4},
                                                 {18, 264, 4},
                                                 {22, 324, 4},
                                                 {26, 1, 2},
                                                 {28, 8, 2},
                                                 {30, 0, 4},
                                                 {34, 85536, 4},
                                                 {38, 19685, 4},
                                                 {42, 19685, 4},
                                                 {46, 256, 4},
                                                 {50, 256, 4}}) {
            EXPECT_EQ(f.size == 4 ? Le32(bytes, f.at) : Le16(bytes, f.at), f.value)
                << "offset " << f.at;
        }
        // Palette entry i has blue, green and red all equal to i and a zero fourth byte, so a
        // pixel's value is its grey level: entry 255 reads 0x00FFFFFF.
        for (int i = 0; i < 256; ++i) EXPECT_EQ(Le32(bytes, 54 + 4 * i), uint32_t(i) * 0x010101u);
        // Rows bottom-up: the file's last row is the black one.
        EXPECT_EQ(bytes[1078], 255);
        EXPECT_EQ(bytes[1078 + 323 * 264], 0);

        EXPECT_EQ(PictureSize(path), "264 324");
        // The turn made by the fetch and the bottom-up order of the file cancel out, so a decoder
        // gives back the driver's frame exactly.
        EXPECT_EQ(PictureGrey(path), frame()) << "as ImageMagick reads it";
    }
    FP_DestroyImageHandle(665, handle);
}

TEST_F(ImageTest, RawFileStartsWithTheTopRow) {
    const intptr_t handle = FP_CreateImageHandle(665, 8, 10);
    frame() = Gradient();
    ASSERT_EQ(FP_GetImage(665, handle), 0);
    ASSERT_EQ(FP_SaveImage(665, handle, 12, Path("frame.raw").c_str()), 0);
    // The raw format has no header, and the save has to turn the stored rows back, because the
    // record holds them bottom-up.
    EXPECT_EQ(FileBytes(Path("frame.raw")), frame());
    FP_DestroyImageHandle(665, handle);
}

TEST_F(ImageTest, FreshHandleSavesAnAllBlackPicture) {
    const intptr_t handle = FP_CreateImageHandle(665, 8, 10);
    // A save doesn't require a fetched image: byte 15 is still 0xFF here, and the zeroed pixel
    // buffer is written as it is.
    ASSERT_EQ(FP_SaveImage(665, handle, 13, Path("fresh.bmp").c_str()), 0);
    EXPECT_EQ(FileBytes(Path("fresh.bmp")).size(), 86614u);
    EXPECT_EQ(PictureGrey(Path("fresh.bmp")), std::vector<uint8_t>(264 * 324, 0));
    FP_DestroyImageHandle(665, handle);
}

TEST_F(ImageTest, FilesThatCannotBeWritten) {
    const intptr_t handle = FP_CreateImageHandle(665, 8, 10);
    struct Case {
        std::string path;
        uint16_t format;
        int32_t expected;
    };
    // A folder that does not exist cannot be opened; a full device cuts the file short.
    for (const auto& c : std::vector<Case>{{Path("missing/frame.bmp"), 13, -4},
                                           {Path("missing/frame.raw"), 12, -1},
#ifndef _WIN32  // Windows has no device that is always full
                                           {"/dev/full", 13, -4},
                                           {"/dev/full", 12, -1}
#endif
         }) {
        // The code tells the format, not the cause: -4 for a BMP and -1 for a raw file, whether
        // the open fails or, as on /dev/full, the open works and the writes fail.
        EXPECT_EQ(FP_SaveImage(665, handle, c.format, c.path.c_str()), c.expected) << c.path;
    }
#ifndef _WIN32
    // A cut file is removed, but a device is no file of the save's.
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
#endif
    // A null path gives the same codes as a file that can't be opened.
    EXPECT_EQ(FP_SaveImage(665, handle, 13, nullptr), -4);
    EXPECT_EQ(FP_SaveImage(665, handle, 12, nullptr), -1);
    FP_DestroyImageHandle(665, handle);
}

#ifndef _WIN32
// A disk that fills part-way through a save: the file-size limit stands for it (with its signal
// ignored, a write past the limit fails as on a full disk). Whatever the save had written is gone
// afterwards, so a reader of the path finds no picture rather than a cut one.
TEST_F(ImageTest, SaveCutShortLeavesNoFile) {
    const intptr_t grey = FP_CreateImageHandle(665, 8, 10);
    const intptr_t one_bit = FP_CreateImageHandle(665, 1, 10);
    // The sizes must be exact, since the last limit is one byte less. A one-bit row of 264 pixels
    // takes 33 bytes, padded to 36, after 14 + 40 header bytes and a two-entry palette of 8, which
    // makes 62 + 11664 = 11726.
    const struct {
        const char* name;
        intptr_t handle;
        uint16_t format;
        int32_t expected;
        rlim_t size;  // of the whole file
    } saves[] = {
        {"grey.bmp", grey, 13, -4, 86614},
        {"grey.raw", grey, 12, -1, 85536},
        {"one-bit.bmp", one_bit, 13, -4, 62 + 36 * 324},
    };
    for (const auto& save : saves) {
        // Nothing fits, the headers fit, all but the last byte fits.
        for (const rlim_t limit : {rlim_t{0}, rlim_t{1100}, save.size - 1}) {
            SCOPED_TRACE(std::string(save.name) + " limited to " + std::to_string(limit));
            const std::string path = Path(save.name);
            int32_t result = 0;
            {
                // The limit holds for this inner block only, so the checks and the later full
                // saves run without it.
                const FileSizeLimit cut(limit);
                ASSERT_TRUE(cut.Set());
                result = FP_SaveImage(665, save.handle, save.format, path.c_str());
            }
            EXPECT_EQ(result, save.expected);
            EXPECT_FALSE(std::filesystem::exists(path));
        }
    }
    // With room again the same saves write whole files.
    for (const auto& save : saves) {
        // The handles are the ones whose saves have just failed, so a failed save must leave its
        // record usable.
        EXPECT_EQ(FP_SaveImage(665, save.handle, save.format, Path(save.name).c_str()), 0);
        EXPECT_TRUE(std::filesystem::exists(Path(save.name))) << save.name;
    }
    FP_DestroyImageHandle(665, grey);
    FP_DestroyImageHandle(665, one_bit);
}
#endif

TEST_F(ImageTest, HalfFrameTakesEverySecondPixelAndTurnsIt) {
    const intptr_t handle = FP_CreateImageHandle(665, 8, 11);
    frame() = Gradient();
    ASSERT_EQ(FP_GetImage(665, handle), 0);
    std::vector<uint8_t> expected(132 * 162);
    // Halving picks pixels and doesn't average them: picture pixel (131, 161) is the driver's
    // pixel (262, 322).
    Paint(expected, 132, 0, 0, 132, 162,
          [&](int x, int y) { return frame()[2 * y * 264 + 2 * x]; });
    const ImageRecord& r = record(handle);
    for (int row = 0; row < 162; ++row)
        ASSERT_TRUE(std::equal(r.pixels.begin() + row * 132, r.pixels.begin() + (row + 1) * 132,
                               expected.begin() + (161 - row) * 132))
            << row;
    ASSERT_EQ(FP_SaveImage(665, handle, 13, Path("half.bmp").c_str()), 0);
    // Rows of 132 bytes need no padding either, so the file has 1078 + 21384 = 22462 bytes.
    EXPECT_EQ(FileBytes(Path("half.bmp")).size(), 1078u + 132 * 162);
    EXPECT_EQ(PictureGrey(Path("half.bmp")), expected);
    FP_DestroyImageHandle(665, handle);
}

TEST_F(ImageTest, DisplayDrawsThePictureUprightOntoTheSurface) {
    const intptr_t handle = FP_CreateImageHandle(665, 8, 10);
    frame() = Gradient();
    ASSERT_EQ(FP_GetImage(665, handle), 0);
    vantrel::DrawingSurface surface;
    surface.Resize(264, 324);
    int changes = 0;
    surface.changed = [&] { ++changes; };
    EXPECT_EQ(FP_DisplayImage(665, &surface, handle, 0, 0, 264, 324), 0);
    // One drawing reports one change, however many rows it covers.
    EXPECT_EQ(changes, 1);
    // This mode drops or repeats pixels when stretching and doesn't blend them, so drawn pixels
    // keep exact grey levels.
    EXPECT_EQ(surface.stretch_mode, vantrel::COLORONCOLOR);
    for (int y = 0; y < 324; ++y)
        for (int x = 0; x < 264; ++x)
            ASSERT_EQ(surface.pixels[y * 264 + x], 0xFF000000u | frame()[y * 264 + x] * 0x010101u)
                << x << "," << y;
    // No device context: nothing to draw on, and no failure.
    EXPECT_EQ(FP_DisplayImage(665, nullptr, handle, 0, 0, 264, 324), 0);
    FP_DestroyImageHandle(665, handle);
}

// Destinations whose ends lie past the 32-bit range, or that lie off the surface: the picture is
// stretched over the whole destination and what falls on the surface is drawn, else nothing.
TEST_F(ImageTest, DisplayOnAnyRectangleDrawsWhatFitsOrNothing) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    const intptr_t handle = FP_CreateImageHandle(665, 8, 10);
    frame() = Gradient();
    ASSERT_EQ(FP_GetImage(665, handle), 0);
    // At the largest extent one source column covers about 8.1 million destination pixels
    // (2147483647 / 264) and one row about 6.6 million, so the 16 x 16 surface sees a single
    // source pixel. A destination one column wide shows the middle column, 264 / 2 = 132. With x =
    // 10 - kMax the destination ends at 10, so columns 0 to 9 show source column 263. Starting at
    // kMin it ends at -1.
    const struct {
        const char* name;
        int32_t x, y, width, height;
        // The surface's part that is drawn (right and bottom excluded), all of it showing the
        // driver's pixel (column, row); an empty part: nothing drawn.
        int right, bottom;
        int column, row;
    } cases[] = {
        {"largest extent", 0, 0, kMax, kMax, 16, 16, 0, 0},
        {"largest extent, moved in", 5, 7, kMax, kMax, 16, 16, 0, 0},
        {"one column, tallest", 0, 0, 1, kMax, 1, 16, 132, 0},
        {"only its last columns on the surface", -(kMax - 10), 0, kMax, kMax, 10, 16, 263, 0},
        {"only its last rows on the surface", 0, -(kMax - 3), kMax, kMax, 16, 3, 0, 323},
        {"ends just before the surface", kMin, kMin, kMax, kMax, 0, 0, 0, 0},
        {"starts past the surface", kMax, kMax, kMax, kMax, 0, 0, 0, 0},
        {"negative extents", 0, 0, kMin, kMin, 0, 0, 0, 0},
        {"zero extents", 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vantrel::DrawingSurface surface;
        surface.Resize(16, 16);
        // Drawing nothing is still a success, also for negative and zero extents.
        EXPECT_EQ(FP_DisplayImage(665, &surface, handle, c.x, c.y, c.width, c.height), 0);
        const uint32_t shown = 0xFF000000u | frame()[c.row * 264 + c.column] * 0x010101u;
        // Negative starts are clipped to the surface edge; for the case moved in to (5, 7) the
        // pixels left of 5 and above 7 must stay undrawn.
        const int left = std::max(c.x, 0), top = std::max(c.y, 0);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const bool drawn = x >= left && x < c.right && y >= top && y < c.bottom;
                // Undrawn pixels keep the opaque white of a newly sized surface, so drawing
                // outside the expected part is caught as well as a missing pixel.
                ASSERT_EQ(surface.pixels[y * 16 + x], drawn ? shown : 0xFFFFFFFFu) << x << "," << y;
            }
    }
    FP_DestroyImageHandle(665, handle);
}

}  // namespace
