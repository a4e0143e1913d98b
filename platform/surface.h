// The device context of this system: a picture of a view's window that code on any thread may
// draw into, and that the view shows on the UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace vantrel {

struct DrawingSurface {
    // Pixels 0xAARRGGBB, rows from the top of the window down, `width` pixels a row.
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    int stretch_mode = 0;
    // Guards the fields above; whoever draws holds it.
    std::mutex mutex;
    // Called after a drawing call has changed the pixels, on the drawing thread; the view
    // answers with a queued repaint, so a surface must outlive every thread that may draw on it.
    std::function<void()> changed;

    void Resize(int w, int h, uint32_t fill = 0xFFFFFFFFu) {
        std::lock_guard<std::mutex> guard(mutex);
        width = w < 0 ? 0 : w;
        height = h < 0 ? 0 : h;
        pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), fill);
    }
};

// What the libraries receive as a device context: a pointer-sized value naming a surface.
using HDC = DrawingSurface*;

}  // namespace vantrel
