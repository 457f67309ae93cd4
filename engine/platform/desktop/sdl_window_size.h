// The size a window really has. SDL reports the size it asked for, which a display without a
// window manager may never grant (full screen there changes nothing, and SDL believes it did); on
// X11 the server itself is asked, elsewhere SDL's own figures are all there is.
#pragma once

struct SDL_Window;

namespace engine {
namespace desktop {

// The GL drawable in pixels and the window in the units of mouse events (the same on X11).
void realWindowSize(SDL_Window* window, int* drawableWidth, int* drawableHeight, int* windowWidth, int* windowHeight);

}  // namespace desktop
}  // namespace engine
