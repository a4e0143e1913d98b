// The test build of the shared library replaying a calibration record and raw frames from files
// named by KT705_SIM_EEPROM and KT705_SIM_FRAMES, which this program writes before the first use.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kt705drv.h"
#include "sim_scanner.h"
#include "support/portable.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

void Write(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

TEST(SharedLibrary, ReplaysRecordAndFramesInNameOrder) {
    ASSERT_EQ(_01_drv_12(nullptr), 0);
    const std::vector<Bytes> commands = sim::Scanner::Get().Commands();
    ASSERT_GT(commands.size(), 49u);
    EXPECT_EQ(commands[48], (Bytes{0x21, 0x00, 0x11}));  // the record's first register value

    // Frames a (155), b (155), c (100), cycling: the calibration reads a, b, c, a (reference 155,
    // gain 128); the grabs get b, c, a: 155 gives 232 everywhere, 100 gives 194.
    const int expected[] = {232, 194, 232};
    for (int value : expected) {
        ASSERT_EQ(_01_drv_4(500), 1);
        Bytes image(264 * 324);
        ASSERT_EQ(_01_drv_6(image.data(), 0, 0, 264, 324), 1);
        EXPECT_EQ(image, Bytes(image.size(), static_cast<uint8_t>(value)));
    }
    _01_drv_13();
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const fs::path folder = test_support::FreshTempFolder("kt705-replay-");
    const fs::path frames = folder / "frames";
    fs::create_directory(frames);
    Write(frames / "a.raw", Bytes(sim::kRawFrameBytes, 155));
    Write(frames / "b.raw", Bytes(sim::kRawFrameBytes, 155));
    Write(frames / "c.raw", Bytes(sim::kRawFrameBytes, 100));
    Write(frames / "d.txt", Bytes{1, 2, 3});  // not a frame: skipped
    sim::Record record = sim::DefaultRecord(0);
    record[16] = 0x11;
    Write(folder / "record.bin", Bytes(record.begin(), record.end()));
    test_support::SetEnvironment("KT705_SIM_EEPROM", (folder / "record.bin").string());
    test_support::SetEnvironment("KT705_SIM_FRAMES", frames.string());
    const int result = RUN_ALL_TESTS();
    fs::remove_all(folder);
    return result;
}
