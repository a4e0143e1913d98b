// The process's one list of live drawing surfaces, through which every device context resolves.
#include "surface.h"

#include <unordered_set>

namespace vantrel {

namespace {

struct LiveSurfaces {
    std::shared_mutex mutex;
    std::unordered_set<const DrawingSurface*> surfaces;
};

LiveSurfaces& Live() {
    static LiveSurfaces* live = new LiveSurfaces;  // never destroyed: surfaces may outlive statics
    return *live;
}

}  // namespace

DrawingSurface::DrawingSurface() {
    std::unique_lock<std::shared_mutex> guard(Live().mutex);
    Live().surfaces.insert(this);
}

DrawingSurface::~DrawingSurface() {
    std::unique_lock<std::shared_mutex> guard(Live().mutex);
    Live().surfaces.erase(this);
}

ResolvedSurface::ResolvedSurface(HDC dc) : live_(Live().mutex) {
    // Only compared, never followed, until it is known to name a live surface.
    if (dc != nullptr && Live().surfaces.count(dc) == 1) surface_ = dc;
}

}  // namespace vantrel
