// The test build of the shared library, as consumers load it: a scenario chosen by environment
// (KT705_SIM_SCENARIO=finger-offset+bayer, set by the build) and a replay of files.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kt705drv.h"
#include "sim_scanner.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(SharedLibrary, RunsTheScenarioOfTheEnvironment) {
    ASSERT_EQ(_01_drv_12(nullptr), 0);
    // A colour sensor: set up through 16-bit sensor registers.
    bool colour = false;
    for (const Bytes& command : sim::Scanner::Get().Commands()) {
        colour |= command == Bytes{0x5D, 0x35, 0x00};
    }
    EXPECT_TRUE(colour);
    ASSERT_EQ(_01_drv_4(500), 1);
    // The finger lies to the right: a left strip is the flat, bright empty sensor, the right
    // side holds dark ridges.
    Bytes left(40 * 200), right(40 * 200);
    ASSERT_EQ(_01_drv_6(left.data(), 32, 62, 40, 200), 1);
    ASSERT_EQ(_01_drv_6(right.data(), 192, 62, 40, 200), 1);
    EXPECT_GT(*std::min_element(left.begin(), left.end()), 200);
    EXPECT_LT(*std::min_element(right.begin(), right.end()), 50);
    _01_drv_13();
}

}  // namespace
