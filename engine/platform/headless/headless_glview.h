// The display without a window or GL: a frame size and the design mapping, nothing drawn. The
// default view of tests, bots and replays.
#pragma once

#include "engine/scene/glview.h"

namespace engine {

class HeadlessGLView : public GLView {
public:
    HeadlessGLView() = default;
    static HeadlessGLView* create(const std::string& title, const Rect& frame);

    // Never closes by itself; end() makes windowShouldClose() true, as a closed window would.
    bool windowShouldClose() override { return ended_; }
    void end() override { ended_ = true; }
    void swapBuffers() override { ++swaps_; }
    unsigned getSwapCount() const { return swaps_; }

private:
    bool ended_ = false;
    unsigned swaps_ = 0;
};

}  // namespace engine
