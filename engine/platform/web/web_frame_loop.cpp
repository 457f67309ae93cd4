// Fixed steps on the page's animation frames; the counters are also published to the page
// (Module.whStats) for the page's own diagnostics and the browser test.
#include "engine/platform/web/web_frame_loop.h"

#include <emscripten.h>

#include <algorithm>

#include "engine/platform/desktop/gl_renderer.h"
#include "engine/platform/web/web_glview.h"
#include "engine/scene/director.h"

namespace engine {
namespace web {
namespace {

constexpr double kStep = 1.0 / 60.0;
constexpr int kMaxStepsPerFrame = 4;

struct Loop {
    Director* director = nullptr;
    WebGLView* view = nullptr;
    desktop::GLRenderer* renderer = nullptr;
    FrameLoopOptions options;
    FrameLoopStats stats;
    double pending = 0;
    double lastMs = 0;
};

Loop g_loop;

EM_JS(void, publishStats, (double steps, double drawn, double firstDrawMs),
      { Module.whStats = {steps : steps, drawn : drawn, firstDrawMs : firstDrawMs}; });

void frame() {
    Loop& loop = g_loop;
    double now = emscripten_get_now();
    // A hidden page gets no frames; the pause it leaves is not made up for.
    loop.pending += std::min((now - loop.lastMs) / 1000.0, 0.25);
    loop.lastMs = now;
    int taken = 0;
    bool held = loop.options.holdAfterSteps && loop.stats.steps >= loop.options.holdAfterSteps;
    while (!held && loop.pending >= kStep && taken < kMaxStepsPerFrame) {
        bool advances = loop.director->isAnimating();
        loop.director->mainLoop(static_cast<float>(kStep), false);
        loop.pending -= kStep;
        ++taken;
        if (advances) ++loop.stats.steps;
        held = loop.options.holdAfterSteps && loop.stats.steps >= loop.options.holdAfterSteps;
    }
    if (taken == kMaxStepsPerFrame || held) loop.pending = std::min(loop.pending, kStep);

    loop.view->fitCanvas();
    int width = 0, height = 0;
    loop.view->getDrawableSize(&width, &height);
    loop.renderer->setTargetSize(width, height);
    loop.renderer->setViewport(loop.view->getPresentRect(Size(float(width), float(height))));
    loop.director->drawScene();
    if (loop.stats.drawn++ == 0) loop.stats.firstDrawMs = now;
    publishStats(double(loop.stats.steps), double(loop.stats.drawn), loop.stats.firstDrawMs);
}

}  // namespace

void runFrameLoop(Director* director, WebGLView* view, desktop::GLRenderer* renderer, const FrameLoopOptions& options) {
    g_loop.director = director;
    g_loop.view = view;
    g_loop.renderer = renderer;
    g_loop.options = options;
    g_loop.lastMs = emscripten_get_now();
    // 0: the browser's own frame rate (requestAnimationFrame); the steps keep the game at 60/s.
    emscripten_set_main_loop(frame, 0, false);
}

const FrameLoopStats& frameLoopStats() { return g_loop.stats; }

}  // namespace web
}  // namespace engine
