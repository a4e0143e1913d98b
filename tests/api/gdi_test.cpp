// The stretch call over the drawing surface: orientation, nearest-pixel scaling, clipping,
// refusals, and the surface's lock and change hook.
#include "gdi.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vantrel;

namespace {

// A 4 x 2 picture, grey ramp colours; `rows` in stored order.
struct Picture {
    BitmapInfo info;
    std::vector<uint8_t> rows;
    // A positive height means the rows are stored from the bottom up, a negative one from the top
    // down. The caller pads each stored row to a multiple of 4 bytes.
    Picture(int width, int height, std::vector<uint8_t> stored) : rows(std::move(stored)) {
        info.header.width = width;
        info.header.height = height;
        // Entry i is grey level i, so the blue byte of a drawn pixel gives back the stored index,
        // which Levels relies on.
        for (int i = 0; i < 256; ++i) info.colours[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
    }
};

// The product copies v, from 0 to 255, into all three colour bytes: Grey(2) is 0xFF020202.
uint32_t Grey(int v) { return 0xFF000000u | uint32_t(v) * 0x010101u; }

// Takes the whole picture as the source. The sign of the height tells only the row order, so the
// source height passed is its absolute value.
int Draw(DrawingSurface& surface, const Picture& p, int x, int y, int w, int h) {
    return StretchDIBits(&surface, x, y, w, h, 0, 0, p.info.header.width,
                         std::abs(p.info.header.height), p.rows.data(), &p.info, DIB_RGB_COLORS,
                         SRCCOPY);
}

// The surface as grey levels (the blue byte), row by row.
std::vector<std::vector<int>> Levels(const DrawingSurface& surface) {
    std::vector<std::vector<int>> levels(surface.height);
    for (int y = 0; y < surface.height; ++y)
        for (int x = 0; x < surface.width; ++x)
            levels[y].push_back(int(surface.pixels[y * surface.width + x] & 0xFF));
    return levels;
}

using Levels_t = std::vector<std::vector<int>>;

TEST(StretchDIBits, BottomUpRowsShowTheLastStoredRowOnTop) {
    // Stored bottom row first: 1 2 3 4, then the top row 5 6 7 8.
    const Picture bottom_up(4, 2, {1, 2, 3, 4, 5, 6, 7, 8});
    DrawingSurface surface;
    surface.Resize(4, 2);
    EXPECT_EQ(Draw(surface, bottom_up, 0, 0, 4, 2), 2);
    EXPECT_EQ(Levels(surface), (Levels_t{{5, 6, 7, 8}, {1, 2, 3, 4}}));

    const Picture top_down(4, -2, {1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(Draw(surface, top_down, 0, 0, 4, 2), 2);
    EXPECT_EQ(Levels(surface), (Levels_t{{1, 2, 3, 4}, {5, 6, 7, 8}}));
}

TEST(StretchDIBits, StretchesToTheNearestPixel) {
    const Picture p(4, -2, {1, 2, 3, 4, 5, 6, 7, 8});
    DrawingSurface surface;
    surface.Resize(8, 4);
    Draw(surface, p, 0, 0, 8, 4);
    EXPECT_EQ(Levels(surface), (Levels_t{{1, 1, 2, 2, 3, 3, 4, 4},
                                         {1, 1, 2, 2, 3, 3, 4, 4},
                                         {5, 5, 6, 6, 7, 7, 8, 8},
                                         {5, 5, 6, 6, 7, 7, 8, 8}}));
    surface.Resize(2, 1, 0);
    // The columns come from (2 * 0 + 1) * 4 / 4 = 1 and (2 * 1 + 1) * 4 / 4 = 3, the row from 1 *
    // 2 / 2 = 1. That picks the second and fourth pixels of the lower row, 6 and 8.
    Draw(surface, p, 0, 0, 2, 1);
    // Halved, each destination pixel takes the source pixel under its centre.
    EXPECT_EQ(Levels(surface), (Levels_t{{6, 8}}));
}

TEST(StretchDIBits, EveryColumnTakesTheSourcePixelUnderItsCentre) {
    struct Case {
        int source_width, dest_width, x_dest;
    };
    for (const Case& c : std::vector<Case>{
             {4, 7, 0}, {7, 4, 0}, {5, 13, 0}, {264, 300, 0}, {264, 200, -37}, {13, 5, -2}}) {
        // Rounds the row up to a multiple of 4 bytes: 5 pixels take 8 bytes, 13 take 16.
        std::vector<uint8_t> row((c.source_width + 3) / 4 * 4);
        for (int i = 0; i < c.source_width; ++i) row[i] = uint8_t(i);
        const Picture p(c.source_width, 1, row);
        DrawingSurface surface;
        surface.Resize(c.dest_width, 1);
        Draw(surface, p, c.x_dest, 0, c.dest_width, 1);
        for (int x = std::max(c.x_dest, 0); x < c.dest_width; ++x) {
            const int d = x - c.x_dest;
            // With a negative x_dest the drawing ends before the surface does: from -37 with width
            // 200, column 163 is the first one not drawn, so it has no expected value.
            if (d >= c.dest_width) break;
            // The centre of pixel d lies at d + 1/2, and doubling both sides avoids the fraction.
            // From 264 to 200, pixel 199 gives 399 * 264 / 400 = 263, and the remainder by 256 is
            // 7, because the row's values wrap in a byte.
            ASSERT_EQ(int(surface.pixels[x] & 0xFF),
                      (2 * d + 1) * c.source_width / (2 * c.dest_width) % 256)
                << c.source_width << " to " << c.dest_width << " at " << x;
        }
    }
}

TEST(StretchDIBits, ClipsToTheSurface) {
    const Picture p(4, -2, {1, 2, 3, 4, 5, 6, 7, 8});
    DrawingSurface surface;
    surface.Resize(3, 2, 0xFF000000u);
    // The first two source columns fall off the left edge, so 3 and 4 land in surface columns 0
    // and 1; the second source row falls below the surface.
    Draw(surface, p, -2, 1, 4, 2);
    EXPECT_EQ(Levels(surface), (Levels_t{{0, 0, 0}, {3, 4, 0}}));
    // Wholly outside: nothing changes and nobody is told.
    int changes = 0;
    surface.changed = [&] { ++changes; };
    // Both draws stop exactly at an edge: column 3 is the first past a width of 3, and two rows
    // from -2 end at row -1. The later draw at column 2 leaves one column visible, which is enough
    // to run the hook.
    Draw(surface, p, 3, 0, 4, 2);
    Draw(surface, p, 0, -2, 4, 2);
    EXPECT_EQ(changes, 0);
    Draw(surface, p, 2, 0, 4, 2);
    EXPECT_EQ(changes, 1);
}

TEST(StretchDIBits, RowsArePaddedToFourBytes) {
    // Three pixels a row, stored in 4 bytes each.
    const Picture p(3, -2, {1, 2, 3, 99, 4, 5, 6, 99});
    DrawingSurface surface;
    surface.Resize(3, 2);
    Draw(surface, p, 0, 0, 3, 2);
    EXPECT_EQ(Levels(surface), (Levels_t{{1, 2, 3}, {4, 5, 6}}));
}

TEST(StretchDIBits, ColoursComeFromTheTable) {
    Picture p(4, 1, {0, 1, 2, 255});
    p.info.colours[1] = {0x10, 0x20, 0x30, 0};  // blue, green, red
    DrawingSurface surface;
    surface.Resize(4, 1);
    Draw(surface, p, 0, 0, 4, 1);
    EXPECT_EQ(surface.pixels, (std::vector<uint32_t>{Grey(0), 0xFF302010u, Grey(2), Grey(255)}));
}

TEST(StretchDIBits, RefusesWhatItCannotDrawAndDrawsNothing) {
    const Picture p(4, -2, {1, 2, 3, 4, 5, 6, 7, 8});
    DrawingSurface surface;
    // No grey from the picture equals this blue, so even a single drawn pixel would show in the
    // last check.
    surface.Resize(4, 2, 0xFF0000FFu);
    Picture four_bit = p;
    four_bit.info.header.bit_count = 4;
    Picture compressed = p;
    compressed.info.header.compression = 1;
    struct Case {
        const char* name;
        int result;
    };
    // The calls run while this list is built, before the first expectation, so the pixel check at
    // the end covers them all.
    const std::vector<Case> cases = {
        {"null surface", StretchDIBits(nullptr, 0, 0, 4, 2, 0, 0, 4, 2, p.rows.data(), &p.info,
                                       DIB_RGB_COLORS, SRCCOPY)},
        {"4 bits", Draw(surface, four_bit, 0, 0, 4, 2)},
        {"compressed", Draw(surface, compressed, 0, 0, 4, 2)},
        {"zero width", Draw(surface, p, 0, 0, 0, 2)},
        {"negative height", Draw(surface, p, 0, 0, 4, -2)},
        {"source outside the picture",
         StretchDIBits(&surface, 0, 0, 4, 2, 1, 0, 4, 2, p.rows.data(), &p.info, DIB_RGB_COLORS,
                       SRCCOPY)},
        {"palette indexes",
         StretchDIBits(&surface, 0, 0, 4, 2, 0, 0, 4, 2, p.rows.data(), &p.info, 1, SRCCOPY)},
        {"other operation", StretchDIBits(&surface, 0, 0, 4, 2, 0, 0, 4, 2, p.rows.data(), &p.info,
                                          DIB_RGB_COLORS, 0)},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, 0) << c.name;
    EXPECT_EQ(surface.pixels, std::vector<uint32_t>(8, 0xFF0000FFu));
}

TEST(StretchDIBits, HookRunsAfterTheSurfaceIsUnlocked) {
    const Picture p(4, -2, {1, 2, 3, 4, 5, 6, 7, 8});
    DrawingSurface surface;
    surface.Resize(4, 2);
    // Starts false so that the test also fails when the hook never runs.
    bool could_lock = false;
    surface.changed = [&] {
        could_lock = surface.mutex.try_lock();
        if (could_lock) surface.mutex.unlock();
    };
    Draw(surface, p, 0, 0, 4, 2);
    EXPECT_TRUE(could_lock);
}

TEST(SetStretchBltMode, ReturnsThePreviousMode) {
    DrawingSurface surface;
    EXPECT_EQ(SetStretchBltMode(&surface, COLORONCOLOR), 0);
    EXPECT_EQ(SetStretchBltMode(&surface, COLORONCOLOR), COLORONCOLOR);
    EXPECT_EQ(surface.stretch_mode, COLORONCOLOR);
    // Null answers 0, the same as a surface whose mode has not been set yet, so the result alone
    // cannot tell the two apart.
    EXPECT_EQ(SetStretchBltMode(nullptr, COLORONCOLOR), 0);
}

}  // namespace
