// The browser's frame loop: the page's animation frames drive the game. Logic advances in whole
// 1/60 s steps from accumulated time, as on the desktop (at most four per displayed frame, so a
// stall slows the game instead of making it jump; a hidden page's long pause is not caught up on),
// and each displayed frame is drawn once. It never returns to the caller: the browser calls back.
#pragma once

#include <cstdint>
#include <functional>

namespace engine {

class Director;

namespace desktop {
class GLRenderer;
}

namespace web {

class WebGLView;

struct FrameLoopOptions {
    // When set, logic stops after this many steps that advance the game (as --frames does on the
    // desktop) while the picture keeps being drawn: a page held still for a screenshot.
    uint64_t holdAfterSteps = 0;
};

struct FrameLoopStats {
    uint64_t steps = 0;      // steps that advanced the game
    uint64_t drawn = 0;      // frames drawn
    double firstDrawMs = 0;  // page time of the first drawn frame
};

// Starts the loop; the view and the renderer must live as long as the page.
void runFrameLoop(Director* director, WebGLView* view, desktop::GLRenderer* renderer, const FrameLoopOptions& options);
const FrameLoopStats& frameLoopStats();

}  // namespace web
}  // namespace engine
