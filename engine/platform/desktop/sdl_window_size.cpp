// Asking the X server for a window's size, through the libX11 SDL has already loaded.
#include "engine/platform/desktop/sdl_window_size.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

namespace engine {
namespace desktop {
namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
using GetGeometry = int (*)(Display*, ::Window, ::Window*, int*, int*, unsigned*, unsigned*, unsigned*, unsigned*);

GetGeometry x11GetGeometry() {
    // Looked up once; the library stays loaded (SDL holds it too).
    static GetGeometry function = [] {
        // RTLD_NOLOAD gives a handle only if the library is already in the process; the second
        // dlopen loads it otherwise.
        void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
        if (!x11) x11 = dlopen("libX11.so.6", RTLD_NOW);
        // A null result is kept as well, so a failed lookup is not tried again.
        return x11 ? reinterpret_cast<GetGeometry>(dlsym(x11, "XGetGeometry")) : nullptr;
    }();
    return function;
}

bool x11Size(SDL_Window* window, int* width, int* height) {
    SDL_SysWMinfo info;
    // SDL checks this version before filling the struct, so it must be set first.
    SDL_VERSION(&info.version);
    // info.info is a union: its x11 member may be read only once the subsystem is known to be X11.
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    GetGeometry getGeometry = x11GetGeometry();
    if (!getGeometry) return false;
    ::Window root;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    // XGetGeometry returns 0 on failure; width and height are written only after it succeeds.
    if (!getGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &w, &h, &border, &depth)) return false;
    if (w == 0 || h == 0) return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}
#else
bool x11Size(SDL_Window*, int*, int*) { return false; }
#endif

}  // namespace

// Null pointers are not accepted for the sizes. All four stay 0 for a null window, which
// followRealSize takes as no change of size.
void realWindowSize(SDL_Window* window, int* drawableWidth, int* drawableHeight, int* windowWidth, int* windowHeight) {
    *drawableWidth = *drawableHeight = *windowWidth = *windowHeight = 0;
    if (!window) return;
    int w = 0, h = 0;
    if (x11Size(window, &w, &h)) {
        *drawableWidth = *windowWidth = w;
        *drawableHeight = *windowHeight = h;
        return;
    }
    // Here the two sizes can differ: a 600x900 window at double density has a 1200x1800 drawable.
    SDL_GL_GetDrawableSize(window, drawableWidth, drawableHeight);
    SDL_GetWindowSize(window, windowWidth, windowHeight);
}

}  // namespace desktop
}  // namespace engine
