// The device context of this system: a picture of a view's window that code on any thread may
// draw into, and that the view shows on the UI thread. A device context is only a value naming
// a surface; it reaches the surface through the process's one list of live surfaces, so a
// made-up value or one whose surface has gone draws nothing instead of touching memory.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <vector>

// The list of live surfaces must be one for the whole process, shared by the station and the
// capture library that draws for it, so it lives in a shared library of its own. A Windows DLL
// without an export list would hand out the static runtime's symbols too.
#if defined(_WIN32) && defined(VANTREL_GDI_BUILD)
#define VANTREL_GDI_API __declspec(dllexport)
#elif defined(_WIN32)
#define VANTREL_GDI_API __declspec(dllimport)
#else
#define VANTREL_GDI_API __attribute__((visibility("default")))
#endif

namespace vantrel {

struct VANTREL_GDI_API DrawingSurface {
    // Pixels 0xAARRGGBB, rows from the top of the window down, `width` pixels a row.
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    int stretch_mode = 0;
    // Guards the fields above; whoever draws holds it.
    std::mutex mutex;
    // Called after a drawing call has changed the pixels, on the drawing thread; the view
    // answers with a queued repaint.
    std::function<void()> changed;

    // A surface names itself as a device context from birth to destruction; the destructor
    // waits for a drawing call that is using it.
    DrawingSurface();
    ~DrawingSurface();
    DrawingSurface(const DrawingSurface&) = delete;
    DrawingSurface& operator=(const DrawingSurface&) = delete;

    void Resize(int w, int h, uint32_t fill = 0xFFFFFFFFu) {
        std::lock_guard<std::mutex> guard(mutex);
        width = w < 0 ? 0 : w;
        height = h < 0 ? 0 : h;
        pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), fill);
    }
};

// What the libraries receive as a device context: a pointer-sized value naming a surface. It
// is never used as a pointer before it has been resolved.
using HDC = DrawingSurface*;

// A device context resolved for the length of one drawing call: the surface it names while that
// surface lives (which it then keeps from being destroyed), else none.
class VANTREL_GDI_API ResolvedSurface {
  public:
    explicit ResolvedSurface(HDC dc);
    DrawingSurface* get() const { return surface_; }
    DrawingSurface* operator->() const { return surface_; }
    explicit operator bool() const { return surface_ != nullptr; }

  private:
    std::shared_lock<std::shared_mutex> live_;
    DrawingSurface* surface_ = nullptr;
};

}  // namespace vantrel
