// A driver stand-in for the capture library's unit tests: frames the test sets, a queue of
// frames for the next grabs, switches for each failure, and a log of every entry point called.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace fake_driver {

struct State {
    bool open = false;
    int32_t width = 264;
    int32_t height = 324;
    // What the driver's frame buffer holds; rows from the top of the picture down.
    std::vector<uint8_t> frame;
    // Frames the next grabs deliver, one each; when empty a grab keeps the frame.
    std::deque<std::vector<uint8_t>> next_frames;
    int32_t open_result = 0;
    // Answer of a grab while open: 1 frame, 0 no frame.
    int32_t grab_answer = 1;
    // How many times the completion poll answers 0 before it answers 1.
    int poll_zeros = 0;
    int32_t open_stream_answer = 1;
    bool refuse_copies = false;
    // The device goes away at the start of this many-th grab from now (0: never).
    int unplug_at_grab = 0;
    // Entry points in call order, with the arguments that matter ("drv6 100,130,64,64").
    std::vector<std::string> calls;
};

State& S();
// A closed driver with a 264 x 324 frame of zeros and empty log.
void Reset();
// Calls whose names start with `prefix`.
std::vector<std::string> CallsStartingWith(const std::string& prefix);

}  // namespace fake_driver
