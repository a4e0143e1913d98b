// Device contexts that name no live drawing surface (a made-up value, a surface that has gone):
// the display export and both drawing calls refuse them as they refuse none at all.
#include "api_test_support.h"
#include "gdi.h"

using namespace api_test;

namespace {

// Hands a series of device contexts that are not live surfaces to the display export,
// SetStretchBltMode and StretchDIBits, while a live surface stands by as a witness. Its pixels and
// change count must stay as they were through all the refusals. One valid draw at the end shows
// that the image and the surface were usable all along.
class DeviceContextTest : public ApiTest {};

TEST_F(DeviceContextTest, OneThatNamesNoSurfaceDrawsNothing) {
    Connect();
    const intptr_t image = FP_CreateImageHandle(665, 8, 10);
    frame().assign(264 * 324, 40);
    ASSERT_EQ(FP_GetImage(665, image), 0);
    vantrel::DrawingSurface live;
    live.Resize(264, 324);
    int changes = 0;
    live.changed = [&] { ++changes; };

    uintptr_t destroyed = 0;
    {
        // Only the address is kept, as a number; the surface ends with this block, so the value
        // later names an object that is gone.
        vantrel::DrawingSurface gone;
        destroyed = reinterpret_cast<uintptr_t>(&gone);
    }
    uint64_t not_a_surface[16] = {};
    const struct {
        const char* what;
        vantrel::HDC dc;
    } cases[] = {
        {"the value 0x10", reinterpret_cast<vantrel::HDC>(uintptr_t{0x10})},
        {"every bit set", reinterpret_cast<vantrel::HDC>(~uintptr_t{0})},
        {"a surface that has been destroyed", reinterpret_cast<vantrel::HDC>(destroyed)},
        {"memory that holds no surface", reinterpret_cast<vantrel::HDC>(not_a_surface)},
        {"one past a live surface", reinterpret_cast<vantrel::HDC>(&live + 1)},
    };
    vantrel::BitmapInfo info;
    info.header.width = 4;
    info.header.height = 1;
    const uint8_t row[4] = {1, 2, 3, 4};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The export answers 0 for the live surface below as well, so this value alone does not
        // show a refusal; the change count and the pixels do.
        EXPECT_EQ(FP_DisplayImage(665, c.dc, image, 0, 0, 264, 324), 0);
        EXPECT_EQ(vantrel::SetStretchBltMode(c.dc, vantrel::COLORONCOLOR), 0);
        EXPECT_EQ(vantrel::StretchDIBits(c.dc, 0, 0, 4, 1, 0, 0, 4, 1, row, &info,
                                         vantrel::DIB_RGB_COLORS, vantrel::SRCCOPY),
                  0);
    }
    for (uint64_t word : not_a_surface) EXPECT_EQ(word, 0u);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(live.pixels, std::vector<uint32_t>(264 * 324, 0xFFFFFFFFu));

    // The live one beside them still draws.
    EXPECT_EQ(FP_DisplayImage(665, &live, image, 0, 0, 264, 324), 0);
    EXPECT_EQ(changes, 1);
    // The frame was filled with 40, which is 0x28, repeated here in red, green and blue.
    EXPECT_EQ(live.pixels, std::vector<uint32_t>(264 * 324, 0xFF282828u));
    FP_DestroyImageHandle(665, image);
}

}  // namespace
