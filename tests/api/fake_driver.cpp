// The driver stand-in: the same entry points as the driver, over a frame held in memory.
#include "fake_driver.h"

#include <algorithm>
#include <cstring>

#include "kt705drv.h"

namespace fake_driver {

// Plays the driver's entry points over one shared state, which tests set beforehand and read
// afterwards. Each entry point logs its call before it decides on an answer, so refused calls are
// in the log too. A grab moves a queued frame into the buffer that both copy calls read. The state
// lives as long as the program, so settings carry over until Reset.
State& S() {
    static State state;
    return state;
}

void Reset() {
    S() = State{};
    S().frame.assign(size_t(S().width) * S().height, 0);
}

// The match is on text alone, so a prefix finds longer names too: "drv1" also returns "drv11",
// "drv12" and "drv13".
std::vector<std::string> CallsStartingWith(const std::string& prefix) {
    std::vector<std::string> found;
    for (const auto& call : S().calls)
        if (call.rfind(prefix, 0) == 0) found.push_back(call);
    return found;
}

}  // namespace fake_driver

using fake_driver::S;

extern "C" {

int32_t _01_drv_1(void) {
    S().calls.push_back("drv1");
    return 1;
}

int32_t _01_drv_2(void) {
    S().calls.push_back("drv2");
    return 1;
}

int32_t _01_drv_3(void) {
    S().calls.push_back("drv3");
    if (S().poll_zeros > 0) {
        --S().poll_zeros;
        return 0;
    }
    return 1;
}

int32_t _01_drv_4(int32_t timeout) {
    S().calls.push_back("drv4 " + std::to_string(timeout));
    // With 2, the first grab counts down to 1 and goes on; the second reaches 0, closes the device
    // and so answers -1 itself.
    if (S().unplug_at_grab > 0 && --S().unplug_at_grab == 0) S().open = false;
    if (!S().open) return -1;
    if (S().grab_answer != 1) return S().grab_answer;
    if (!S().next_frames.empty()) {
        S().frame = S().next_frames.front();
        S().next_frames.pop_front();
    }
    return 1;
}

int32_t _01_drv_6(uint8_t* destination, uint16_t x, uint16_t y, uint16_t w, uint16_t h) {
    S().calls.push_back("drv6 " + std::to_string(x) + "," + std::to_string(y) + "," +
                        std::to_string(w) + "," + std::to_string(h));
    if (!S().open || S().refuse_copies) return 0;
    // The sums are computed as int, so they cannot wrap at 16 bits. At width 264 a window 64 wide
    // may start at 200 but not at 201.
    if (x + w > S().width || y + h > S().height) return 0;
    for (int r = 0; r < h; ++r)
        std::memcpy(destination + size_t(r) * w, S().frame.data() + size_t(y + r) * S().width + x,
                    w);
    return 1;
}

int32_t _01_drv_7(uint8_t* destination) {
    S().calls.push_back("drv7");
    if (!S().open || S().refuse_copies) return 0;
    // The copy keeps the top left pixel of each 2 x 2 block: 264 x 324 becomes 132 x 162, so the
    // destination needs 21,384 bytes.
    const int32_t hw = S().width / 2, hh = S().height / 2;
    for (int i = 0; i < hh; ++i)
        for (int j = 0; j < hw; ++j)
            destination[i * hw + j] = S().frame[size_t(2 * i) * S().width + 2 * j];
    return 1;
}

int32_t _01_drv_11(void) {
    S().calls.push_back("drv11");
    return S().open ? 102 : -1;
}

int32_t _01_drv_12(void* /*reserved*/) {
    S().calls.push_back("drv12");
    if (S().open_result == 0) S().open = true;
    return S().open_result;
}

void _01_drv_13(void) {
    S().calls.push_back("drv13");
    S().open = false;
}

int32_t DRV_Open_Stream(void) {
    S().calls.push_back("open_stream");
    return S().open_stream_answer;
}

int32_t DRV_Close_Stream(void) {
    S().calls.push_back("close_stream");
    return 1;
}

int32_t DRV_GetImageDimension(int32_t* width, int32_t* height) {
    S().calls.push_back("dimension");
    *width = S().width;
    *height = S().height;
    return 0;
}
}
